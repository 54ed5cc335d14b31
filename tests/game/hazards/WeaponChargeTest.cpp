/*
 * Pins down how a WeaponCharge flies, kills, announces its launch and is removed, using small
 * scenes built in code. Most tests build a flying charge, adjust its public fields before the
 * first step, then run the scene and compare positions, deaths or the charge's existence with
 * values worked out from speed and time. Contacts, flight and removal are driven by tables of
 * cases, where a row holds both the setup and the expected outcome. The launch event is static and
 * so shared between tests, which is why the fixture clears it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/ClipAnimation.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/character/Player.h"
#include "game/hazards/WeaponCharge.h"
#include "tests/fixtures/SceneFixture.h"
#include "tests/fixtures/builders/HazardBuilders.h"

namespace {

using engine::Vec3;

class WeaponChargeTest : public arena::testing::SceneFixture {
 protected:
  // At 64 frames a second the step is a power of two, so times and positions add up without
  // rounding and can be turned into whole frame counts.
  WeaponChargeTest() { dt = 1.0f / 64; }
  // A subscriber may capture a test's local variables by reference. Left in the static event, it
  // would be called by a later test after those variables are gone.
  ~WeaponChargeTest() override { WeaponCharge::OnLaunchBullet.Clear(); }
};

TEST_F(WeaponChargeTest, KillsEveryCharacterItTouchesAndFliesOn) {
  Player& first = arena::builders::BuildStandInCharacter(*scene, Vec3(2, 0, 0), "First");
  Player& second = arena::builders::BuildStandInCharacter(*scene, Vec3(4, 0, 0), "Second");
  Player& aside = arena::builders::BuildStandInCharacter(*scene, Vec3(3, 0, 2), "Aside");
  WeaponCharge& charge =
      arena::builders::BuildFlyingCharge(*scene, Vec3(0, 0.7f, 0), Vec3(1, 0, 0), 5);
  // Longer than the test runs, so the charge's own removal cannot interfere.
  charge.autoDestroyDelay = 5;
  // At speed 5 the charge is now at x = 2.5, past the first character at 2 and short of the second
  // at 4. The next half second takes it to 5, past both, while the third stands two units off the
  // line.
  StepSeconds(0.5);
  EXPECT_TRUE(first.isDead());
  EXPECT_FALSE(second.isDead());
  StepSeconds(0.5);
  EXPECT_TRUE(second.isDead());
  EXPECT_FALSE(aside.isDead());
  EXPECT_NEAR(charge.Owner().Position().x, 5, 1e-4f);
  EXPECT_TRUE(charge.moving);
}

// One contact between a charge and a character's collider, with its expected result.
struct ContactCase {
  const char* name;
  bool solidCharge;       // a solid sphere (collision contact) rather than a trigger
  const char* limbTag;    // tag of the collider's object
  bool limbIsGrandchild;  // the collider sits two levels below the character
  bool hasPlayer;
  bool killed;
};

class ChargeContacts : public WeaponChargeTest,
                       public ::testing::WithParamInterface<ContactCase> {};

TEST_P(ChargeContacts, KillTheCharacterOwningTheColliderUnlessItsTagIsExcluded) {
  const ContactCase& c = GetParam();
  engine::SceneObject& root = scene->CreateObject("Character");
  root.tag = "Player";
  root.SetPosition(Vec3(2, 0, 0));
  // Without a Player there is nobody to kill, and the case checks just that the charge flies on
  // undisturbed.
  Player* player = c.hasPlayer ? root.AddComponent<Player>() : nullptr;
  if (c.solidCharge) {
    auto* body = root.AddComponent<engine::Rigidbody>();
    // Without gravity the character stays in the charge's path instead of dropping out of it.
    body->SetUseGravity(false);
  }
  engine::SceneObject* limb = &scene->CreateObject("Hips", &root);
  if (c.limbIsGrandchild)
    limb = &scene->CreateObject("Arm", limb);
  limb->SetLocalPosition(Vec3(0, 0.9f, 0));
  // The tag goes on the collider's own object while the root stays "Player". A character that
  // survives therefore shows that the collider's tag decides, not the root's.
  limb->tag = c.limbTag;
  // The box reaches from the ground to a height of 1.8, so the charge at 0.7 passes through it
  // between x = 1.75 and 2.25.
  limb->AddComponent<engine::BoxCollider>()->SetSize(Vec3(0.5f, 1.8f, 0.3f));

  WeaponCharge& charge =
      arena::builders::BuildFlyingCharge(*scene, Vec3(0, 0.7f, 0), Vec3(1, 0, 0), 5);
  charge.Owner().GetComponent<engine::SphereCollider>()->SetTrigger(!c.solidCharge);
  // The charge flies 5 * 0.75 = 3.75 units, clear of the box, which is what the position check
  // below relies on.
  StepSeconds(0.75);
  if (player) {
    EXPECT_EQ(player->isDead(), c.killed);
  }
  EXPECT_TRUE(charge.moving);
  EXPECT_GT(charge.Owner().Position().x, 3.5f);  // unaffected by the contact
}

// "AI_trigger" is the excluded tag, tried with both trigger and solid charges. The row with
// "ai_trigger" must still kill, so a comparison that ignores case would fail there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChargeContacts,
    ::testing::Values(
        ContactCase{"TriggerBody", false, "Player", false, true, true},
        ContactCase{"TriggerLimb", false, "Untagged", true, true, true},
        ContactCase{"TriggerDetectionSphereTag", false, "AI_trigger", false, true, false},
        ContactCase{"TriggerTagsAreCaseSensitive", false, "ai_trigger", false, true, true},
        ContactCase{"TriggerNoCharacter", false, "Player", false, false, false},
        ContactCase{"SolidBody", true, "Player", false, true, true},
        ContactCase{"SolidLimb", true, "Untagged", true, true, true},
        ContactCase{"SolidDetectionSphereTag", true, "AI_trigger", true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WeaponChargeTest, AnEnemysDetectionSphereIsNoHit) {
  Player& enemy = arena::builders::BuildStandInCharacter(*scene, Vec3(3, 0, 1.2f));
  engine::SceneObject& sensor = scene->CreateObject("_aiTrigger", &enemy.Owner());
  sensor.tag = "AI_trigger";
  sensor.SetLocalPosition(Vec3(0, 0.9f, 0));
  auto* sphere = sensor.AddComponent<engine::SphereCollider>();
  sphere->SetTrigger(true);
  // The sphere's centre is about 1.22 from the charge's line (0.2 in height, 1.2 sideways), so a
  // radius of 1.5 makes sure they meet. As the sphere is a child of the enemy, only its tag keeps
  // the touch from counting as a hit.
  sphere->SetRadius(1.5f);
  arena::builders::BuildFlyingCharge(*scene, Vec3(0, 0.7f, 0), Vec3(1, 0, 0), 5);
  StepSeconds(1.5);  // crosses the sphere, never the body
  EXPECT_FALSE(enemy.isDead());
}

struct FlightCase {
  const char* name;
  bool moving;
  Vec3 direction;
  Vec3 after;  // position after 0.5 s
};

class ChargeFlight : public WeaponChargeTest, public ::testing::WithParamInterface<FlightCase> {};

TEST_P(ChargeFlight, MovesByDirectionTimesSpeedEachFrame) {
  WeaponCharge& charge =
      arena::builders::BuildFlyingCharge(*scene, Vec3(1, 1, 1), GetParam().direction, 5);
  charge.moving = GetParam().moving;
  // 32 frames are 0.5 s. The direction is not normalized: (0, 0, -2) at speed 5 moves z from 1 to
  // 1 - 2 * 5 * 0.5 = -4.
  Step(32);
  // Exact comparison works because a frame's move, such as 5/64, has an exact float value.
  EXPECT_EQ(charge.Owner().Position(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChargeFlight,
    ::testing::Values(FlightCase{"Flying", true, Vec3(1, 0, 0), Vec3(3.5f, 1, 1)},
                      FlightCase{"LongDirectionIsFaster", true, Vec3(0, 0, -2), Vec3(1, 1, -4)},
                      FlightCase{"NotMoving", false, Vec3(1, 0, 0), Vec3(1, 1, 1)}),
    [](const auto& info) { return std::string(info.param.name); });

// One way of removing a charge, with the frame on which it must be gone.
struct RemovalCase {
  const char* name;
  RemoveType removeType;
  bool withClip;
  int gone;  // frames after the first one; 0: never within 5 s
};

class ChargeRemoval : public WeaponChargeTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(ChargeRemoval, HappensAfterItsDelayOrItsClipWhereverTheChargeIs) {
  WeaponCharge& charge = arena::builders::BuildFlyingCharge(*scene, Vec3(0), Vec3(1, 0, 0), 3);
  engine::Ref<engine::SceneObject> object = &charge.Owner();
  charge.removeType = GetParam().removeType;
  if (GetParam().withClip) {
    auto clip = std::make_shared<engine::AnimationClip>();
    clip->name = "Fade";
    // Half a second is 32 frames, the extra time expected in the case with a clip.
    clip->length = 0.5f;
    charge.destroyAnimation = clip;
    object->AddComponent<engine::ClipAnimation>()->clips.push_back(clip);
  }
  Step();
  // Counting starts after the first frame has run, so the expected numbers leave that frame out.
  const int64_t first = scene->time.frameCount;
  // Covers both kinds of removal: a destroyed object empties the Ref, a disabled one is merely
  // inactive. The Ref has to be tested first, before it is used.
  const auto gone = [&] { return !object || !object->ActiveSelf(); };
  // Gives up after 320 frames, or 5 s, so a charge that is never removed ends the loop and is
  // reported as 0.
  while (!gone() && scene->time.frameCount < first + 5 * 64)
    Step();
  EXPECT_EQ(gone() ? scene->time.frameCount - first : 0, GetParam().gone);
}

// The delay is left as built, and 128 frames at 64 a second make it 2 s. With the clip, removal
// waits for its 32 frames as well, giving 160.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChargeRemoval,
    ::testing::Values(RemovalCase{"Destroyed", RemoveType::Destroy, false, 128},
                      RemovalCase{"Disabled", RemoveType::Disable, false, 128},
                      RemovalCase{"DestroyedAfterItsClip", RemoveType::Destroy, true, 128 + 32}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WeaponChargeTest, WithoutAutoDestroyItStaysUntilRemoved) {
  WeaponCharge& charge = arena::builders::BuildFlyingCharge(*scene, Vec3(0), Vec3(1, 0, 0), 1);
  charge.autoDestroy = false;
  engine::Ref<engine::SceneObject> object = &charge.Owner();
  StepSeconds(5);
  // The charge is used through a plain reference below, so the test must stop here if its object
  // is already gone.
  ASSERT_TRUE(object);
  // Removal on request still works with autoDestroy off, and the argument is a delay in seconds.
  charge.DestroyObject(0.5f);
  StepSeconds(0.5);
  EXPECT_FALSE(object);
}

TEST_F(WeaponChargeTest, LaunchesOnceOnItsFirstFrameEvenWhenReactivated) {
  std::vector<Vec3> launches;
  WeaponCharge::OnLaunchBullet.Subscribe(
      [&launches](WeaponCharge* c) { launches.push_back(c->Owner().Position()); });
  WeaponCharge& charge = arena::builders::BuildFlyingCharge(*scene, Vec3(0), Vec3(1, 0, 0), 4);
  // Disabling keeps the object in existence, so the same charge can be activated again below.
  charge.removeType = RemoveType::Disable;
  charge.autoDestroyDelay = 0.5f;
  // Building the charge announces nothing; the launch is raised by the first frame.
  EXPECT_TRUE(launches.empty());
  Step();
  EXPECT_EQ(launches, std::vector<Vec3>{Vec3(0)});  // raised before the first move
  StepSeconds(1);
  ASSERT_FALSE(charge.Owner().ActiveSelf());
  const Vec3 parked = charge.Owner().Position();

  charge.Owner().SetActive(true);
  // Twice the removal delay of 0.5 s, so a removal started anew would have disabled the charge by
  // the check below.
  StepSeconds(1);
  EXPECT_EQ(launches.size(), 1u);
  EXPECT_TRUE(charge.Owner().ActiveSelf());  // its removal is not started again
  // Flight does resume: one second at speed 4 adds 4 units to where the charge was parked.
  EXPECT_NEAR(charge.Owner().Position().x, parked.x + 4, 1e-4f);
}

TEST_F(WeaponChargeTest, PositionIsTheOffsetFromItsDirectParent) {
  engine::SceneObject& root = scene->CreateObject("Event");
  // The root's offset and turn, and the group's offset, make the charge's world position differ
  // from its local one. A result taken from the world or from the root would not match.
  root.SetPositionAndRotation(Vec3(10, 0, 10), engine::EulerDegrees(Vec3(0, 45, 0)));
  engine::SceneObject& group = scene->CreateObject("Group", &root);
  group.SetLocalPosition(Vec3(1, 0, 0));
  engine::SceneObject& object = scene->CreateObject("Charge", &group);
  object.SetLocalPosition(Vec3(0, 0.5f, 2));
  auto* charge = object.AddComponent<WeaponCharge>();
  EXPECT_EQ(charge->position(), Vec3(0, 0.5f, 2));
  // Adding a charge gives its object a body.
  EXPECT_NE(charge->rb(), nullptr);
  EXPECT_EQ(charge->rb(), object.GetComponent<engine::Rigidbody>());
}

}  // namespace
