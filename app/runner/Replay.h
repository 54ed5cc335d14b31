#pragma once

// A replay: everything a run of the game took in, so the same build plays it again frame for
// frame. One line each, in order:
//   arena-replay 1              the format and its version (the first line)
//   seed N                      the seed the run played
//   scene NAME                  the scene, content/scenes/NAME.json
//   progress LEVEL SKIN NEW     the progress record the run started from
//   reset-progress              (only when the run started over from level 1)
//   command C [ARGS]            a match command of the next frame, run once its starts have run
//   now C [ARGS]                a match command run between the frames (the page's test hook)
//   reload                      the content was reloaded before the next frame
//   frame DT [touch F PHASE X Y]...   one frame of DT seconds with its touches
//   match N RESULT HASH         match N ended in the frame above: win or defeat, and stateHash
//   end FRAMES HASH             the run's last line: its frame count and final stateHash
// Numbers are written so they read back to the same bits; '#' starts a comment line.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/runner/Options.h"
#include "app/runner/Script.h"
#include "engine/core/Input.h"

namespace arena {

/// The version of the replay format this build writes and reads.
inline constexpr int kReplayFormat = 1;
/// The largest replay read: hours of play.
inline constexpr size_t kMaxReplayBytes = size_t{64} << 20;
/// The longest line of a replay.
inline constexpr size_t kMaxReplayLine = 4096;
/// The most touches one recorded frame may hold.
inline constexpr size_t kMaxReplayTouches = 16;

/// Something that happened between two frames: a match command run at once, or a reload.
struct ReplayAction {
  enum class Kind { Command, Reload };
  Kind kind = Kind::Command;
  ScriptCommand command;  // for a command
  int line = 0;
};

/// One recorded frame: its duration and touches, the match commands it ran once its starts had
/// run, and what happened just before it.
struct ReplayFrame {
  float dt = 0;
  std::vector<engine::Touch> touches;
  std::vector<ScriptCommand> commands;
  std::vector<ReplayAction> before;
  int line = 0;
};

/// The end of a match as recorded: which match, after which frame, and the state it left.
struct ReplayMatchEnd {
  int number = 0;
  bool win = false;
  size_t afterFrame = 0;  // index into Replay::frames
  std::string stateHash;
  int line = 0;
};

/// The recorded end of the run.
struct ReplayEnd {
  size_t frames = 0;
  std::string stateHash;
  int line = 0;
};

/// A whole recorded run.
struct Replay {
  uint64_t seed = 0;
  std::string scene = "main";
  PlayerProgress progress;
  bool resetProgress = false;
  std::vector<ReplayFrame> frames;
  std::vector<ReplayMatchEnd> matchEnds;
  /// What happened after the last frame.
  std::vector<ReplayAction> after;
  /// Missing when the run was cut short (the program stopped before it could write it).
  std::optional<ReplayEnd> end;
};

struct ParsedReplay {
  Replay replay;
  std::string error;  // non-empty: the replay is refused (names the line)
};

/// Reads a replay's text, refusing anything but a well-formed replay of this format whose end
/// line counts the frames it holds.
ParsedReplay ParseReplay(const std::string& text);
/// Reads and parses a replay file; the error names an unreadable or oversized file, or the line.
ParsedReplay ReadReplay(const std::string& file);

/// The lines a recording writes, each ending in a line break.
namespace ReplayLines {
/// The opening lines: the format, who recorded it, and how the run started.
std::string Header(const Replay& start, const std::string& recordedBy);
/// A frame with its touches.
std::string Frame(float dt, const std::vector<engine::Touch>& touches);
/// A match command run in the next frame (`betweenFrames` false) or at once between frames.
std::string Command(const ScriptCommand& command, bool betweenFrames);
std::string Reload();
std::string MatchEnd(int number, bool win, const std::string& stateHash);
std::string End(size_t frames, const std::string& stateHash);
}  // namespace ReplayLines

/// The name a recording started at `when` on level `level` is kept under:
/// "2024-05-01_18-30-05_level03.replay" (local time).
std::string ReplayFileName(std::time_t when, int level);
/// Whether a file name is one ReplayFileName gives (so it may be pruned as an old replay).
bool IsReplayFileName(const std::string& name);

}  // namespace arena
