/*
 * Checks that the physics world holds the collision objects and constraints the active scene calls
 * for, and that fixed steps follow frame time. The scene tests share a fixture that has already
 * stepped once, so they start from three collision objects and one constraint. Each changes the
 * scene, then steps or queries and compares counts and positions. The moment of checking matters:
 * deactivation shows at once, reactivation waits for the next step or query, and destruction waits
 * for the end of the frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace arena::testing {
namespace {

using engine::Rigidbody;
using engine::SceneObject;
using engine::Vec3;

/// A floor, and above it a body with a child collider, a trigger and a joint to the world.
class WorldTest : public PhysicsTest {
 protected:
  WorldTest() {
    builders::BuildFloor(*scene);
    holder = &Object("Holder", Vec3(0, 3, 0));
    body = &Box("Body", Vec3(0, 2, 0), Vec3(0.5f), true);
    body->SetParent(holder);
    engine::SceneObject& part = Box("Part", Vec3(0.5f, 2, 0), Vec3(0.5f));
    part.SetParent(body);
    engine::SceneObject& sensor = Object("Sensor", Vec3(0, 2, 0), body);
    sensor.AddComponent<engine::SphereCollider>()->SetTrigger(true);
    // The body sits at y = 2, so an anchor one unit up puts the pivot at (0, 3, 0), the point the
    // removal test later measures its distance of 1 from.
    body->AddComponent<engine::CharacterJoint>()->anchor = Vec3(0, 1, 0);
    // Tests compare counts straight away, so the world has to take in the new objects here.
    Step();
  }

  /// Whether a ray down through the body's place hits it.
  bool RayHitsBody() {
    for (const engine::RaycastHit& hit :
         engine::Physics::RaycastAll(*scene, Vec3(0, 10, 0), Vec3(0, -1, 0), 20)) {
      // The same ray also crosses the floor, so hits are told apart by their rigidbody.
      if (hit.rigidbody == body->GetComponent<Rigidbody>())
        return true;
    }
    return false;
  }

  SceneObject* holder;
  SceneObject* body;
};

TEST_F(WorldTest, CountsBodiesTriggersStaticsAndJoints) {
  // Floor, body (two boxes in one compound), trigger.
  EXPECT_EQ(World().CollisionObjectCount(), 3);
  EXPECT_EQ(World().ConstraintCount(), 1);
  EXPECT_TRUE(RayHitsBody());
}

// A way to take the body out of the world and its exact undo; the same checks run for each pair.
struct RemovalCase {
  const char* name;
  friend void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }
  std::function<void(WorldTest&, SceneObject& holder, SceneObject& body)> remove;
  std::function<void(WorldTest&, SceneObject& holder, SceneObject& body)> restore;
};

class WorldRemovalTest : public WorldTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(WorldRemovalTest, InactiveObjectsHaveNoBodiesAndComeBackWhenActive) {
  const Vec3 before = body->Position();
  GetParam().remove(*this, *holder, *body);
  EXPECT_EQ(World().CollisionObjectCount(), 1);  // the floor
  EXPECT_EQ(World().ConstraintCount(), 0);
  EXPECT_FALSE(RayHitsBody());
  // Thirty steps of gravity would visibly move a body that was still simulated, so the exact
  // comparison below is meaningful.
  Step(30);
  EXPECT_EQ(body->Position(), before);  // nothing simulates it

  GetParam().restore(*this, *holder, *body);
  // This count has to come before the ray: the query itself brings the objects back, raising the
  // count from 1 to 3. The joint is checked only after a full step.
  EXPECT_EQ(World().CollisionObjectCount(), 1);  // added at the next step or query
  EXPECT_TRUE(RayHitsBody());
  EXPECT_EQ(World().CollisionObjectCount(), 3);
  Step();
  EXPECT_EQ(World().ConstraintCount(), 1);
  // Hanging from its joint again, it swings but does not fall away.
  StepSeconds(1);
  EXPECT_NEAR(glm::length(body->Position() - Vec3(0, 3, 0)), 1, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorldRemovalTest,
    ::testing::Values(
        RemovalCase{"ObjectDeactivated",
                    [](WorldTest&, SceneObject&, SceneObject& b) { b.SetActive(false); },
                    [](WorldTest&, SceneObject&, SceneObject& b) { b.SetActive(true); }},
        RemovalCase{"ParentDeactivated",
                    [](WorldTest&, SceneObject& h, SceneObject&) { h.SetActive(false); },
                    [](WorldTest&, SceneObject& h, SceneObject&) { h.SetActive(true); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldTest, DestroyedObjectsLeaveTheWorld) {
  // Destroying the parent takes the body, its part, the sensor and the joint along, leaving the
  // floor.
  scene->Destroy(*holder);
  EXPECT_EQ(World().CollisionObjectCount(), 3);  // until the end of the frame
  Step();
  EXPECT_EQ(World().CollisionObjectCount(), 1);
  EXPECT_EQ(World().ConstraintCount(), 0);
}

TEST_F(WorldTest, DisabledBodyLeavesItsCollidersStatic) {
  body->GetComponent<Rigidbody>()->SetEnabled(false);
  const Vec3 before = body->Position();
  StepSeconds(0.5);
  EXPECT_EQ(body->Position(), before);
  // Body gone: its two boxes and the trigger stand alone; the joint has no body to hold.
  EXPECT_EQ(World().CollisionObjectCount(), 4);
  EXPECT_EQ(World().ConstraintCount(), 0);
  EXPECT_EQ(body->GetComponent<engine::Collider>()->AttachedRigidbody(), nullptr);
}

// The components are added after the object is deactivated, so adding them must not register
// anything by itself. Activation then brings the fourth object, which starts to fall.
TEST_F(WorldTest, ComponentsOfInactiveObjectsNeverReachTheWorld) {
  SceneObject& parked = Object("Parked", Vec3(5, 2, 0));
  parked.SetActive(false);
  parked.AddComponent<engine::BoxCollider>();
  parked.AddComponent<Rigidbody>();
  Step(10);
  EXPECT_EQ(World().CollisionObjectCount(), 3);
  EXPECT_EQ(parked.Position(), Vec3(5, 2, 0));

  parked.SetActive(true);
  Step(10);
  EXPECT_EQ(World().CollisionObjectCount(), 4);
  EXPECT_LT(parked.Position().y, 2.0f);
}

// Steps are 1/60 s long, so 240 frames of 1/120 s give 120. A frame of 0.5 s would need 30 steps
// but is capped at 4, so three such frames give 12.
struct FrameCase {
  const char* name;
  friend void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }
  float frame;
  int frames;
  int64_t steps;
};

class FixedStepTest : public PhysicsTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FixedStepTest, RunsAccumulatedFixedStepsBoundedPerFrame) {
  Ball("Ball", Vec3(0));
  // Step takes a number of frames; dt sets how long each one lasts.
  dt = GetParam().frame;
  Step(GetParam().frames);
  EXPECT_EQ(World().StepCount(), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(Cases, FixedStepTest,
                         ::testing::Values(FrameCase{"OneStepPerFrame", 1.0f / 60, 120, 120},
                                           FrameCase{"TwoStepsPerFrame", 1.0f / 30, 60, 120},
                                           FrameCase{"EveryOtherFrame", 1.0f / 120, 240, 120},
                                           FrameCase{"LongFramesCapped", 0.5f, 3, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace arena::testing
