/*
 * Remembers a joint's connected body once at creation, then uses that record to detach the joint
 * on disable and attach it again on enable.
 */
#include "game/character/JointToggler.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Rigidbody.h"

void JointToggler::Describe(engine::TypeBuilder<JointToggler>& t) {
  t.Field("joint", &JointToggler::joint_);
}

void JointToggler::Awake() {
  if (!joint_)
    joint_ = Owner().GetComponent<engine::CharacterJoint>();
  if (!joint_) {
    engine::Log::Error("No joint found.", this);
    return;
  }
  hasJoint_ = true;
  // Read while the joint is still connected: OnDisable clears the joint's own link, and this copy
  // is what OnEnable restores.
  connectedBody_ = joint_->connectedBody;
}

void JointToggler::OnEnable() {
  if (engine::CharacterJoint* j = hasJoint_ ? joint_.Get() : nullptr)
    j->SetConnectedBody(connectedBody_.Get());
}

void JointToggler::OnDisable() {
  engine::CharacterJoint* j = hasJoint_ ? joint_.Get() : nullptr;
  if (!j)
    return;
  j->SetConnectedBody(nullptr);
  // The body let go of would otherwise sleep on as if still held.
  if (engine::Rigidbody* body = connectedBody_.Get())
    body->WakeUp();
}
