#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/UIScreen.h"

namespace engine {
class Scene;
class SphereCollider;
class BoxCollider;
}  // namespace engine
class WeaponCharge;
class Level;
class EventSpawner;
class CannonSpawner;

namespace arena {

/// A built-in player: presses Play on the menu and steers the local player as a person who
/// watches the arena would: off the warning markers, out of the cannons' lines of fire and out
/// of the paths of moving charges (round the nearer end of a beam), back toward the middle when
/// nothing threatens; with the same touches a person gives (one finger dragged on the screen).
class Autoplayer {
 public:
  Autoplayer();
  ~Autoplayer();
  Autoplayer(const Autoplayer&) = delete;
  Autoplayer& operator=(const Autoplayer&) = delete;

  /// The touches of the coming frame, decided from the scene as it stands (valid until the
  /// next call).
  const std::vector<engine::Touch>& NextFrame(engine::Scene& scene);

 private:
  void TapPlay(engine::Scene& scene);
  void Steer(engine::Scene& scene);
  /// Moves the finger so its travel points along `direction` (x right, y up on the screen).
  void Drag(engine::Vec2 direction);
  void Lift();
  /// Finds the spawners of the level being played, once per level.
  void LookAtLevel(Level* level);

  // A charge launched since the autoplayer began, with the colliders that give its width.
  struct SeenCharge {
    engine::Ref<WeaponCharge> charge;
    engine::Ref<engine::SphereCollider> sphere;
    engine::Ref<engine::BoxCollider> box;
  };

  std::vector<engine::Touch> frame_;
  // The charges launched since the autoplayer began, while they last.
  std::vector<SeenCharge> charges_;
  engine::Ref<Level> level_;  // the level whose spawners are below
  engine::Ref<EventSpawner> events_;
  engine::Ref<CannonSpawner> ring_;
  uint64_t launchToken_ = 0;
  engine::ShownElementsBuffer screen_;  // storage of the look for the Play button
  std::optional<engine::Vec2> finger_;  // where the steering finger is, while it is down
  engine::Vec2 heading_{0};             // the direction the finger last sent
  std::optional<engine::Vec2> tapAt_;   // a tap begun last frame, to end now
  int menuWait_ = 0;                    // frames to wait on the menu before tapping
  bool inEndDelay_ = false;             // a match ended and its end step has not run yet
  bool wasEnded_ = false;               // the state was EndGame last frame
  int endedBefore_ = 0;                 // matches ended when the current end delay began
};

}  // namespace arena
