/*
 * Writes a run as lines of text and reads such text back into a Replay. The ReplayLines functions
 * build one kind of line each, and Reader takes the lines back in order: the version, the header,
 * then frames with the commands, reloads and match ends around them, and possibly an end line.
 * Commands and reloads wait in Reader until the next frame line claims them. Reading stops at the
 * first refused line, and the result then holds an error and an empty Replay. The format is shared
 * by both halves, so a change to a written line needs the same change in Reader.
 */
#include "app/runner/Replay.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include "app/runner/TextFiles.h"

namespace arena {

namespace {

using engine::TouchPhase;

constexpr const char* kMagic = "arena-replay";
// Bounds for touches read from a file; the finger limit keeps the later cast to int within range.
constexpr int kMaxFingerId = 1000000;
constexpr float kMaxPosition = 100000;

// Canceled leaves the switch for the last return, so a value without a case of its own would also
// be written as "cancelled".
const char* PhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began:
      return "began";
    case TouchPhase::Moved:
      return "moved";
    case TouchPhase::Stationary:
      return "stationary";
    case TouchPhase::Ended:
      return "ended";
    case TouchPhase::Canceled:
      break;
  }
  return "cancelled";
}

// Searches by PhaseName, so the words read and written cannot drift apart. A new phase has to join
// this list as well as the switch there.
std::optional<TouchPhase> PhaseOf(const std::string& name) {
  for (TouchPhase p : {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Stationary,
                       TouchPhase::Ended, TouchPhase::Canceled}) {
    if (name == PhaseName(p))
      return p;
  }
  return std::nullopt;
}

// Nine significant digits read back to the same float.
void AppendFloat(std::string& text, float v) {
  // The longest result, such as "-1.23456789e-38", has 15 characters, so it is not cut short.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  text += buf;
}

// Reads straight to float with strtof; going through a double could round twice and miss the float
// that was written.
std::optional<float> ParseFloat(const std::string& text) {
  if (text.empty())
    return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

// Capital letters are refused, so a hash has one spelling only.
bool IsStateHash(const std::string& text) {
  if (text.size() != 16)
    return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  }
  return true;
}

// A scene named in a replay stays a file of content/scenes: no folders, no dots.
bool IsSceneName(const std::string& name) {
  if (name.empty() || name.size() > 64)
    return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok)
      return false;
  }
  return true;
}

// The reader splits at white space, so the words come back unchanged as long as none of them holds
// a blank.
std::string CommandText(const ScriptCommand& c) {
  std::string text = c.command;
  for (const std::string& a : c.args)
    text += " " + a;
  return text;
}

// Reads a replay line by line, keeping what it has read so far.
class Reader {
 public:
  // Both references point into the caller's object, with `replay_` being a part of `out_`, so that
  // object must outlive the reader.
  explicit Reader(ParsedReplay& out) : out_(out), replay_(out.replay) {}

  // False (with the error set) when the line is refused.
  bool Line(int lineNo, const std::string& raw) {
    // Set before any check, because Fail puts it into the message and the stored frames, commands
    // and actions keep it.
    line_ = lineNo;
    if (raw.size() > kMaxReplayLine)
      return Fail("longer than " + std::to_string(kMaxReplayLine) + " characters");
    std::istringstream in(raw);
    std::vector<std::string> w;
    for (std::string word; in >> word;)
      w.push_back(word);
    // Blank lines and comments are passed over everywhere, even before the version and after the
    // end line. They still count in the line numbers.
    if (w.empty() || w[0][0] == '#')
      return true;
    if (!versionSeen_)
      return Version(w);
    if (ended_)
      return Fail("nothing may follow the end line");
    const std::string& key = w[0];
    if (key == "seed" || key == "scene" || key == "progress" || key == "reset-progress")
      return Header(w);
    // From here on the line belongs to the body, so the required header keys must all have been
    // given.
    if (!HeaderComplete())
      return false;
    if (key == "frame")
      return Frame(w);
    if (key == "command" || key == "now")
      return Command(w);
    if (key == "reload") {
      if (w.size() != 1)
        return Fail("reload takes nothing more");
      pending_.push_back(ReplayAction{ReplayAction::Kind::Reload, {}, line_});
      return true;
    }
    if (key == "match")
      return Match(w);
    if (key == "end")
      return End(w);
    return Fail("unknown line '" + key + "'");
  }

  // Checks what no single line can show: that there was a version, a full header, and a frame for
  // every command. An end line is not demanded. Actions left over after the last frame have no
  // frame to precede, so they are kept in `after`.
  bool Finish(int lastLine) {
    line_ = lastLine;
    if (!versionSeen_)
      return Fail("the replay is empty");
    if (!HeaderComplete())
      return false;
    if (!commands_.empty())
      return Fail("a command at the end has no frame to run in");
    replay_.after = std::move(pending_);
    return true;
  }

