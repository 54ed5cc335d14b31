#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/runner/Options.h"
#include "app/runner/Replay.h"
#include "app/runner/Script.h"

namespace arena {

/// A program's command line as arena and arena-sim read it: its options, script and replay,
/// or, when the program is to stop at once, the exit status to stop with (0 after printing the
/// usage for --help; 2 after printing what is wrong, and the usage for a bad option, to
/// standard error).
struct CommandLine {
  RunOptions options;
  std::vector<ScriptCommand> script;
  std::optional<Replay> replay;
  std::optional<int> exitStatus;
};

/// Reads the arguments of `program`; `windowed` admits the options only `arena` has.
CommandLine ReadCommandLine(const std::string& program, int argc, char** argv, bool windowed);

}  // namespace arena
