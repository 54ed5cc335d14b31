/*
 * Checks that RotateAround carries an object round a target, or round its parent when no target is
 * set, and that it leaves the pose alone when it has nothing to do. AddSpinner attaches the
 * component with a given speed, the test may then set further fields, and Step turns the object by
 * speed times the frame duration. The moving cases compare within a tolerance, the still ones
 * exactly.
 */
#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "game/util/RotateAround.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using engine::Vec3;

// The turns go through floating-point trigonometry, so exact equality would be too strict here.
void ExpectNear(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// With 360 degrees per second and frames of 0.25 s, every frame turns a quarter.
class RotateAroundTest : public arena::testing::SceneFixture {
 protected:
  RotateAroundTest() { dt = 0.25f; }

  RotateAround& AddSpinner(engine::SceneObject& o, float speed) {
    // The object is switched off while the component is added so that speed is already set at
    // activation. Tests assign target and rotateAroundParent on the returned component afterwards,
    // still before the first Step.
    o.SetActive(false);
    auto* r = o.AddComponent<RotateAround>();
    r->speed = speed;
    o.SetActive(true);
    return *r;
  }
};

TEST_F(RotateAroundTest, OrbitsTheTargetKeepingItsDistanceToTheAxis) {
  engine::SceneObject& centre = scene->CreateObject("centre");
  centre.SetPosition(Vec3(0, 0, 0));
  engine::SceneObject& moon = scene->CreateObject("moon");
  moon.SetPosition(Vec3(1, 2, 0));
  AddSpinner(moon, 360).target = &centre;

  Step();
  // A positive turn about +Y takes +X toward -Z; the height along the axis stays.
  ExpectNear(moon.Position(), Vec3(0, 2, -1));
  // The object turns along with its orbit: its forward direction goes from +Z to +X in the same
  // quarter turn.
  ExpectNear(moon.Forward(), Vec3(1, 0, 0));
  Step();
  ExpectNear(moon.Position(), Vec3(-1, 2, 0));
}

TEST_F(RotateAroundTest, TakesTheParentOnceAndKeepsItAfterReparenting) {
  engine::SceneObject& first = scene->CreateObject("first");
  first.SetPosition(Vec3(5, 0, 0));
  engine::SceneObject& second = scene->CreateObject("second");
  second.SetPosition(Vec3(-5, 0, 0));
  engine::SceneObject& moon = scene->CreateObject("moon", &first);
  moon.SetLocalPosition(Vec3(1, 0, 0));
  RotateAround& spinner = AddSpinner(moon, 360);

  Step();
  EXPECT_EQ(spinner.target.Get(), &first);
  ExpectNear(moon.Position(), Vec3(5, 0, -1));

  // Reparenting keeps the world position (5, 0, -1). The next quarter turns the offset (0, 0, -1)
  // from first into (-1, 0, 0), hence (4, 0, 0); circling second would have taken the moon far
  // away from there.
  moon.SetParent(&second);
  Step();
  ExpectNear(moon.Position(), Vec3(4, 0, 0));
}

struct StillCase {
  const char* name;
  float speed;
  bool hasParent;
  bool rotateAroundParent;
};

class RotateAroundStandsStill : public RotateAroundTest,
                                public ::testing::WithParamInterface<StillCase> {};

TEST_P(RotateAroundStandsStill, PoseNeverChanges) {
  const StillCase& c = GetParam();
  engine::SceneObject& parent = scene->CreateObject("parent");
  // A tilted, scaled parent makes a needless write visible: a pose sent through world space and
  // back could return with rounding differences, which the exact comparisons below would catch.
  parent.SetPositionAndRotation(Vec3(3, 1, -2), engine::EulerDegrees(Vec3(10, 40, 0)));
  parent.SetLocalScale(Vec3(2));
  engine::SceneObject& moon = scene->CreateObject("moon", c.hasParent ? &parent : nullptr);
  moon.SetLocalPosition(Vec3(1, 0.5f, 0.25f));
  moon.SetLocalRotation(engine::EulerDegrees(Vec3(0, 30, 0)));
  const Vec3 position = moon.LocalPosition();
  const engine::Quat rotation = moon.LocalRotation();
  AddSpinner(moon, c.speed).rotateAroundParent = c.rotateAroundParent;

  Step(5);
  EXPECT_EQ(moon.LocalPosition(), position);
  EXPECT_EQ(moon.LocalRotation(), rotation);
}

// Each case removes one condition for moving: the speed, anything to circle, or the permission to
// use the parent as target.
INSTANTIATE_TEST_SUITE_P(Cases, RotateAroundStandsStill,
                         ::testing::Values(StillCase{"SpeedZero", 0, true, true},
                                           StillCase{"NoTargetNoParent", 360, false, true},
                                           StillCase{"ParentNotWanted", 360, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
