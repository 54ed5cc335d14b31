// Fuzzes what arena-sim reads from the user: the input is a run script, and its lines are also a
// command line. Whatever is accepted must hold what the run relies on without checking again
// (every argument of an accepted command parses, times never go back, option values are in range).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner/Options.h"
#include "app/runner/Script.h"

namespace {

// A message quotes what it was given cut short; with its fixed words and a line number it stays
// within this.
constexpr size_t kLongestMessage = 300;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "script fuzz: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void CheckScript(const std::string& text) {
  const arena::ParsedScript parsed = arena::ParseScript(text);
  if (!parsed.error.empty()) {
    if (!parsed.commands.empty())
      Fail("a bad script kept commands");
    if (parsed.error.size() > kLongestMessage)
      Fail("a script's message quotes too much: " + parsed.error.substr(0, kLongestMessage));
    return;
  }
  double last = 0;
  for (const arena::ScriptCommand& c : parsed.commands) {
    if (!std::isfinite(c.time) || c.time < last)
      Fail("an accepted time goes back or is not finite");
    last = c.time;
    if (c.command == "touch") {
      if (c.args.size() != 3 || !arena::ParseNumber(c.args[1]) || !arena::ParseNumber(c.args[2]))
        Fail("an accepted touch has no position");
    } else if (c.command == "fingers") {
      const auto n = c.args.size() == 1 ? arena::ParseInteger(c.args[0]) : std::nullopt;
      if (!n || *n < 0 || *n > 10)
        Fail("an accepted fingers has no count");
    } else if (c.command == "kill") {
      if (c.args.empty() || (c.args[0] == "enemy" && c.args.size() != 2))
        Fail("an accepted kill names no one");
    }
  }
}

void CheckOptions(const std::string& text, bool windowed) {
  std::vector<std::string> args;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    args.push_back(line);
  const arena::ParsedOptions parsed = arena::ParseOptions(args, windowed);
  if (parsed.error.size() > kLongestMessage)
    Fail("an option's message quotes too much: " + parsed.error.substr(0, kLongestMessage));
  if (!parsed.error.empty())
    return;
  const arena::RunOptions& o = parsed.options;
  if (!(o.dt > 0.0f) || o.dt > 1.0f)
    Fail("an accepted frame duration does not advance time");
  if (o.seconds && (!std::isfinite(*o.seconds) || *o.seconds < 0))
    Fail("accepted seconds are not a duration");
  if (o.matches < 1)
    Fail("an accepted match count is not a count");
  if (o.width < 1 || o.height < 1 || (o.frames && *o.frames < 1))
    Fail("an accepted window size or frame count is not positive");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckScript(text);
  CheckOptions(text, false);
  CheckOptions(text, true);
  return 0;
}
