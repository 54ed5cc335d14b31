#pragma once

#include <string>

namespace arena {

class Session;

/// Ends a run of `program` (arena or arena-sim): closes its recording, writes the report when
/// one was asked for, says on standard error what went wrong and, for a replay played again,
/// the verdict. Returns the exit status: 0 for a run that finished and kept everything, 1 when
/// the report could not be written, the run could not go on (Session::Stalled), progress was
/// not saved, or, with `logIsOutput`, the log on standard output did not get through; else
/// kReplayDivergedStatus for a replay that did not reproduce.
int EndRun(const std::string& program, Session& session, bool logIsOutput);

}  // namespace arena
