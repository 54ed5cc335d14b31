#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace arena::testing {
namespace {

using engine::Rigidbody;
using engine::SceneObject;
using engine::Vec3;
namespace Physics = engine::Physics;

/// One setting changed at run time through its setter: what it is built on, the change, and
/// a reading of the world before and after the next step.
struct EditCase {
  const char* name;
  friend void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }
  std::function<SceneObject&(PhysicsTest&)> build;
  std::function<void(SceneObject&)> edit;
  std::function<float(PhysicsTest&, SceneObject&)> read;
  std::optional<float> beforeTheStep;  // what `read` gives right after the edit, if it matters
  float afterTheStep;
};

constexpr float kNoHit = -1;

/// The distance at which a ray from 5 above the origin straight down (or from 5 along +X
/// toward it) first meets the test's object, or kNoHit.
float Distance(PhysicsTest& t, Vec3 from, engine::QueryTriggerInteraction query) {
  for (const engine::RaycastHit& hit :
       Physics::RaycastAll(*t.scene, from, -from, 10, Physics::kDefaultRaycastLayers, query)) {
    if (hit.collider->Owner().name == "Shape")
      return hit.distance;
  }
  return kNoHit;
}

float FromAbove(PhysicsTest& t, SceneObject&) {
  return Distance(t, Vec3(0, 5, 0), engine::QueryTriggerInteraction::Collide);
}

float FromTheSide(PhysicsTest& t, SceneObject&) {
  return Distance(t, Vec3(5, 0, 0), engine::QueryTriggerInteraction::Collide);
}

float SolidFromAbove(PhysicsTest& t, SceneObject&) {
  return Distance(t, Vec3(0, 5, 0), engine::QueryTriggerInteraction::Ignore);
}

template <class T>
T& Shape(PhysicsTest& t) {
  return *t.Object("Shape", Vec3(0)).AddComponent<T>();
}

SceneObject& UnitBox(PhysicsTest& t) {
  return Shape<engine::BoxCollider>(t).Owner();
}

SceneObject& Upright(PhysicsTest& t) {
  auto& capsule = Shape<engine::CapsuleCollider>(t);
  capsule.SetRadius(0.5f);
  capsule.SetHeight(2);
  return capsule.Owner();
}

/// A ball of radius 0.5 at rest above the ground, gravity off, no damping.
SceneObject& FloatingBall(PhysicsTest& t) {
  SceneObject& ball = t.Ball("Ball", Vec3(0, 3, 0));
  Rigidbody& body = PhysicsTest::Get<Rigidbody>(ball);
  body.SetUseGravity(false);
  body.SetAngularDrag(0);
  return ball;
}

/// A ball resting on a static floor.
SceneObject& BallOnAFloor(PhysicsTest& t) {
  t.Box("Floor", Vec3(0, -0.5f, 0), Vec3(10, 1, 10));
  return t.Ball("Ball", Vec3(0, 0.5f, 0));
}

float VelocityX(PhysicsTest&, SceneObject& o) {
  return PhysicsTest::Get<Rigidbody>(o).Velocity().x;
}

float VelocityY(PhysicsTest&, SceneObject& o) {
  return PhysicsTest::Get<Rigidbody>(o).Velocity().y;
}

float SpinY(PhysicsTest&, SceneObject& o) {
  return PhysicsTest::Get<Rigidbody>(o).AngularVelocity().y;
}

Rigidbody& BodyOf(SceneObject& o) {
  return PhysicsTest::Get<Rigidbody>(o);
}

constexpr float kStep = 1.0f / 60;
// Bullet's ray tests are good to about a millimetre.
constexpr float kTolerance = 0.01f;
const float kOneStepOfGravity = -9.81f * kStep;

class EditTest : public PhysicsTest, public ::testing::WithParamInterface<EditCase> {};

