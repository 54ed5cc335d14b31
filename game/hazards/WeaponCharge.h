#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/hazards/IEventSignalPoint.h"
#include "game/util/GameTags.h"

namespace engine {
template <class T>
class TypeBuilder;
class Rigidbody;
class Collider;
class SceneObject;
}  // namespace engine

class ChargeTable;
class Player;

/// How a charge goes away at the end of its removal.
enum class RemoveType { Disable = 0, Destroy = 1 };

/// A deadly hazard element: flies in a straight line when moving, kills every character it
/// touches and removes itself after a delay. Every charge announces itself once, on its first
/// frame, through OnLaunchBullet.
class WeaponCharge : public engine::Component, public IEventSignalPoint {
 public:
  /// Raised with each charge on its first frame, once its flight is set.
  static inline engine::Event<WeaponCharge*> OnLaunchBullet;
  /// Raised when a charge's touch kills a character, after the character's OnDead.
  static inline engine::Event<WeaponCharge*, Player*> OnKill;

  /// Start the removal by itself on the first frame.
  bool autoDestroy = true;
  /// Seconds from the first frame to the removal.
  float autoDestroyDelay = 2;
  /// Whether the removal deactivates or destroys the charge.
  RemoveType removeType = RemoveType::Destroy;
  /// Clip played before the removal (none: removed at once).
  std::shared_ptr<engine::AnimationClip> destroyAnimation;
  /// Direction of flight in world space, used as it is (its length scales the speed).
  engine::Vec3 moveDirection{0};
  /// Speed along moveDirection, world units per second.
  float moveSpeed = 0;
  /// Whether the charge flies.
  bool moving = true;
  /// Tags of colliders whose contacts the charge ignores.
  std::vector<std::string> exclusiveHiTags{std::string(GameTags::AI_trigger)};

  /// The rigid body of the charge's own object, looked up again when the cached one is gone.
  engine::Rigidbody* rb();
  /// The charge's place relative to its parent object (its local position).
  engine::Vec3 position() const override;
  /// Starts one removal that acts `delay` seconds from now.
  void DestroyObject(float delay);

  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnTriggerEnter(engine::Collider& other) override;

  static void Describe(engine::TypeBuilder<WeaponCharge>& t);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  friend class ChargeTable;

  engine::Routine Removal(float delay);
  void Touch(const engine::SceneObject& colliderObject, const engine::SceneObject& side);

  engine::Ref<engine::Rigidbody> _rb;
  // The charge's row in the scene's ChargeTable, from its first frame on.
  ChargeTable* table_ = nullptr;
  size_t tableRow_ = 0;
};
