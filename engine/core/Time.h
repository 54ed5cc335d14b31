#pragma once

#include <cstdint>

namespace engine {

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
