/*
 * Checks one cannon by itself, from its first frame to its removal. Place instantiates a template
 * and sets it in position; tests that change the cannon's fields do so before the first step,
 * since its delays count from the first frame. Shots are seen as WeaponCharge components found in
 * the scene, and removal as the `cannon` reference turning false. With 64 frames to the second,
 * each delay becomes a frame count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "game/hazards/Cannon.h"
#include "game/hazards/WeaponCharge.h"
#include "tests/fixtures/SceneFixture.h"
#include "tests/fixtures/builders/HazardBuilders.h"

namespace {

using engine::Vec3;

// A cannon of a test template standing at (2, 0, 3) and facing +X, stepped at 1/64 s so every
// delay ends on a known frame.
class CannonTest : public arena::testing::SceneFixture {
 protected:
  CannonTest() {
    dt = 1.0f / 64;
    arena::builders::AddHazardTemplates(*content);
  }

  Cannon& Place(const char* path = arena::builders::kCannonTemplate) {
    engine::SceneObject& o = engine::Instantiate(*scene, *Assets().LoadTemplate(path));
    o.SetPositionAndRotation(Vec3(2, 0, 3), engine::EulerDegrees(Vec3(0, 90, 0)));
    cannon = o.GetComponent<Cannon>();
    return *cannon;
  }

  std::vector<WeaponCharge*> Charges() const { return scene->FindAll<WeaponCharge>(); }

  engine::Ref<Cannon> cannon;
};

TEST_F(CannonTest, FiresOneChargeFromItsMuzzleAlongItsFacing0_8SecondsAfterItsFirstFrame) {
  Place();
  Step();  // the cannon's first frame
  const int64_t first = scene->time.frameCount;
  int64_t firedAt = 0;
  // The frame limit makes a cannon that never fires fail the check below instead of hanging the
  // test.
  while (Charges().empty() && scene->time.frameCount < first + 200)
    Step();
  firedAt = scene->time.frameCount;
  // 0.8 × 64 = 51.2, so the 52nd frame is the first one late enough.
  EXPECT_EQ(firedAt - first, 52);  // the first frame by which 0.8 s have passed
  ASSERT_EQ(Charges().size(), 1u);
  WeaponCharge& charge = *Charges().front();
  EXPECT_EQ(charge.Owner().Parent(), nullptr);
  // The muzzle is 1 ahead of the cannon and 0.5 above it: facing +X from (2, 0, 3) gives (3, 0.5,
  // 3).
  EXPECT_NEAR(glm::length(charge.Owner().Position() - Vec3(3, 0.5f, 3)), 0, 1e-5f);
  EXPECT_NEAR(glm::length(charge.moveDirection - Vec3(1, 0, 0)), 0, 1e-6f);
  EXPECT_EQ(charge.moveSpeed, 5);
  EXPECT_TRUE(charge.moving);

  const Vec3 start = charge.Owner().Position();
  Step(4);
  // Four frames at speed 5 cover 4 × 5 / 64 = 0.3125 along +X.
  EXPECT_NEAR(glm::length(charge.Owner().Position() - (start + Vec3(4 * 5 * dt, 0, 0))), 0, 1e-5f);
  StepSeconds(1);
  EXPECT_EQ(Charges().size(), 1u);  // one shot only
}

struct RemovalCase {
  const char* name;
  const char* cannonTemplate;
  int removedAfterFrames;  // frames after the first one
};

class CannonRemoval : public CannonTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(CannonRemoval, GoesAfter1_5SecondsOrAfterItsRemovalClip) {
  Place(GetParam().cannonTemplate);
  Step();
  const int64_t first = scene->time.frameCount;
  while (cannon && scene->time.frameCount < first + 400)
    Step();
  EXPECT_FALSE(cannon);
  EXPECT_EQ(scene->time.frameCount - first, GetParam().removedAfterFrames);
  // Its charge was fired before and flies on.
  ASSERT_EQ(Charges().size(), 1u);
  EXPECT_TRUE(Charges().front()->Owner().ActiveInHierarchy());
}

// 1.5 s is 96 frames. With a clip the cannon stays for the clip's length on top of that.
INSTANTIATE_TEST_SUITE_P(
    Cases, CannonRemoval,
    ::testing::Values(RemovalCase{"WithoutClip", arena::builders::kCannonTemplate, 96},
                      RemovalCase{"WithClip", arena::builders::kClipCannonTemplate,
                                  96 + static_cast<int>(arena::builders::kRemovalClipLength * 64)}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShotCase {
  const char* name;
  bool autoShoot;
  float autoDestroyDelay;
  bool withCharge;
  int charges;
};

class CannonShots : public CannonTest, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(CannonShots, FireOnlyWhileTheCannonLivesAndHasACharge) {
  Cannon& c = Place();
  c.autoShoot = GetParam().autoShoot;
  c.autoDestroyDelay = GetParam().autoDestroyDelay;
  if (!GetParam().withCharge)
    c.chargePrefab = {};
  StepSeconds(1.5);
  EXPECT_EQ(static_cast<int>(Charges().size()), GetParam().charges);
}

// A cannon gone after 0.5 s never reaches its shot at 0.8 s, while 1.5 s leaves time for it.
INSTANTIATE_TEST_SUITE_P(Cases, CannonShots,
                         ::testing::Values(ShotCase{"Default", true, 1.5f, true, 1},
                                           ShotCase{"RemovedBeforeItsShot", true, 0.5f, true, 0},
                                           ShotCase{"NoAutomaticShot", false, 1.5f, true, 0},
                                           ShotCase{"NoChargeTemplate", true, 1.5f, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CannonTest, EveryShootCallFiresOneMoreCharge) {
  Cannon& c = Place();
  c.autoShoot = false;
  c.autoDestroy = false;
  Step();
  // Two pending shots run side by side: the second call does not replace or delay the first, so
  // the count is 1 after 0.25 s and 2 after 0.5 s.
  c.Shoot(0.25f);
  c.Shoot(0.5f);
  StepSeconds(0.25);
  EXPECT_EQ(Charges().size(), 1u);
  StepSeconds(0.25);
  EXPECT_EQ(Charges().size(), 2u);
  c.DestroyObject(0);
  Step();
  EXPECT_FALSE(cannon);
}

}  // namespace
