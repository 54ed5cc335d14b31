#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/Physics.h"
#include "game/ai/AISettings_Player.h"
#include "game/character/Player.h"
#include "game/hazards/WeaponCharge.h"

namespace engine {
template <class T>
class TypeBuilder;
class SceneObject;
class SphereCollider;
}  // namespace engine

/// Steers an enemy character: it patrols at random and dodges, at a random angle to the side,
/// every charge launched on a path that crosses its detection sphere. It steers only through
/// the character's Move and Stop.
class AI_Player : public engine::Component {
 public:
  /// What the AI is doing.
  enum class State { Wait = 0, Patrol = 1, Dodge = 2 };

  /// The tuning in use.
  std::shared_ptr<AISettings_Player> settings;
  /// The character this AI steers (its own).
  engine::Ref<Player> target;

  /// The current behaviour.
  State state() const { return state_; }
  /// Seconds until the next stop-dodging check.
  float stopDodgeTimeLeft() const { return stopDodgeTimeLeft_; }
  /// The direction the last dodge hands to Move.
  engine::Vec3 dodgeDir() const { return dodgeDir_; }

  /// Takes `aiSettings`, sizes the detection sphere, arms the stop-dodging check and enables
  /// the component.
  void Initialize(std::shared_ptr<AISettings_Player> aiSettings);
  /// Starts a dodge away from the charge object `obj`.
  virtual void Dodge(engine::SceneObject& obj);
  /// Starts a patrol unless one is running.
  virtual void Patrol();

  static void Describe(engine::TypeBuilder<AI_Player>& t);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnDestroy() override;

  /// Whether the charge's path, taken to twice its distance from the target, crosses the
  /// detection sphere.
  bool isDangerBullet(WeaponCharge& obj);
  /// The ray isDangerBullet casts for a charge toward a target at `targetPosition`.
  static engine::RaySegment DangerRay(const WeaponCharge& obj, engine::Vec3 targetPosition);
  /// Handles the launch of a charge.
  void OnLaunchNewBullet(WeaponCharge* bullet);

  /// The detection sphere, on the child object "_aiTrigger".
  engine::Ref<engine::SphereCollider> _trigger;
  /// The charges whose launch this AI has seen and that still exist.
  std::vector<engine::Ref<WeaponCharge>> _allBullets;
  /// The charges found dangerous by the last scan.
  std::vector<engine::Ref<WeaponCharge>> _dangerBullets;

 private:
  engine::Routine PatrolRoutine(int run);

  State state_ = State::Wait;
  float stopDodgeTimeLeft_ = 0;
  engine::Vec3 dodgeDir_{0};
  engine::Vec3 patrolDir_{0};
  float patrolTime_ = 0;
  float changePatrolDirTime_ = 0;
  // Counts patrols started, so a patrol routine that outlived its patrol ends.
  int patrolRun_ = 0;
  // Storage of the frame's scan: one ray per known charge and its answer.
  std::vector<engine::RaySegment> scanRays_;
  std::vector<uint8_t> scanHits_;
};
