/*
 * Turns a program's argument list into RunOptions, or into an error text for the first argument or
 * combination it cannot accept. ParseOptions walks the arguments once and converts values with
 * small number readers, which take the text whole or return nullopt. It notes the name of each
 * option it meets and checks which options exclude each other only after the walk, so their order
 * on the command line does not matter there. `windowed` tells the two programs apart: it decides
 * which option names are known and which usage text is built.
 */
#include "app/runner/Options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

#include "engine/content/ContentJson.h"

namespace arena {

using engine::Shortened;

// strtod stops at the first character it cannot use, so `end` must reach the end of the text:
// "1.5x" is refused. errno is cleared first because a successful call leaves an old value in it.
// Overflow and a spelled-out "inf" or "nan" give nullopt too, so range checks on the result need
// not think of NaN.
std::optional<double> ParseNumber(const std::string& text) {
  if (text.empty())
    return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

// Base 10 only: "0x10" stops at the x and is refused, as is a value too large for long long. A
// minus sign is accepted, so a range check has to come before the result is narrowed to int.
std::optional<long long> ParseInteger(const std::string& text) {
  if (text.empty())
    return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size())
    return std::nullopt;
  return v;
}

std::optional<uint64_t> ParseSeed(const std::string& text) {
  // Digits only: strtoull would take a sign or spaces.
  if (text.empty() || text.size() > 20 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // A 64-bit number has at most 20 digits, yet not every 20-digit number fits:
  // 99999999999999999999 passes the check above and is caught here, by the range error strtoull
  // leaves in errno.
  errno = 0;
  const unsigned long long n = std::strtoull(text.c_str(), nullptr, 10);
  if (errno != 0)
    return std::nullopt;
  return static_cast<uint64_t>(n);
}

std::string Usage(const std::string& program, bool windowed) {
  // "usage: " and the blank after the name make 8 characters, so wrapped lines start under the
  // first option: 17 blanks for a program name of 9 letters.
  const std::string indent(program.size() + 8, ' ');
  std::string u = "usage: " + program +
                  " [--content DIR] [--scene NAME] [--prefs FILE] [--seed N] [--dt S]\n" + indent +
                  "[--seconds S] [--script FILE|-] [--report FILE|-] [--autoplay] [--matches N]\n" +
                  indent + "[--reset-progress] [--record FILE]";
  if (windowed)
    u += " [--screenshot FILE] [--frames N] [--width W] [--height H]";
  u += "\n       " + program + " --replay FILE [--content DIR] [--report FILE|-]";
  if (windowed)
    return u + " [--screenshot FILE] [--frames N]\n" + indent + "[--width W] [--height H]\n";
  return u + "\n       " + program +
         " --balance [--seeds N] [--levels A-B] [--jobs N] [--plot FILE] [--content DIR]\n" +
         indent + "[--scene NAME] [--dt S] [--report FILE|-]\n";
}

ParsedOptions ParseOptions(const std::vector<std::string>& args, bool windowed) {
  ParsedOptions out;
  RunOptions& o = out.options;
  // The returned copy also carries the options read so far, so `error` must be looked at before
  // `options`.
  auto fail = [&out](std::string message) {
    out.error = std::move(message);
    return out;
  };
  std::set<std::string> given;
  BalanceOptions balance;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Only arguments in option position land here. value() moves `i` past an option's value, so a
    // file that happens to be named "--replay" does not count as that option.
    given.insert(a);
    auto value = [&](std::string& into) -> bool {
      if (i + 1 >= args.size())
        return false;
      into = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      // Reading goes on after this, so a bad option further along still sets `error` beside
      // `help`.
      out.help = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--reset-progress") {
      o.resetProgress = true;
    } else if (!windowed && a == "--balance") {
      // Only marks the mode. A --seeds or --plot may still follow, so the collected values are
      // copied in again after the loop.
      o.balance = balance;
    } else if (a == "--content" || a == "--scene" || a == "--prefs" || a == "--script" ||
               a == "--report" || a == "--replay" || a == "--record" ||
               (windowed && a == "--screenshot") || (!windowed && a == "--plot")) {
      if (!value(v) || v.empty())
        return fail(a + " needs a value");
      if (a == "--content")
        o.contentDir = v;
      if (a == "--scene")
        o.scene = v;
      if (a == "--prefs")
        o.prefsFile = v;
      if (a == "--script")
        o.scriptFile = v;
      if (a == "--report")
        o.reportFile = v;
      if (a == "--screenshot")
        o.screenshotFile = v;
      if (a == "--replay")
        o.replayFile = v;
      if (a == "--record")
        o.recordFile = v;
      if (a == "--plot")
        balance.plotFile = v;
    } else if (a == "--seed") {
      if (!value(v))
        return fail("--seed needs a value");
      o.seed = ParseSeed(v);
      if (!o.seed)
        return fail("--seed needs a whole number of 0 or more, not '" + Shortened(v) + "'");
    } else if (a == "--dt") {
      if (!value(v))
        return fail("--dt needs a value");
      const auto n = ParseNumber(v);
      // Checked as the float the frames use: a tiny double rounds to a frame of no time at all.
      if (!n || !(static_cast<float>(*n) > 0) || *n > 1)
        return fail("--dt needs seconds in (0, 1], not '" + Shortened(v) + "'");
      o.dt = static_cast<float>(*n);
    } else if (a == "--seconds") {
      if (!value(v))
        return fail("--seconds needs a value");
      const auto n = ParseNumber(v);
      if (!n || *n < 0 || *n > 1e7)
        return fail("--seconds needs seconds of 0 or more, not '" + Shortened(v) + "'");
      o.seconds = static_cast<float>(*n);
    } else if (a == "--matches") {
      if (!value(v))
        return fail("--matches needs a value");
      const auto n = ParseInteger(v);
      if (!n || *n < 1 || *n > 1000000)
        return fail("--matches needs a count of 1 or more, not '" + Shortened(v) + "'");
      o.matches = static_cast<int>(*n);
    } else if (windowed && (a == "--frames" || a == "--width" || a == "--height")) {
      if (!value(v))
        return fail(a + " needs a value");
      const auto n = ParseInteger(v);
      if (!n || *n < 1 || *n > 100000)
        return fail(a + " needs a count from 1 to 100000, not '" + Shortened(v) + "'");
      if (a == "--frames")
        o.frames = static_cast<int>(*n);
      if (a == "--width")
        o.width = static_cast<int>(*n);
      if (a == "--height")
        o.height = static_cast<int>(*n);
    } else if (!windowed && (a == "--seeds" || a == "--jobs")) {
      if (!value(v))
        return fail(a + " needs a value");
      const auto n = ParseInteger(v);
      const long long most = a == "--seeds" ? 100000 : 256;
      if (!n || *n < 1 || *n > most)
        return fail(a + " needs a count from 1 to " + std::to_string(most) + ", not '" + v + "'");
      (a == "--seeds" ? balance.seeds : balance.jobs) = static_cast<int>(*n);
    } else if (!windowed && a == "--levels") {
      if (!value(v))
        return fail("--levels needs a value");
      // "3-7" gives 3 and 7. Without a dash substr takes the whole text and "5" gives levels 5 to
      // 5. "-3" and "3-" leave one side empty, which ParseInteger refuses.
      const size_t dash = v.find('-');
      const auto first = ParseInteger(v.substr(0, dash));
      const auto last = dash == std::string::npos ? first : ParseInteger(v.substr(dash + 1));
      if (!first || !last || *first < 1 || *last < *first || *last > 100000)
        return fail("--levels needs A-B (or A), levels from 1 to 100000, not '" + v + "'");
      balance.firstLevel = static_cast<int>(*first);
      balance.lastLevel = static_cast<int>(*last);
    } else {
      return fail("unknown option '" + Shortened(a) + "'");
    }
  }
  if (o.balance) {
    o.balance = balance;
    // `given` is asked rather than the fields, because a default such as one match looks the same
    // as a typed "--matches 1".
    for (const char* other : {"--seed", "--script", "--autoplay", "--matches", "--seconds",
                              "--prefs", "--reset-progress", "--replay", "--record"}) {
      if (given.count(other))
        return fail(std::string("--balance plays every level from a store of its own; it takes "
                                "no ") +
                    other);
    }
  } else {
    // Without --balance these values sit in the local `balance` and would be dropped silently, so
    // the option is refused instead.
    for (const char* only : {"--seeds", "--levels", "--jobs", "--plot"}) {
      if (given.count(only))
        return fail(std::string(only) + " goes with --balance");
    }
  }
  // Unlike --balance, a replay refuses --dt and --scene as well: its file names the scene and
  // gives each frame its own duration.
  if (o.replayFile) {
    // The store file is left alone (a replay plays from the progress it recorded), so naming
    // one changes nothing.
    for (const char* other : {"--seed", "--script", "--autoplay", "--matches", "--seconds", "--dt",
                              "--reset-progress", "--scene", "--record"}) {
      if (given.count(other))
        return fail(std::string("--replay plays the recorded run as it was; it takes no ") + other);
    }
  }
  // The repeatable twin plays seed 1 unless told otherwise.
  if (!windowed && !o.seed)
    o.seed = 1;
  return out;
}

}  // namespace arena
