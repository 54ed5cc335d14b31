#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

template <class T>
class TypeBuilder;
class PhysicsWorld;
struct BodyRecord;

/// How AddForce applies its vector.
enum class ForceMode {
  /// A force in newtons, applied continuously over the next physics step.
  Force = 0,
  /// An instant push: the velocity changes at once by impulse / mass.
  Impulse = 1,
};

/// Flags of Rigidbody::constraints: positions and rotations locked along world axes.
namespace RigidbodyConstraints {
inline constexpr int None = 0;
inline constexpr int FreezePositionX = 2;
inline constexpr int FreezePositionY = 4;
inline constexpr int FreezePositionZ = 8;
inline constexpr int FreezePosition = 14;
inline constexpr int FreezeRotationX = 16;
inline constexpr int FreezeRotationY = 32;
inline constexpr int FreezeRotationZ = 64;
inline constexpr int FreezeRotation = 112;
inline constexpr int FreezeAll = 126;
}  // namespace RigidbodyConstraints

/// A rigid body simulated by the physics world. Its shape is the compound of the non-trigger
/// colliders on its object and on descendants that have no Rigidbody of their own. A dynamic
/// body moves its scene object after each physics step; a kinematic one follows its object.
/// Setting changes reach Bullet at once, a kinematic switch at the next step.
class Rigidbody : public Component {
 public:
  Rigidbody() = default;
  ~Rigidbody() override;

  /// Mass in kilograms.
  float Mass() const { return mass_; }
  void SetMass(float value);
  /// Linear damping per second (0: none).
  float Drag() const { return drag_; }
  void SetDrag(float value);
  /// Angular damping per second.
  float AngularDrag() const { return angularDrag_; }
  void SetAngularDrag(float value);
  /// Whether world gravity pulls the body.
  bool UseGravity() const { return useGravity_; }
  void SetUseGravity(bool use);
  /// A kinematic body is not simulated: it follows its scene object and pushes dynamic bodies.
  /// A switch takes the body out of the world and back at the next physics step.
  bool IsKinematic() const { return isKinematic_; }
  void SetKinematic(bool kinematic);
  /// Locks of position and rotation, flags of RigidbodyConstraints.
  int Constraints() const { return constraints_; }
  void SetConstraints(int flags);
  /// Continuous collision detection against tunnelling at high speed (dynamic bodies).
  bool ContinuousCollision() const { return continuousCollision_; }
  void SetContinuousCollision(bool on);

  /// Linear velocity in world units per second.
  Vec3 Velocity() const;
  void SetVelocity(Vec3 velocity);
  /// Angular velocity in radians per second about world axes.
  Vec3 AngularVelocity() const;
  void SetAngularVelocity(Vec3 velocity);
  /// Adds a force (continuous over the next step) or an impulse (instant) at the centre.
  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  /// Wakes a sleeping body so the world simulates it again at once.
  void WakeUp();

  /// World position of the body (its scene object's).
  Vec3 Position() const;
  /// World rotation of the body (its scene object's).
  Quat Rotation() const;
  /// Moves body and object at once, keeping the velocity (a kinematic body moves there over the
  /// next step, pushing what is in its way).
  void SetPosition(Vec3 position);
  /// Turns body and object at once, keeping the velocity.
  void SetRotation(Quat rotation);

  static void Describe(TypeBuilder<Rigidbody>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  /// The inspector wrote a setting: the world applies it at the next step.
  void OnValidate() override;

 private:
  friend class PhysicsWorld;

  void Teleport();
  /// Hands a changed setting to the world at once.
  void ApplySettings();

  // Settings; every change goes through a setter, which tells the world (content sets them
  // before the body registers).
  float mass_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  int constraints_ = RigidbodyConstraints::None;
  bool continuousCollision_ = false;

  PhysicsWorld* world_ = nullptr;  // set while the body is registered
  BodyRecord* record_ = nullptr;   // owned by world_
  Vec3 velocity_{0};               // kept while the body is outside the world
  Vec3 angularVelocity_{0};
};

}  // namespace engine
