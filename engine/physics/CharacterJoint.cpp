/*
 * Keeps the joint registered with the scene's PhysicsWorld while it is enabled, and describes its
 * fields to the type system.
 */
#include "engine/physics/CharacterJoint.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

CharacterJoint::~CharacterJoint() {
  // A joint destroyed while still registered has to leave here, since the world was given a
  // reference to it. After an earlier OnDisable, world_ decides whether anything is left to
  // remove.
  if (world_)
    world_->RemoveJoint(*this);
}

void CharacterJoint::OnEnable() {
  GetScene().GetSystem<PhysicsWorld>().AddJoint(*this);
}

void CharacterJoint::OnDisable() {
  if (world_)
    world_->RemoveJoint(*this);
}

void CharacterJoint::Describe(TypeBuilder<CharacterJoint>& t) {
  t.Field("connectedBody", &CharacterJoint::connectedBody);
  t.Field("anchor", &CharacterJoint::anchor);
  t.Field("axis", &CharacterJoint::axis);
  t.Field("swingAxis", &CharacterJoint::swingAxis);
  t.Field("lowTwistLimit", &CharacterJoint::lowTwistLimit);
  t.Field("highTwistLimit", &CharacterJoint::highTwistLimit);
  t.Field("swing1Limit", &CharacterJoint::swing1Limit);
  t.Field("swing2Limit", &CharacterJoint::swing2Limit);
}

}  // namespace engine
