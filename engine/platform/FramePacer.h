#pragma once

#include <optional>

namespace engine::platform {

/// The longest frame the game is stepped by: a hitch slows the game down rather than letting
/// it jump ahead.
inline constexpr float kMaxFrameDuration = 1.0f / 20.0f;

/// Picks which of the display's frames step the game, for a loop the display drives (the
/// browser's animation frames): on a display faster than the target frame rate some frames
/// are skipped so the game keeps its rate, on any display each step gets the time measured
/// since the previous step, clamped to kMaxFrameDuration.
class FramePacer {
 public:
  /// For a display frame at `nowMs` (milliseconds of a monotonic clock): the seconds to step
  /// the game by, or nothing when the frame comes too early and is left out (neither stepped
  /// nor drawn). A target of 0 or less steps every frame.
  std::optional<float> Tick(double nowMs, int targetFrameRate);

 private:
  double lastMs_ = -1;
  double dueMs_ = 0;
};

}  // namespace engine::platform
