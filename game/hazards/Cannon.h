#pragma once

#include <memory>

#include "engine/anim/AnimationClip.h"
#include "engine/content/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/hazards/WeaponCharge.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// A short-lived hazard placed by the cannon spawner: it fires one charge along its facing
/// shortly after it appears and then removes itself, optionally after a removal clip.
class Cannon : public engine::Component {
 public:
  /// Fire once by itself, autoShootDelay after the first frame.
  bool autoShoot = true;
  /// Remove itself, autoDestroyDelay after the first frame.
  bool autoDestroy = true;
  /// Seconds from the first frame to the automatic shot.
  float autoShootDelay = 0.8f;
  /// Seconds from the first frame to the automatic removal.
  float autoDestroyDelay = 1.5f;
  /// Clip played before the cannon is destroyed (none: destroyed at once).
  std::shared_ptr<engine::AnimationClip> destroyAnimation;
  /// The charge fired; none means the cannon never fires.
  engine::TemplateRef<WeaponCharge> chargePrefab;
  /// Speed given to each fired charge, world units per second.
  float chargeSpeed = 5;
  /// Where fired charges start (inside the cannon template).
  engine::Ref<engine::SceneObject> chargeSpawnPoint;

  /// Starts one shot that fires `delay` seconds from now.
  void Shoot(float delay);
  /// Starts one removal that acts `delay` seconds from now.
  void DestroyObject(float delay);

  static void Describe(engine::TypeBuilder<Cannon>& t);

 protected:
  void Start() override;

 private:
  engine::Routine ShootAfter(float delay);
  engine::Routine RemoveAfter(float delay);
};
