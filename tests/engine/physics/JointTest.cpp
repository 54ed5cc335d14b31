#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/CharacterJoint.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace arena::testing {
namespace {

using engine::CharacterJoint;
using engine::Rigidbody;
using engine::SceneObject;
using engine::Vec3;

using JointTest = PhysicsTest;

/// The world position of a joint's anchor on its own body.
Vec3 AnchorOnOwnBody(const CharacterJoint& joint) {
  const SceneObject& o = joint.Owner();
  return o.Position() + o.Rotation() * joint.anchor;
}

TEST_F(JointTest, KeepsTwoBodiesTogetherUnderGravity) {
  // A box hanging from the world, a second box hanging from the first, swung sideways.
  SceneObject& upper = Box("Upper", Vec3(0, 3, 0), Vec3(0.2f, 0.4f, 0.2f), true);
  CharacterJoint& top = *upper.AddComponent<CharacterJoint>();
  top.anchor = Vec3(0, 0.2f, 0);
  SceneObject& lower = Box("Lower", Vec3(0, 2.6f, 0), Vec3(0.2f, 0.4f, 0.2f), true);
  CharacterJoint& link = *lower.AddComponent<CharacterJoint>();
  link.anchor = Vec3(0, 0.2f, 0);
  link.SetConnectedBody(&Get<Rigidbody>(upper));
  Step();
  EXPECT_EQ(World().ConstraintCount(), 2);
  Get<Rigidbody>(lower).SetVelocity(Vec3(3, 0, 1));

  float worst = 0;
  for (int frame = 0; frame < 180; ++frame) {
    Step();
    // The top joint stays at its world place; the link's anchor stays on the upper box's bottom.
    worst = std::max(worst, glm::length(AnchorOnOwnBody(top) - Vec3(0, 3.2f, 0)));
    const Vec3 upperBottom = upper.Position() + upper.Rotation() * Vec3(0, -0.2f, 0);
    worst = std::max(worst, glm::length(AnchorOnOwnBody(link) - upperBottom));
  }
  EXPECT_LT(worst, 0.02f);
  // The swing moved the lower box; the joints held it up.
  EXPECT_GT(lower.Position().y, 2.0f);
  EXPECT_GT(glm::length(lower.Position() - Vec3(0, 2.6f, 0)), 0.05f);
}

TEST_F(JointTest, ReconnectingRebuildsTheConstraint) {
  SceneObject& anchor = Box("Anchor", Vec3(0, 3, 0), Vec3(0.2f), true);
  Get<Rigidbody>(anchor).SetKinematic(true);
  SceneObject& weight = Box("Weight", Vec3(0, 2.6f, 0), Vec3(0.2f), true);
  CharacterJoint& joint = *weight.AddComponent<CharacterJoint>();
  joint.anchor = Vec3(0, 0.4f, 0);
  joint.SetConnectedBody(&Get<Rigidbody>(anchor));
  StepSeconds(0.5);
  EXPECT_EQ(joint.ConnectedBody(), &Get<Rigidbody>(anchor));

  // The weight hangs from the anchor and follows it.
  for (int frame = 0; frame < 30; ++frame) {
    anchor.SetPosition(anchor.Position() + Vec3(0, 0.5f * dt, 0));
    Step();
  }
  EXPECT_NEAR(weight.Position().y, 2.85f, 0.03f);

  // Hung from the world instead, it stays where it was when the anchor moves on.
  joint.SetConnectedBody(nullptr);
  for (int frame = 0; frame < 30; ++frame) {
    anchor.SetPosition(anchor.Position() + Vec3(0, 0.5f * dt, 0));
    Step();
  }
  EXPECT_NEAR(weight.Position().y, 2.85f, 0.03f);
  EXPECT_EQ(World().ConstraintCount(), 1);
}

TEST_F(JointTest, RagdollCharacterSettlesInOnePiece) {
  builders::BuildFloor(*scene);
  const builders::Ragdoll ragdoll = builders::BuildRagdollCharacter(*scene, Vec3(0, 1.6f, 0));
  ASSERT_EQ(ragdoll.bodies.size(), 11u);
  ASSERT_EQ(ragdoll.joints.size(), 10u);
  Step();
  EXPECT_EQ(World().ConstraintCount(), 10);
  ragdoll.bodies.front()->AddForce(Vec3(6, 0, 3), engine::ForceMode::Impulse);

  float worst = 0;
  for (int frame = 0; frame < 300; ++frame) {
    Step();
    for (const auto& joint : ragdoll.joints) {
      // Each joint sits at its limb's origin, `offset` from the parent limb's origin.
      const SceneObject& limb = joint->Owner();
      const SceneObject& parent = joint->ConnectedBody()->Owner();
      const Vec3 expected = parent.Position() + parent.Rotation() * limb.LocalPosition();
      worst = std::max(worst, glm::length(AnchorOnOwnBody(*joint) - expected));
    }
  }
  EXPECT_LT(worst, 0.05f);
  for (const auto& body : ragdoll.bodies) {
    SCOPED_TRACE(body->Owner().name);
    const Vec3 p = body->Position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_GT(p.y, 0.0f);
    EXPECT_LT(p.y, 0.6f);  // lying on the floor
    EXPECT_LT(glm::length(body->Velocity()), 0.3f);
  }
}

TEST_F(JointTest, ABodyWhoseOnlyColliderIsATriggerStillSwingsOnItsJoint) {
  // A knocked-over character: its own collider is a trigger, its ragdoll hangs from it.
  SceneObject& root = Object("Root", Vec3(0, 3, 0));
  root.AddComponent<engine::SphereCollider>()->SetTrigger(true);
  Rigidbody& rootBody = *root.AddComponent<Rigidbody>();
  SceneObject& limb = Box("Limb", Vec3(0, 2.6f, 0), Vec3(0.2f, 0.4f, 0.2f), true);
  CharacterJoint& joint = *limb.AddComponent<CharacterJoint>();
  joint.anchor = Vec3(0, 0.4f, 0);
  joint.SetConnectedBody(&rootBody);
  Step();
  rootBody.SetAngularVelocity(Vec3(0, 0, 4));
  StepSeconds(0.5);
  // It falls with the limb, turns, and its rotation stays finite and normalised.
  EXPECT_LT(root.Position().y, 2.5f);
  EXPECT_GT(engine::AngleDegrees(root.Up(), engine::kUp), 5.0f);
  EXPECT_LT(glm::length(AnchorOnOwnBody(joint) - root.Position()), 0.05f);
  EXPECT_NEAR(glm::length(root.Rotation()), 1, 1e-4f);
}

}  // namespace
}  // namespace arena::testing
