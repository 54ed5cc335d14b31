/*
 * Switches the limbs of a ragdoll between simulated bodies and kinematic triggers. Start fills the
 * body list from the joints, and EnablePhysics works only on that list, so calls made before Start
 * change nothing.
 */
#include "game/character/RagdollController.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/character/JointToggler.h"

void RagdollController::Describe(engine::TypeBuilder<RagdollController>& t) {
  t.Field("disableOnStart", &RagdollController::disableOnStart);
  t.Method("EnablePhysics", &RagdollController::EnablePhysics);
}

void RagdollController::Start() {
  rbList.clear();
  for (engine::CharacterJoint* joint : Owner().GetComponentsInChildren<engine::CharacterJoint>()) {
    engine::SceneObject& limb = joint->Owner();
    rbList.emplace_back(limb.GetComponent<engine::Rigidbody>());
    limb.AddComponent<JointToggler>();
  }
  if (disableOnStart)
    EnablePhysics(false);
}

void RagdollController::EnablePhysics(bool value) {
  for (const engine::Ref<engine::Rigidbody>& entry : rbList) {
    engine::Rigidbody* body = entry.Get();
    // A body is already in the requested mode when its kinematic flag differs from value: for
    // true, a non-kinematic body is skipped and its collider is left untouched.
    if (!body || body->IsKinematic() != value)
      continue;
    body->SetKinematic(!value);
    if (auto* collider = body->Owner().GetComponent<engine::Collider>())
      collider->SetTrigger(!value);
  }
}
