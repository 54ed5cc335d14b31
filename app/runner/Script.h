#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace arena {

/// One line of a run script: at game time `time`, run `command` with `args`.
struct ScriptCommand {
  double time = 0;
  std::string command;
  std::vector<std::string> args;
  int line = 0;
};

struct ParsedScript {
  std::vector<ScriptCommand> commands;
  std::string error;  // non-empty: the script is bad (names the line)
};

/// Reads a script: one command per line, "T COMMAND [ARGS]", T in seconds, never decreasing;
/// '#' starts a comment. Commands: findgame, win, defeat, gotomenu, touch PHASE X Y,
/// fingers N, kill local, kill enemy I, quit.
ParsedScript ParseScript(const std::string& text);
/// What is wrong with one command's name and arguments; empty when it is a valid command.
std::string CheckScriptCommand(const ScriptCommand& command);

/// The largest script read: far more than any recorded run needs, and little enough to hold.
constexpr size_t kMaxScriptBytes = size_t{16} << 20;

/// The script a run was given with --script (none without one), read and parsed; the error
/// names an unreadable file (a folder, a device, a file larger than kMaxScriptBytes) or the bad
/// line.
ParsedScript ReadScript(const std::optional<std::string>& scriptFile);

}  // namespace arena
