#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/Physics.h"
#include "game/ai/AISettings_Player.h"
#include "game/character/Player.h"
#include "game/hazards/ChargeTable.h"
#include "game/hazards/WeaponCharge.h"

namespace engine {
template <class T>
class TypeBuilder;
class SceneObject;
class SphereCollider;
}  // namespace engine

/// The charges an AI heard launched: runs of launch numbers, one for each time the AI listened
/// (was enabled), read against the scene's charge table. Destroyed charges drop out by
/// themselves, and hearing a launch costs nothing.
class HeardCharges {
 public:
  /// Starts hearing every launch from the table's next one on.
  void Listen(const ChargeTable& table);
  /// Stops hearing launches.
  void StopListening();
  /// The rows of the table holding heard charges, as half-open ranges in launch order.
  template <class F>
  void ForEachRun(F&& f) const {
    if (!table_)
      return;
    for (const auto& [first, end] : runs_)
      f(table_->FirstRowFrom(first), table_->FirstRowFrom(end));
  }
  /// The heard charges that still exist.
  size_t size() const;
  bool empty() const { return size() == 0; }
  /// The first of them in launch order (missing when there is none).
  engine::Ref<WeaponCharge> front() const;

 private:
  const ChargeTable* table_ = nullptr;
  std::vector<std::pair<uint64_t, uint64_t>> runs_;  // [first, end) launch numbers
};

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
  /// The detection sphere in world terms; `usable` is false when a ray cast would not see it
  /// (missing, switched off or on a layer rays skip).
  struct Sensor {
    bool usable = false;
    engine::Vec3 centre{0};
    float radius = 0;
  };
  Sensor SensorSphere() const;
  /// isDangerBullet for a charge at `from` flying along `direction`, with the target at
  /// `targetPosition`: its path taken to twice its distance enters the sensor.
  static bool Dangerous(const Sensor& sensor, engine::Vec3 from, engine::Vec3 direction,
                        engine::Vec3 targetPosition);
  /// Handles the launch of a charge.
  void OnLaunchNewBullet(WeaponCharge* bullet);

  /// The detection sphere, on the child object "_aiTrigger".
  engine::Ref<engine::SphereCollider> _trigger;
  /// The charges whose launch this AI has seen and that still exist.
  HeardCharges _allBullets;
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
};
