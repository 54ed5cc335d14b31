#pragma once

#include <cstdint>

namespace engine {

/// How far apart two game times may be and still count as the same moment: sums of frame
/// durations drift by rounding, and a wait of exactly t seconds must end at the frame that
/// reaches t.
inline constexpr double kTimeEpsilon = 1e-6;

/// Game time of one scene, advanced by the frame function.
struct Time {
  /// Duration of the current frame in seconds of game time.
  float deltaTime = 0;
  /// Game time summed over every frame so far, the current one included.
  double time = 0;
  /// Frames begun so far; the first frame is number 1.
  int64_t frameCount = 0;
  /// The frame rate the game asks for; the windowed program paces itself by it.
  int targetFrameRate = 60;
  /// Duration of one physics step.
  float fixedDeltaTime = 1.0f / 60.0f;
  /// Most physics steps one frame may take, so a long frame cannot snowball.
  int maxFixedStepsPerFrame = 4;
};

}  // namespace engine
