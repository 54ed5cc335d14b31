/*
 * Checks how rigid bodies move: free fall and rest, velocity changes from forces and impulses, a
 * kinematic body shoving a dynamic one, and frozen rotation axes. The tests build a small scene
 * with the fixture's helpers, advance it with Step or StepSeconds, and read positions and
 * velocities back. Edited settings reach the simulation with the next step, so some tests take a
 * step before they measure. The expected numbers rest on a step of 1/60 second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace arena::testing {
namespace {

using engine::ForceMode;
using engine::Rigidbody;
using engine::Vec3;
namespace RC = engine::RigidbodyConstraints;

using BodyTest = PhysicsTest;

TEST_F(BodyTest, FallsUnderGravityAndRestsOnFloor) {
  builders::BuildFloor(*scene);
  engine::SceneObject& ball = Ball("Ball", Vec3(0, 3, 0));

  // After 30 steps the ball is still in the air, at about 3 - 1.27 = 1.73, so the floor does not
  // disturb the formula.
  Step(30);
  // Thirty steps of semi-implicit Euler: the drop is g dt^2 n (n + 1) / 2.
  const float drop = 9.81f * dt * dt * 30 * 31 / 2;
  EXPECT_NEAR(ball.Position().y, 3 - drop, 1e-3f);
  EXPECT_NEAR(Get<Rigidbody>(ball).Velocity().y, -9.81f * 30 * dt, 1e-3f);

  // Leaves ample time to land and settle. At rest the centre is one radius, 0.5, above the floor's
  // top at y = 0.
  StepSeconds(3);
  EXPECT_NEAR(ball.Position().y, 0.5f, 0.02f);
  EXPECT_NEAR(ball.Position().x, 0, 1e-3f);
  EXPECT_LT(glm::length(Get<Rigidbody>(ball).Velocity()), 0.05f);
}

struct PushCase {
  const char* name;
  // gtest finds this by argument lookup and prints the case name in messages, where it would
  // otherwise dump the bytes of the struct.
  friend void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }
  ForceMode mode;
  float mass;
  Vec3 push;
  /// Velocity change expected right after AddForce, and after one step.
  Vec3 atOnce;
  // Differs from atOnce for ForceMode::Force: 120 / 2 / 60 = 1 arrives with the step and nothing
  // before it. An impulse counts in full at once: (0, 5, -2) / 2.5 = (0, 2, -0.8).
  Vec3 afterStep;
};

class BodyPushTest : public BodyTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(BodyPushTest, ChangesVelocityByPushOverMass) {
  const PushCase& c = GetParam();
  engine::SceneObject& o = Ball("Ball", Vec3(0, 5, 0));
  Rigidbody& body = Get<Rigidbody>(o);
  // Gravity would add about -0.16 to the vertical velocity per step and blur the effect of the
  // push.
  body.SetUseGravity(false);
  body.SetAngularDrag(0);
  body.SetMass(c.mass);
  // A starting velocity shows that a push adds to the motion the body has rather than replacing
  // it.
  body.SetVelocity(Vec3(1, 0, 0));
  Step();  // the edited settings reach the world

  body.AddForce(c.push, c.mode);
  const Vec3 start(1, 0, 0);
  EXPECT_NEAR(glm::length(body.Velocity() - (start + c.atOnce)), 0, 1e-5f);
  Step();
  EXPECT_NEAR(glm::length(body.Velocity() - (start + c.afterStep)), 0, 1e-5f);
  Step();  // a continuous force lasts one step
  EXPECT_NEAR(glm::length(body.Velocity() - (start + c.afterStep)), 0, 1e-5f);
}

// The lambda turns the case name into the test's suffix, so names must be unique in the suite and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BodyPushTest,
    ::testing::Values(PushCase{"ImpulseOnUnitMass", ForceMode::Impulse, 1, Vec3(3, 0, 0),
                               Vec3(3, 0, 0), Vec3(3, 0, 0)},
                      PushCase{"ImpulseOnHeavyBody", ForceMode::Impulse, 2.5f, Vec3(0, 5, -2),
                               Vec3(0, 2, -0.8f), Vec3(0, 2, -0.8f)},
                      PushCase{"ImpulseOnLightBody", ForceMode::Impulse, 0.4f, Vec3(1, 0, 1),
                               Vec3(2.5f, 0, 2.5f), Vec3(2.5f, 0, 2.5f)},
                      PushCase{"ForceOverOneStep", ForceMode::Force, 2, Vec3(120, 0, 0), Vec3(0),
                               Vec3(120.0f / 2 / 60, 0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

struct MoveCase {
  const char* name;
  friend void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }
  bool throughBody;  // Rigidbody::SetPosition, else the scene object's SetPosition
};

class KinematicPushTest : public BodyTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(KinematicPushTest, KinematicBodyMovedByCodePushesDynamicOne) {
  builders::BuildFloor(*scene);
  engine::SceneObject& crate = Box("Crate", Vec3(0, 0.5f, 0), Vec3(1), true);
  engine::SceneObject& pusher = Box("Pusher", Vec3(-1.5f, 0.5f, 0), Vec3(1), true);
  // A kinematic body is not moved by gravity or by the crate's resistance; code alone decides its
  // place.
  Get<Rigidbody>(pusher).SetKinematic(true);
  // Lets the crate settle first, so that a later shift in x comes from the pusher and not from the
  // landing.
  StepSeconds(0.5);
  ASSERT_NEAR(crate.Position().x, 0, 1e-3f);

  // Two units per second for 1.5 seconds: -1.5 + 90 * 2 / 60 = 1.5. The facing sides start 0.5
  // apart, so they meet after about 15 frames.
  for (int frame = 0; frame < 90; ++frame) {
    const Vec3 next = pusher.Position() + Vec3(2 * dt, 0, 0);
    if (GetParam().throughBody) {
      Get<Rigidbody>(pusher).SetPosition(next);
    } else {
      pusher.SetPosition(next);
    }
    Step();
  }
  EXPECT_NEAR(pusher.Position().x, 1.5f, 1e-4f);
  EXPECT_NEAR(pusher.Position().y, 0.5f, 1e-5f);
  // The crate went ahead of the pusher without sinking into it.
  EXPECT_GT(crate.Position().x - pusher.Position().x, 0.95f);
  // Unit boxes touch with their centres 1 apart, so the 0.95 above allows an overlap of 0.05. The
  // height check catches a crate that was lifted or pressed into the floor.
  EXPECT_NEAR(crate.Position().y, 0.5f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Cases, KinematicPushTest,
                         ::testing::Values(MoveCase{"ObjectMoved", false},
                                           MoveCase{"BodyMoved", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LockCase {
  const char* name;
  friend void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }
  int constraints;
  bool staysUpright;
};

class RotationLockTest : public BodyTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(RotationLockTest, PushedCapsuleTiltsOnlyWhenFree) {
  builders::BuildFloor(*scene);
  engine::SceneObject& capsule = Object("Capsule", Vec3(0, 0.9f, 0));
  auto* shape = capsule.AddComponent<engine::CapsuleCollider>();
  shape->SetRadius(0.3f);
  shape->SetHeight(1.8f);
  Rigidbody& body = *capsule.AddComponent<Rigidbody>();
  body.SetConstraints(GetParam().constraints);
  // The pusher's centre is at 1.5, well above the capsule's at 0.9, so the shove acts as a lever
  // that tips a free capsule instead of just sliding it.
  engine::SceneObject& pusher = Box("Pusher", Vec3(-1, 1.5f, 0), Vec3(0.4f), true);
  Get<Rigidbody>(pusher).SetKinematic(true);
  Step();
  // Spins about y, the axis the locked case leaves free. Two radians per second for one second
  // would be about 115 degrees without friction, which leaves wide room above the 20 checked
  // below.
  body.SetAngularVelocity(Vec3(0, 2, 0));

  for (int frame = 0; frame < 60; ++frame) {
    pusher.SetPosition(pusher.Position() + Vec3(2 * dt, 0, 0));
    Step();
  }
  // The up axis leaves the vertical when the capsule topples but not when it spins about y, so
  // this angle separates the two.
  const float tilt = engine::AngleDegrees(capsule.Up(), engine::kUp);
  if (GetParam().staysUpright) {
    EXPECT_LT(tilt, 0.1f);
    // It was shoved along and still turns about the vertical.
    EXPECT_GT(capsule.Position().x, 0.3f);
    EXPECT_GT(engine::AngleDegrees(capsule.Forward(), engine::kForward), 20.0f);
  } else {
    EXPECT_GT(tilt, 20.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RotationLockTest,
    ::testing::Values(LockCase{"FreezeXAndZ", RC::FreezeRotationX | RC::FreezeRotationZ, true},
                      LockCase{"Free", RC::None, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace arena::testing
