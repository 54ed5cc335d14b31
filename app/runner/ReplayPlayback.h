#pragma once

#include <optional>
#include <string>

#include "app/runner/Replay.h"

namespace arena {

/// The exit status of a program whose replay did not reproduce the recorded run (it diverged,
/// or the recording was cut short).
inline constexpr int kReplayDivergedStatus = 3;

/// A match end as a run saw it: which match, its result and the state it left.
struct MatchEndSeen {
  int number = 0;
  bool win = false;
  std::string stateHash;
};

/// Follows a replay as it is played again: hands out its frames in order and holds every match
/// end, and the end of the run, against the recording. The first difference ends the playback,
/// and the verdict says where it is.
class ReplayPlayback {
 public:
  explicit ReplayPlayback(Replay replay);

  const Replay& Recording() const { return replay_; }
  /// The frame to play next; nullptr once the playback is over.
  const ReplayFrame* NextFrame() const;
  /// The frame NextFrame gave has been played; `ended` is the match that ended in it, if any.
  void Played(const std::optional<MatchEndSeen>& ended);
  /// Whether every frame has been played and the end is still to be checked.
  bool AllPlayed() const { return !over_ && nextFrame_ == replay_.frames.size(); }
  /// Every frame and what came after the last one has been played: the run's frame count and
  /// state hash, held against the end line.
  void PlayedAll(size_t frames, const std::string& stateHash);

  /// Whether the playback is over (played to its end, or stopped at a difference).
  bool Over() const { return over_; }
  /// Whether the run was played to the recording's end with the same state at every check.
  bool Reproduced() const { return reproduced_; }
  /// What the playback found, for standard error: a verdict once it is over.
  const std::string& Verdict() const { return verdict_; }
  /// Ends the playback at a difference found on the recording's `line`.
  void Diverged(int line, const std::string& what);

 private:
  Replay replay_;
  size_t nextFrame_ = 0;
  size_t nextMatch_ = 0;
  bool over_ = false;
  bool reproduced_ = false;
  std::string verdict_;
};

}  // namespace arena
