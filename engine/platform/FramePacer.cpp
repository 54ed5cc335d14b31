#include "engine/platform/FramePacer.h"

#include <algorithm>

namespace engine::platform {

namespace {

// A frame this much of a period before its due time still counts as on time, so the jitter of
// a display running at the target rate never drops a frame.
constexpr double kEarlyFraction = 0.25;

}  // namespace

std::optional<float> FramePacer::Tick(double nowMs, int targetFrameRate) {
  const double periodMs = targetFrameRate > 0 ? 1000.0 / targetFrameRate : 0;
  if (lastMs_ < 0) {
    lastMs_ = nowMs;
    dueMs_ = nowMs + periodMs;
    return static_cast<float>(targetFrameRate > 0 ? 1.0 / targetFrameRate : 1.0 / 60.0);
  }
  if (nowMs < dueMs_ - periodMs * kEarlyFraction)
    return std::nullopt;
  const float dt =
      std::clamp(static_cast<float>((nowMs - lastMs_) / 1000.0), 0.0f, kMaxFrameDuration);
  lastMs_ = nowMs;
  // Due times keep a steady cadence; after a hitch they start again from now.
  dueMs_ += periodMs;
  if (dueMs_ <= nowMs)
    dueMs_ = nowMs + periodMs;
  return dt;
}

}  // namespace engine::platform
