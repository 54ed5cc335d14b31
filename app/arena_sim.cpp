// arena-sim: the game with no window. Fixed frame duration, scripted input, the engine log on
// stdout, a JSON report at the end.
#include <cstdio>

#include "app/runner/CommandLine.h"
#include "app/runner/RunEnd.h"
#include "app/runner/Session.h"
#include "engine/content/ContentError.h"
#include "engine/core/Log.h"

int main(int argc, char** argv) {
  arena::CommandLine line = arena::ReadCommandLine("arena-sim", argc, argv, false);
  if (line.exitStatus)
    return *line.exitStatus;
  const arena::RunOptions& options = line.options;

  engine::Log::SetSink(&engine::Log::WriteToStandardStreams);
  try {
    arena::Session session(options, std::move(line.script));
    while (!session.Finished())
      session.Frame(options.dt);
    return arena::EndRun("arena-sim", session, true);
  } catch (const engine::ContentError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "arena-sim: content fault: %s\n", e.what());
    return 1;
  }
}
