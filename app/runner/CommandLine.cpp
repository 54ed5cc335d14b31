/*
 * Turns a program's arguments into options, script and replay, or into an exit status. Options are
 * read first, then the script, then the replay, and the first failure returns at once with the
 * rest left empty, so callers must look at exitStatus before they use anything else.
 */
#include "app/runner/CommandLine.h"

#include <cstdio>

namespace arena {

CommandLine ReadCommandLine(const std::string& program, int argc, char** argv, bool windowed) {
  CommandLine line;
  const ParsedOptions parsed =
      ParseOptions(std::vector<std::string>(argv + 1, argv + argc), windowed);
  if (parsed.help) {
    std::fputs(Usage(program, windowed).c_str(), stdout);
    line.exitStatus = 0;
    return line;
  }
  std::string error = parsed.error;
  ParsedScript script;
  // The script's file name comes from the options, so it is read only when they parsed.
  if (error.empty()) {
    script = ReadScript(parsed.options.scriptFile);
    error = script.error;
  }
  if (!error.empty()) {
    std::fprintf(stderr, "%s: %s\n%s", program.c_str(), error.c_str(),
                 Usage(program, windowed).c_str());
    line.exitStatus = 2;
    return line;
  }
  if (parsed.options.replayFile) {
    ParsedReplay replay = ReadReplay(*parsed.options.replayFile);
    if (!replay.error.empty()) {
      std::fprintf(stderr, "%s: %s\n", program.c_str(), replay.error.c_str());
      line.exitStatus = 2;
      return line;
    }
    line.replay = std::move(replay.replay);
  }
  line.options = parsed.options;
  line.script = std::move(script.commands);
  return line;
}

}  // namespace arena
