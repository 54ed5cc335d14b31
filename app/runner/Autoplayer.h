#pragma once

#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace engine {
class Scene;
}

namespace arena {

/// A built-in player: presses Play on the menu and steers the local player away from charges
/// that would hit it, with the same touches a person gives (one finger dragged on the screen).
class Autoplayer {
 public:
  /// The touches of the coming frame, decided from the scene as it stands.
  std::vector<engine::Touch> NextFrame(engine::Scene& scene);

 private:
  void TapPlay(engine::Scene& scene);
  void Steer(engine::Scene& scene);
  /// Moves the finger so its travel points along `direction` (x right, y up on the screen).
  void Drag(engine::Vec2 direction);
  void Lift();

  std::vector<engine::Touch> frame_;
  std::optional<engine::Vec2> finger_;  // where the steering finger is, while it is down
  engine::Vec2 heading_{0};             // the direction the finger last sent
  std::optional<engine::Vec2> tapAt_;   // a tap begun last frame, to end now
  int menuWait_ = 0;                    // frames to wait on the menu before tapping
  bool inEndDelay_ = false;             // a match ended and its end step has not run yet
  bool wasEnded_ = false;               // the state was EndGame last frame
  int endedBefore_ = 0;                 // matches ended when the current end delay began
};

}  // namespace arena
