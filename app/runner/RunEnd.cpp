/*
 * Closes a run down and turns what went wrong into an exit status. The recording is finished
 * first, then the log is flushed, the report written, the saves checked and a replay's verdict
 * printed. A fault does not stop the later steps, so one run can print several messages and still
 * return a single status.
 */
#include "app/runner/RunEnd.h"

#include <cstdio>

#include "app/runner/Session.h"
#include "app/runner/TextFiles.h"

namespace arena {

int EndRun(const std::string& program, Session& session, bool logIsOutput) {
  int status = 0;
  auto fault = [&](const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    status = 1;
  };
  const RunOptions& options = session.Options();
  session.FinishRecording();
  const bool reportOnStdout = options.reportFile && *options.reportFile == "-";
  // The log goes first, so the report follows it on a shared standard output.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    // The check above includes ferror because a write that failed earlier leaves the stream's
    // error flag set even if this flush succeeds.
    if (logIsOutput && !reportOnStdout)
      fault("cannot write the log to standard output");
  }
  if (options.reportFile) {
    std::string error;
    if (!WriteTextFile(*options.reportFile, session.Report().dump(2) + "\n", error)) {
      fault("cannot write the report to " +
            (reportOnStdout ? std::string("standard output") : *options.reportFile) + ": " + error);
    }
  }
  if (!session.Stalled().empty())
    fault(session.Stalled());
  if (!session.ProgressSaved())
    fault("progress was not saved (the store's error lines above say why)");
  if (!session.SettingsSaved())
    fault("the sound setting was not saved (the store's error lines above say why)");
  if (const ReplayPlayback* playback = session.Playback()) {
    // A playback that is not over has no verdict yet, for example when the run ends midway through
    // the recording.
    std::fprintf(
        stderr, "%s: %s\n", program.c_str(),
        playback->Over() ? playback->Verdict().c_str() : "the replay was left before its end");
    // A fault outranks a difference: a run that diverged and also failed to save progress returns
    // 1, not kReplayDivergedStatus.
    if (status == 0 && !playback->Reproduced())
      status = kReplayDivergedStatus;
  }
  return status;
}

}  // namespace arena