// Each setting changed between two steps through its setter reaches Bullet in the next step;
// shape and trigger edits wait for that step (a ray in between still sees the old shape).
TEST_P(EditTest, ReachesBulletInTheNextStep) {
  const EditCase& c = GetParam();
  SceneObject& o = c.build(*this);
  Step(3);
  c.edit(o);
  if (c.beforeTheStep) {
    EXPECT_NEAR(c.read(*this, o), *c.beforeTheStep, kTolerance);
  }
  Step();
  EXPECT_NEAR(c.read(*this, o), c.afterTheStep, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, EditTest,
    ::testing::Values(
        EditCase{
            "BoxSize", UnitBox,
            [](SceneObject& o) { PhysicsTest::Get<engine::BoxCollider>(o).SetSize(Vec3(1, 3, 1)); },
            FromAbove, 4.5f, 3.5f},
        EditCase{"BoxCenter", UnitBox,
                 [](SceneObject& o) {
                   PhysicsTest::Get<engine::BoxCollider>(o).SetCenter(Vec3(0, 1, 0));
                 },
                 FromAbove, 4.5f, 3.5f},
        EditCase{
            "SphereRadius",
            [](PhysicsTest& t) -> SceneObject& { return Shape<engine::SphereCollider>(t).Owner(); },
            [](SceneObject& o) { PhysicsTest::Get<engine::SphereCollider>(o).SetRadius(1); },
            FromAbove, 4.5f, 4},
        EditCase{"CapsuleRadius", Upright,
                 [](SceneObject& o) { PhysicsTest::Get<engine::CapsuleCollider>(o).SetRadius(1); },
                 FromTheSide, 4.5f, 4},
        EditCase{"CapsuleHeight", Upright,
                 [](SceneObject& o) { PhysicsTest::Get<engine::CapsuleCollider>(o).SetHeight(4); },
                 FromAbove, 4, 3},
        EditCase{
            "CapsuleDirection", Upright,
            [](SceneObject& o) { PhysicsTest::Get<engine::CapsuleCollider>(o).SetDirection(0); },
            FromAbove, 4, 4.5f},
        EditCase{"TriggerFlag", UnitBox,
                 [](SceneObject& o) { PhysicsTest::Get<engine::BoxCollider>(o).SetTrigger(true); },
                 SolidFromAbove, 4.5f, kNoHit},
        EditCase{"QueryOnlyFlag", BallOnAFloor,
                 [](SceneObject& o) {
                   o.GetScene().Find("Floor")->GetComponent<engine::Collider>()->SetQueryOnly(true);
                 },
                 VelocityY, std::nullopt, kOneStepOfGravity},
        EditCase{"Mass", FloatingBall,
                 [](SceneObject& o) {
                   BodyOf(o).SetMass(4);
                   BodyOf(o).AddForce(Vec3(8, 0, 0), engine::ForceMode::Impulse);
                 },
                 VelocityX, 2, 2},
        EditCase{"Drag", FloatingBall,
                 [](SceneObject& o) {
                   BodyOf(o).SetVelocity(Vec3(10, 0, 0));
                   BodyOf(o).SetDrag(6);
                 },
                 VelocityX, 10, 10 * std::exp(-6 * kStep)},
        EditCase{"AngularDrag", FloatingBall,
                 [](SceneObject& o) {
                   BodyOf(o).SetAngularVelocity(Vec3(0, 10, 0));
                   BodyOf(o).SetAngularDrag(6);
                 },
                 SpinY, 10, 10 * std::exp(-6 * kStep)},
        EditCase{"UseGravity", FloatingBall, [](SceneObject& o) { BodyOf(o).SetUseGravity(true); },
                 VelocityY, 0, kOneStepOfGravity},
        EditCase{"KinematicOn",
                 [](PhysicsTest& t) -> SceneObject& { return t.Ball("Ball", Vec3(0, 3, 0)); },
                 [](SceneObject& o) { BodyOf(o).SetKinematic(true); }, VelocityY, std::nullopt, 0},
        EditCase{"KinematicOff",
                 [](PhysicsTest& t) -> SceneObject& {
                   SceneObject& ball = t.Ball("Ball", Vec3(0, 3, 0));
                   BodyOf(ball).SetKinematic(true);
                   return ball;
                 },
                 [](SceneObject& o) { BodyOf(o).SetKinematic(false); }, VelocityY, 0,
                 kOneStepOfGravity},
        EditCase{"Constraints",
                 [](PhysicsTest& t) -> SceneObject& { return t.Ball("Ball", Vec3(0, 3, 0)); },
                 [](SceneObject& o) {
                   BodyOf(o).SetConstraints(engine::RigidbodyConstraints::FreezePositionY);
                 },
                 VelocityY, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class EditListTest : public PhysicsTest {};

// An edited collider or body that leaves the world before the step is no longer looked at
// (the test build's address checks catch a stale one); coming back, it is built as it now is.
TEST_F(EditListTest, ARecordLeavingBeforeTheStepIsDropped) {
  SceneObject& box = UnitBox(*this);
  SceneObject& ball = FloatingBall(*this);
  Step();
  Get<engine::BoxCollider>(box).SetSize(Vec3(1, 3, 1));
  BodyOf(ball).SetKinematic(true);
  Get<engine::BoxCollider>(box).SetEnabled(false);
  ball.SetActive(false);
  Step();
  EXPECT_EQ(FromAbove(*this, box), kNoHit);
  Get<engine::BoxCollider>(box).SetEnabled(true);
  ball.SetActive(true);
  Step();
  EXPECT_NEAR(FromAbove(*this, box), 3.5f, kTolerance);
}

}  // namespace
}  // namespace arena::testing
