#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

template <class T>
class TypeBuilder;
class PhysicsWorld;
class Rigidbody;
struct JointRecord;

/// A ball-and-socket joint with twist and swing limits (a ragdoll limb) between the Rigidbody
/// on its own object and `connectedBody`, or the world when that is none. The rest pose is the
/// bodies' relative pose when the joint is built (when enabled or reconnected).
class CharacterJoint : public Component {
 public:
  ~CharacterJoint() override;

  /// The body this one hangs from; none anchors the joint to the world.
  Ref<Rigidbody> connectedBody;
  /// Joint position in this object's local coordinates.
  Vec3 anchor{0};
  /// Twist axis, local.
  Vec3 axis{1, 0, 0};
  /// First swing axis, local (the second is perpendicular to both).
  Vec3 swingAxis{0, 1, 0};
  /// Twist limits in degrees about `axis`.
  float lowTwistLimit = -20;
  float highTwistLimit = 70;
  /// Swing limits in degrees about `swingAxis` and about the second swing axis.
  float swing1Limit = 40;
  float swing2Limit = 40;

  Rigidbody* ConnectedBody() const { return connectedBody.Get(); }
  /// Reconnects the joint (none: to the world); the constraint is rebuilt at the next step.
  void SetConnectedBody(Rigidbody* body) { connectedBody = body; }

  static void Describe(TypeBuilder<CharacterJoint>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;

  PhysicsWorld* world_ = nullptr;  // set while the joint is registered
  JointRecord* record_ = nullptr;  // owned by world_
};

}  // namespace engine
