// arena-sim: the game with no window. Fixed frame duration, scripted input, the engine log on
// stdout, a JSON report at the end; or a recorded run played again (--replay), or every level
// played over many seeds (--balance).
#include <cstdio>

#include "app/balance/Balance.h"
#include "app/runner/CommandLine.h"
#include "app/runner/ReplayFiles.h"
#include "app/runner/Session.h"
#include "app/runner/TextFiles.h"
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
    if (!session.StoreOpen()) {
      std::fprintf(stderr, "arena-sim: the progress store cannot be opened\n");
      return 1;
    }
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
    session.FinishRecording();
    std::fflush(stdout);
    if (options.reportFile) {
      const std::string text = session.Report().dump(2) + "\n";
      if (!arena::WriteTextFile(*options.reportFile, text)) {
        std::fprintf(stderr, "arena-sim: cannot write the report to %s\n",
                     options.reportFile->c_str());
        return 1;
      }
    }
    if (const arena::ReplayPlayback* playback = session.Playback()) {
      std::fprintf(stderr, "arena-sim: %s\n", playback->Verdict().c_str());
      return playback->Reproduced() ? 0 : arena::kReplayDivergedStatus;
    }
  } catch (const engine::ContentError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "arena-sim: content fault: %s\n", e.what());
    return 1;
  }
  return 0;
}
