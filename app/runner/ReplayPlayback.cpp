/*
 * Walks through a recording with two cursors, one over frames and one over match ends, and
 * compares what happens now with what was recorded. The caller plays the frame from NextFrame,
 * calls Played once for it, and calls PlayedAll when AllPlayed holds. A difference sets over_,
 * after which NextFrame gives nothing more; reproduced_ becomes true only when the final hash
 * agrees.
 */
#include "app/runner/ReplayPlayback.h"

#include <utility>

namespace arena {

namespace {

const char* Result(bool win) {
  return win ? "win" : "defeat";
}

}  // namespace

ReplayPlayback::ReplayPlayback(Replay replay) : replay_(std::move(replay)) {}

// The pointer leads into replay_, whose frames do not change after construction, so it stays valid
// as long as the playback itself.
const ReplayFrame* ReplayPlayback::NextFrame() const {
  return over_ || nextFrame_ >= replay_.frames.size() ? nullptr : &replay_.frames[nextFrame_];
}

// The session also calls this itself, for a recorded content reload that fails when played again.
void ReplayPlayback::Diverged(int line, const std::string& what) {
  over_ = true;
  verdict_ = "the replay diverged at line " + std::to_string(line) + ": " + what;
}

// Must follow a NextFrame that gave a frame, because the index is used here without a bounds
// check.
void ReplayPlayback::Played(const std::optional<MatchEndSeen>& ended) {
  const size_t frame = nextFrame_++;
  const ReplayFrame& played = replay_.frames[frame];
  // Only the match end at nextMatch_ is looked at, which relies on matchEnds standing in frame
  // order. It counts for this frame only when its afterFrame is the index just played.
  const ReplayMatchEnd* recorded =
      nextMatch_ < replay_.matchEnds.size() && replay_.matchEnds[nextMatch_].afterFrame == frame
          ? &replay_.matchEnds[nextMatch_]
          : nullptr;
  // Messages count frames from 1, so index 0 reads "frame 1".
  const std::string at = "frame " + std::to_string(frame + 1);
  if (recorded && !ended) {
    Diverged(recorded->line, "the recording's match " + std::to_string(recorded->number) +
                                 " ended in " + at + "; played again, no match ended there");
    return;
  }
  if (ended && !recorded) {
    // There is no recorded match line to point at here, so the frame's own line is named.
    Diverged(played.line, "played again, match " + std::to_string(ended->number) + " ended in " +
                              at + " (a " + Result(ended->win) +
                              "); the recording has no match end there");
    return;
  }
  if (!recorded)
    return;
  ++nextMatch_;
  if (ended->win != recorded->win || ended->stateHash != recorded->stateHash) {
    Diverged(recorded->line, "match " + std::to_string(recorded->number) + " in " + at +
                                 " was recorded as a " + Result(recorded->win) +
                                 " with stateHash " + recorded->stateHash +
                                 "; played again it is a " + Result(ended->win) +
                                 " with stateHash " + ended->stateHash);
  }
}

void ReplayPlayback::PlayedAll(size_t frames, const std::string& stateHash) {
  over_ = true;
  const std::string played = std::to_string(frames) + " frames and " +
                             std::to_string(replay_.matchEnds.size()) + " match ends";
  // AllPlayed is false after a difference, so the match ends have agreed by now. Without an end
  // line the final state cannot be checked, so reproduced_ stays false and EndRun gives
  // kReplayDivergedStatus.
  if (!replay_.end) {
    verdict_ = "the replay stops after " + played +
               " without its end line (the recorded run was cut short); every match end "
               "up to there was reproduced";
    return;
  }
  if (stateHash != replay_.end->stateHash) {
    Diverged(replay_.end->line, "the run was recorded ending with stateHash " +
                                    replay_.end->stateHash + "; played again it ends with " +
                                    stateHash);
    return;
  }
  reproduced_ = true;
  verdict_ = "the replay was reproduced: " + played + ", every state hash the same";
}

}  // namespace arena
