// arena-sim: the game with no window. Fixed frame duration, scripted input, the engine log on
// stdout, a JSON report at the end.
#include <cstdio>

#include "app/runner/Options.h"
#include "app/runner/Script.h"
#include "app/runner/Session.h"
#include "app/runner/TextFiles.h"
#include "engine/content/ContentError.h"
#include "engine/core/Log.h"

namespace {

int BadUsage(const std::string& message) {
  std::fprintf(stderr, "arena-sim: %s\n%s", message.c_str(),
               arena::Usage("arena-sim", false).c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const arena::ParsedOptions parsed =
      arena::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), false);
  if (parsed.help) {
    std::fputs(arena::Usage("arena-sim", false).c_str(), stdout);
    return 0;
  }
  if (!parsed.error.empty())
    return BadUsage(parsed.error);
  const arena::RunOptions& options = parsed.options;

  arena::ParsedScript script = arena::ReadScript(options.scriptFile);
  if (!script.error.empty())
    return BadUsage(script.error);

  engine::Log::SetSink(&engine::Log::WriteToStandardStreams);
  try {
    arena::Session session(options, std::move(script.commands));
    if (!session.StoreOpen()) {
      std::fprintf(stderr, "arena-sim: the progress store cannot be opened\n");
      return 1;
    }
    while (!session.Finished())
      session.Frame(options.dt);
    std::fflush(stdout);
    if (options.reportFile) {
      const std::string text = session.Report().dump(2) + "\n";
      if (!arena::WriteTextFile(*options.reportFile, text)) {
        std::fprintf(stderr, "arena-sim: cannot write the report to %s\n",
                     options.reportFile->c_str());
        return 1;
      }
    }
  } catch (const engine::ContentError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "arena-sim: content fault: %s\n", e.what());
    return 1;
  }
  return 0;
}