 private:
  bool Fail(const std::string& message) {
    out_.error = "replay line " + std::to_string(line_) + ": " + message;
    return false;
  }

  bool Version(const std::vector<std::string>& w) {
    // A wrong first word means another kind of file, while a wrong number means a replay in
    // another format; the two get different messages.
    if (w[0] != kMagic)
      return Fail(std::string("not an Arena replay (it does not begin with '") + kMagic + " " +
                  std::to_string(kReplayFormat) + "')");
    const auto version = w.size() == 2 ? ParseInteger(w[1]) : std::nullopt;
    if (!version)
      return Fail(std::string("'") + kMagic + "' needs the format's version");
    if (*version != kReplayFormat) {
      return Fail("the replay is in format " + w[1] + "; this build reads format " +
                  std::to_string(kReplayFormat));
    }
    versionSeen_ = true;
    return true;
  }

  bool Header(const std::vector<std::string>& w) {
    const std::string& key = w[0];
    if (bodyStarted_)
      return Fail(key + " belongs before the first frame");
    // insert reports false when the key was there already, which catches a second "seed" line even
    // if it repeats the same value.
    if (!headerKeys_.insert(key).second)
      return Fail(key + " is given twice");
    if (key == "seed") {
      const auto seed = w.size() == 2 ? ParseSeed(w[1]) : std::nullopt;
      if (!seed)
        return Fail("seed needs a whole number of 0 or more");
      replay_.seed = *seed;
    } else if (key == "scene") {
      if (w.size() != 2 || !IsSceneName(w[1]))
        return Fail("scene needs a name of letters, digits, '_' and '-'");
      replay_.scene = w[1];
    } else if (key == "progress") {
      std::optional<long long> v[3];
      // The loop runs only for exactly four words. With any other count the values stay empty and
      // the check below refuses the line. "progress 3 1 0" gives level 3, skin 1 and no new skin.
      for (size_t i = 0; i < 3 && w.size() == 4; ++i)
        v[i] = ParseInteger(w[i + 1]);
      const auto isInt = [](const std::optional<long long>& n) {
        return n && *n >= INT32_MIN && *n <= INT32_MAX;
      };
      if (!isInt(v[0]) || !isInt(v[1]) || !v[2] || (*v[2] != 0 && *v[2] != 1))
        return Fail("progress needs LEVEL SKIN NEW (whole numbers; NEW is 0 or 1)");
      replay_.progress.currentLevel = static_cast<int>(*v[0]);
      replay_.progress.currentSkin = static_cast<int>(*v[1]);
      replay_.progress.isNewSkin = *v[2] == 1;
    } else if (w.size() != 1) {
      // Header is called for four keys only, so what is left here is reset-progress.
      return Fail("reset-progress takes nothing more");
    } else {
      replay_.resetProgress = true;
    }
    return true;
  }

  // Also closes the header: once called, a later "seed" or "scene" line is refused. reset-progress
  // is not in the list because its absence has a meaning of its own.
  bool HeaderComplete() {
    bodyStarted_ = true;
    for (const char* key : {"seed", "scene", "progress"}) {
      if (!headerKeys_.count(key))
        return Fail(std::string("the replay does not say its ") + key);
    }
    return true;
  }

  bool Frame(const std::vector<std::string>& w) {
    const auto dt = w.size() >= 2 ? ParseFloat(w[1]) : std::nullopt;
    // Written as !(dt > 0) beside the upper limit, so a zero or negative duration is refused and
    // one second is still allowed.
    if (!dt || !(*dt > 0) || *dt > 1)
      return Fail("frame needs a duration in (0, 1] seconds");
    ReplayFrame frame;
    frame.dt = *dt;
    frame.line = line_;
    // Each touch takes five words. In "frame 0.25 touch 0 began 10 20" there are 7 words: `i` is
    // 2, the last index used is 6, and the next step to 7 ends the loop. With one word fewer, i +
    // 4 reaches the size and the line is refused.
    for (size_t i = 2; i < w.size(); i += 5) {
      if (w[i] != "touch" || i + 4 >= w.size())
        return Fail("a frame's touches are 'touch FINGER PHASE X Y'");
      // Tested before the touch is added, so a frame may hold exactly kMaxReplayTouches.
      if (frame.touches.size() == kMaxReplayTouches)
        return Fail("more than " + std::to_string(kMaxReplayTouches) + " touches in one frame");
      const auto finger = ParseInteger(w[i + 1]);
      const auto phase = PhaseOf(w[i + 2]);
      const auto x = ParseFloat(w[i + 3]);
      const auto y = ParseFloat(w[i + 4]);
      if (!finger || *finger < 0 || *finger > kMaxFingerId)
        return Fail("bad finger '" + w[i + 1] + "'");
      if (!phase)
        return Fail("unknown touch phase '" + w[i + 2] + "'");
      if (!x || !y || std::fabs(*x) > kMaxPosition || std::fabs(*y) > kMaxPosition)
        return Fail("bad touch position '" + w[i + 3] + " " + w[i + 4] + "'");
      frame.touches.push_back(engine::Touch{static_cast<int>(*finger), *phase, {*x, *y}});
    }
    // A moved-from vector is valid but its content is unspecified, so each one is cleared before
    // it collects for the next frame.
    frame.commands = std::move(commands_);
    commands_.clear();
    frame.before = std::move(pending_);
    pending_.clear();
    replay_.frames.push_back(std::move(frame));
    return true;
  }

