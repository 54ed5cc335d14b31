#include "engine/platform/ResolutionGovernor.h"

#include <algorithm>

namespace engine::platform {

namespace {

// Frames judged at a time: one second at 60 fps, after every change.
constexpr size_t kJudgedFrames = 60;
// The page is too slow when a quarter of the judged frames or more took longer than the target
// period by this factor: on a display paced at the target rate, a quarter of the frames
// missed; on one that is not, frames stretched. The odd hitch does not count.
constexpr double kSlowFactor = 1.1;
constexpr size_t kSlowRank = kJudgedFrames * 3 / 4;
// Each step draws this fraction of the pixels per page pixel (about half the pixels).
constexpr double kStep = 0.75;

}  // namespace

void ResolutionGovernor::RecordFrame(double intervalMs, int targetFrameRate) {
  if (targetFrameRate <= 0 || intervalMs <= 0 || ratio_ <= lowest_)
    return;
  recent_.push_back(intervalMs);
  if (recent_.size() > kJudgedFrames)
    recent_.erase(recent_.begin());
  if (recent_.size() < kJudgedFrames)
    return;
  std::vector<double> sorted = recent_;
  std::nth_element(sorted.begin(), sorted.begin() + kSlowRank, sorted.end());
  if (sorted[kSlowRank] > kSlowFactor * 1000.0 / targetFrameRate) {
    ratio_ = std::max(lowest_, ratio_ * kStep);
    recent_.clear();
  }
}

}  // namespace engine::platform
