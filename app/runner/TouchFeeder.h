#pragma once

#include <vector>

#include "engine/core/Input.h"

namespace arena {

/// Turns scripted finger commands into the touches of each frame: a finger put down with
/// "began" stays down (stationary) until "ended" or "cancelled"; "fingers N" holds N fingers.
class TouchFeeder {
 public:
  /// One finger changes phase at (x, y) this frame.
  void Finger(engine::TouchPhase phase, engine::Vec2 position);
  /// N fingers down from this frame on (0 lifts them all).
  void Fingers(int count, engine::Vec2 screenCentre);
  /// The touches of the coming frame (valid until the next call); afterwards held fingers turn
  /// stationary.
  const std::vector<engine::Touch>& NextFrame();

 private:
  std::vector<engine::Touch> touches_;
  std::vector<engine::Touch> frame_;  // keeps its storage from frame to frame
};

}  // namespace arena
