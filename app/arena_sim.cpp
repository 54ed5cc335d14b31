// arena-sim: the game with no window. Fixed frame duration, scripted input, the engine log on
// stdout, a JSON report at the end; or a recorded run played again (--replay), or every level
// played over many seeds (--balance).
#include <cstdio>

#include "app/balance/Balance.h"
#include "app/runner/CommandLine.h"
#include "app/runner/ReplayFiles.h"
#include "app/runner/RunEnd.h"
#include "app/runner/Session.h"
#include "engine/content/ContentError.h"
#include "engine/core/Log.h"

int main(int argc, char** argv) {
  arena::CommandLine line = arena::ReadCommandLine("arena-sim", argc, argv, false);
  if (line.exitStatus)
    return *line.exitStatus;
  const arena::RunOptions& options = line.options;
  if (options.balance)
    return arena::RunBalance(options);

  engine::Log::SetSink(&engine::Log::WriteToStandardStreams);
  try {
    arena::Session session(options, std::move(line.script), std::move(line.replay));
    arena::ReplayFile record;
    if (options.recordFile) {
      std::string error;
      if (!record.Create(*options.recordFile, error)) {
        std::fprintf(stderr, "arena-sim: %s\n", error.c_str());
        return 1;
      }
      session.Record([&record](std::string_view lines) { record.Write(lines); }, "arena-sim");
    }
    while (!session.Finished())
      session.Frame(options.dt);
    return arena::EndRun("arena-sim", session, true);
  } catch (const engine::ContentError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "arena-sim: content fault: %s\n", e.what());
    return 1;
  }
}
