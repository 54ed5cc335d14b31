#pragma once

#include <string>

namespace arena {

class Session;

/// Ends a run of `program` (arena or arena-sim): writes the report when one was asked for and
/// says on standard error what went wrong. Returns the exit status: 0 for a run that finished
/// and kept everything, 1 when the report could not be written, the run could not go on
/// (Session::Stalled), progress was not saved, or, with `logIsOutput`, the log on standard
/// output did not get through.
int EndRun(const std::string& program, Session& session, bool logIsOutput);

}  // namespace arena