  // A "command" line waits for the next frame and runs as part of it; a "now" line becomes an
  // action that comes before that frame. Both take the same match commands.
  bool Command(const std::vector<std::string>& w) {
    if (w.size() < 2)
      return Fail(w[0] + " needs a match command");
    ScriptCommand c;
    c.command = w[1];
    c.args.assign(w.begin() + 2, w.end());
    c.line = line_;
    // Touches have their place in the frame lines, so the script's words for them are not accepted
    // here, nor is quit.
    if (c.command == "touch" || c.command == "fingers" || c.command == "quit")
      return Fail("'" + c.command + "' is no match command");
    if (const std::string problem = CheckScriptCommand(c); !problem.empty())
      return Fail(problem);
    if (w[0] == "now") {
      // A frame keeps its actions and its commands in separate lists, so a "now" after a "command"
      // would lose its place in the order.
      if (!commands_.empty())
        return Fail("'now' cannot come between a frame's commands and the frame");
      pending_.push_back(ReplayAction{ReplayAction::Kind::Command, std::move(c), line_});
    } else {
      commands_.push_back(std::move(c));
    }
    return true;
  }

  bool Match(const std::vector<std::string>& w) {
    // With nothing waiting, the last frame read is the one the match ended in, and its index is
    // stored below: after three frames that is 2.
    if (replay_.frames.empty() || !commands_.empty() || !pending_.empty())
      return Fail("a match line follows the frame the match ended in");
    const auto number = w.size() == 4 ? ParseInteger(w[1]) : std::nullopt;
    if (!number || (w[2] != "win" && w[2] != "defeat") || !IsStateHash(w[3]))
      return Fail("match needs N win|defeat HASH (16 hexadecimal digits)");
    // Match numbers count up from 1 without gaps, so a missing or repeated line shows at once.
    const long long expected = static_cast<long long>(replay_.matchEnds.size()) + 1;
    if (*number != expected) {
      return Fail("match " + w[1] + " where match " + std::to_string(expected) +
                  " comes next (a line was cut or added)");
    }
    replay_.matchEnds.push_back(ReplayMatchEnd{static_cast<int>(*number), w[2] == "win",
                                               replay_.frames.size() - 1, w[3], line_});
    return true;
  }

  bool End(const std::vector<std::string>& w) {
    const auto frames = w.size() == 3 ? ParseInteger(w[1]) : std::nullopt;
    if (!frames || *frames < 0 || !IsStateHash(w[2]))
      return Fail("end needs FRAMES HASH (16 hexadecimal digits)");
    // The sign was checked above, so the cast keeps the value. Comparing the counts reveals a file
    // that lost or gained frames.
    if (static_cast<size_t>(*frames) != replay_.frames.size()) {
      return Fail("the end line counts " + w[1] + " frames, the replay holds " +
                  std::to_string(replay_.frames.size()) + " (a line was cut or added)");
    }
    // Only commands are refused here. Reloads and "now" actions may stand between the last frame
    // and the end line, and Finish keeps them.
    if (!commands_.empty())
      return Fail("a command before the end has no frame to run in");
    replay_.end = ReplayEnd{replay_.frames.size(), w[2], line_};
    ended_ = true;
    return true;
  }

  ParsedReplay& out_;
  Replay& replay_;
  int line_ = 0;
  bool versionSeen_ = false;
  // Set by HeaderComplete, not by the first frame itself, so any body line closes the header.
  bool bodyStarted_ = false;
  bool ended_ = false;
  std::set<std::string> headerKeys_;
  // Read but not yet given to a frame.
  std::vector<ScriptCommand> commands_;
  // Holds reloads and "now" commands in the order read; they become the next frame's `before`, or
  // the replay's `after`.
  std::vector<ReplayAction> pending_;
};

}  // namespace

