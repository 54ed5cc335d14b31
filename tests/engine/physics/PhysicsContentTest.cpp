/*
 * Loads a pendulum from a JSON template, makes two instances of it and compares the first one's
 * components with the authored values. It then steps the scene to show that each copy gets its own
 * collision objects and joint, and that the bobs hang where the joints hold them.
 */
#include <gtest/gtest.h>

#include "engine/content/Template.h"
#include "engine/physics/CharacterJoint.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace arena::testing {
namespace {

using engine::Rigidbody;
using engine::SceneObject;
using engine::Vec3;

using PhysicsContent = PhysicsTest;

// The bob's origin is 1 below the root and its joint anchor 1 above itself, so the joint pivots on
// the root's origin. The test expects the connected body "." to resolve to the root's Rigidbody,
// and constraints 112 to read back as FreezeRotation.
constexpr const char* kPendulum = R"({
  "name": "Pendulum",
  "components": [
    { "type": "Rigidbody", "isKinematic": true, "useGravity": false },
    { "type": "BoxCollider", "size": [0.2, 0.2, 0.2] }
  ],
  "children": [
    { "name": "Bob", "position": [0, -1, 0], "components": [
      { "type": "CapsuleCollider", "radius": 0.2, "height": 0.6, "direction": 2,
        "center": [0, -0.1, 0] },
      { "type": "Rigidbody", "mass": 2, "drag": 0.1, "angularDrag": 0.2,
        "constraints": 112, "continuousCollision": true },
      { "type": "CharacterJoint", "connectedBody": ".", "anchor": [0, 1, 0],
        "axis": [0, 1, 0], "swingAxis": [0, 0, 1], "lowTwistLimit": -10,
        "highTwistLimit": 10, "swing1Limit": 60, "swing2Limit": 30 }
    ] },
    { "name": "Sensor", "components": [
      { "type": "SphereCollider", "isTrigger": true, "radius": 2 }
    ] }
  ]
})";

TEST_F(PhysicsContent, TemplatesAuthorBodiesCollidersAndJointsThatOnlyInstancesSimulate) {
  AddContent("templates/pendulum.json", kPendulum);
  const auto pendulum = Assets().LoadTemplate("templates/pendulum.json");
  // The prototype's components never woke, so its scene has no physics world.
  EXPECT_EQ(pendulum->Root().GetScene().FindSystem<engine::PhysicsWorld>(), nullptr);

  SceneObject& first = engine::Instantiate(*scene, *pendulum);
  SceneObject& second = engine::Instantiate(*scene, *pendulum);
  // Moved before the first step, so the copies never overlap: the sensors, of radius 2, need more
  // than 4 between them. Moving the root carries its children along.
  second.SetPosition(Vec3(5, 0, 0));
  SceneObject& bob = *first.Find("Bob");
  const Rigidbody& bobBody = Get<Rigidbody>(bob);
  EXPECT_EQ(bobBody.Mass(), 2);
  EXPECT_EQ(bobBody.Constraints(), engine::RigidbodyConstraints::FreezeRotation);
  EXPECT_TRUE(bobBody.ContinuousCollision());
  EXPECT_EQ(Get<engine::CapsuleCollider>(bob).Direction(), 2);
  const auto& joint = Get<engine::CharacterJoint>(bob);
  // The reference must lead to this copy's own root, not to the prototype's or the second copy's.
  EXPECT_EQ(joint.ConnectedBody(), first.GetComponent<Rigidbody>());
  EXPECT_EQ(joint.swing1Limit, 60);
  EXPECT_TRUE(Get<engine::SphereCollider>(*first.Find("Sensor")).IsTrigger());

  Step();
  // Per copy: the kinematic root, the bob and the sensor; one joint each.
  EXPECT_EQ(World().CollisionObjectCount(), 6);
  EXPECT_EQ(World().ConstraintCount(), 2);
  StepSeconds(1);
  // Each bob starts straight below its pivot, so after a second of gravity it should still be 1
  // from its root; the second one's rest place is (5, -1, 0).
  EXPECT_NEAR(glm::length(bob.Position() - first.Position()), 1, 0.02f);
  EXPECT_NEAR(glm::length(second.Find("Bob")->Position() - Vec3(5, -1, 0)), 0, 0.02f);
}

}  // namespace
}  // namespace arena::testing