ParsedReplay ParseReplay(const std::string& text) {
  ParsedReplay out;
  Reader reader(out);
  int lineNo = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The last line may lack its newline. `at` then moves past the size and the loop ends, while a
    // newline at the very end adds no empty line.
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(at, end - at);
    // Files with CRLF line ends read the same, and the extra character does not count towards the
    // length limit.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    at = end + 1;
    if (!reader.Line(++lineNo, line)) {
      // Drops what was read before the bad line, so nobody can play half a replay; the error and
      // its line number stay.
      out.replay = Replay{};
      return out;
    }
  }
  if (!reader.Finish(lineNo))
    out.replay = Replay{};
  return out;
}

ParsedReplay ReadReplay(const std::string& file) {
  std::string text;
  std::string error;
  if (!ReadTextFile(file, kMaxReplayBytes, text, error))
    return {{}, "cannot read the replay " + file + ": " + error};
  ParsedReplay parsed = ParseReplay(text);
  if (!parsed.error.empty())
    parsed.error = file + ": " + parsed.error;
  return parsed;
}

namespace ReplayLines {

// The version must come first because Reader accepts nothing but comments and blank lines before
// it. `recordedBy` goes into a comment line that is skipped on reading, so it must not contain a
// line break.
std::string Header(const Replay& start, const std::string& recordedBy) {
  std::string text = std::string(kMagic) + " " + std::to_string(kReplayFormat) + "\n";
  text += "# recorded by " + recordedBy + "\n";
  text += "seed " + std::to_string(start.seed) + "\n";
  text += "scene " + start.scene + "\n";
  text += "progress " + std::to_string(start.progress.currentLevel) + " " +
          std::to_string(start.progress.currentSkin) + " " +
          (start.progress.isNewSkin ? "1" : "0") + "\n";
  if (start.resetProgress)
    text += "reset-progress\n";
  return text;
}

// Replaces the content of `line` instead of returning a new string, so a caller can pass the same
// buffer for every frame. A quarter of a second with one touch gives "frame 0.25 touch 0 began 10
// 20".
void Frame(float dt, const std::vector<engine::Touch>& touches, std::string& line) {
  line = "frame ";
  AppendFloat(line, dt);
  for (const engine::Touch& t : touches) {
    line += " touch ";
    line += std::to_string(t.fingerId);  // short enough to need no allocation
    line += ' ';
    line += PhaseName(t.phase);
    line += ' ';
    AppendFloat(line, t.position.x);
    line += ' ';
    AppendFloat(line, t.position.y);
  }
  line += '\n';
}

// `betweenFrames` picks the word that tells the reader whether the command runs before the next
// frame or within it.
std::string Command(const ScriptCommand& command, bool betweenFrames) {
  return std::string(betweenFrames ? "now " : "command ") + CommandText(command) + "\n";
}

std::string Reload() {
  return "reload\n";
}

// Reading back needs numbers that start at 1 and rise by one, written after the line of the frame
// the match ended in.
std::string MatchEnd(int number, bool win, const std::string& stateHash) {
  return "match " + std::to_string(number) + (win ? " win " : " defeat ") + stateHash + "\n";
}

// `frames` must equal the number of frame lines written, or the file is refused when it is read.
std::string End(size_t frames, const std::string& stateHash) {
  return "end " + std::to_string(frames) + " " + stateHash + "\n";
}

}  // namespace ReplayLines

std::string ReplayFileName(std::time_t when, int level) {
  std::tm local{};
  localtime_r(&when, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d_%H-%M-%S", &local);
  char levelText[16];
  // At least two digits, at most six: 7 becomes "07" and 123 stays "123". A negative level is
  // written as "00", since a minus sign would not pass IsReplayFileName.
  std::snprintf(levelText, sizeof levelText, "%02d", level < 0 ? 0 : level % 1000000);
  return std::string(date) + "_level" + levelText + ".replay";
}

bool IsReplayFileName(const std::string& name) {
  // YYYY-MM-DD_HH-MM-SS_levelNN.replay, or ...levelNN-K.replay for a second in one second.
  const std::string shape = "dddd-dd-dd_dd-dd-dd_level";
  const std::string suffix = ".replay";
  // Demands at least one character between shape and suffix, which also keeps the subtraction for
  // `rest` from wrapping below zero.
  if (name.size() <= shape.size() + suffix.size() || !name.ends_with(suffix))
    return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    // A 'd' in the shape stands for any digit and every other character for itself; "_level" has
    // no 'd' that could be mistaken for one. The cast is needed because isdigit is undefined for
    // negative char values.
    if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(name[i])) : name[i] != shape[i])
      return false;
  }
  const std::string rest = name.substr(shape.size(), name.size() - shape.size() - suffix.size());
  const size_t dash = rest.find('-');
  const auto digits = [](const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
      return std::isdigit(static_cast<unsigned char>(c));
    });
  };
  // "07" is a plain level and "07-2" a level with a counter. "07-" fails on its empty second part,
  // and "07-2-3" fails because the second dash is no digit.
  return dash == std::string::npos ? digits(rest)
                                   : digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
}

}  // namespace arena
