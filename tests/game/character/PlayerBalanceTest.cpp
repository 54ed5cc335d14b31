/*
 * Follows a character through losing and regaining its balance: Hit turns it into a ragdoll, a
 * timer that runs on the ground or a call to StandUp starts the rise, and a return of balance
 * during the rise puts it back to Wait. The tests set the root's tilt, the ground and the frame
 * duration directly, then step the scene, because balance and the timer are updated by frames. The
 * parameterised groups cover refused hits, the stand-up forces and the tilt limit. Both conditions
 * matter for the return to Wait: balance must first have been lost, and the state must be StandUp.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/character/Player.h"
#include "tests/fixtures/CharacterFixture.h"

namespace {

using engine::Vec3;
using State = Player::State;
namespace RC = engine::RigidbodyConstraints;

class PlayerBalance : public arena::testing::CharacterFixture {
 protected:
  // Tilts the root by `degrees` about world X, keeping its place.
  static void Tilt(Player& p, float degrees) {
    // Replaces the whole rotation, so successive tilts do not add up and any turn about another
    // axis is lost.
    p.Owner().SetRotation(engine::AngleAxis(degrees, engine::kRight));
  }
};

TEST_F(PlayerBalance, AHitKnocksTheCharacterOverIntoItsRagdoll) {
  Game& game = AddMatchController();
  Floor();
  Player& p = Spawn();
  Step();
  // Starts a move so that the later check for "Wait" proves the hit stopped it.
  p.Move(Vec3(0, 0, 1));
  Step();
  p.Hit(Vec3(3, 0, 0));

  EXPECT_EQ(CountLog("Hit"), 1);
  EXPECT_EQ(game.stats.hits, 1);
  EXPECT_EQ(p.state(), State::Hitted);
  EXPECT_EQ(p.animator()->CurrentState(0), "Wait");  // stopped first
  EXPECT_FALSE(p.animator()->Enabled());
  EXPECT_TRUE(RagdollShown(p));
  EXPECT_TRUE(p.Skin()->GetCollider()->IsTrigger());
  EXPECT_EQ(p.rb()->Constraints(), RC::None);
  // The impulse on a body of mass 1 at rest.
  EXPECT_NEAR(glm::length(p.rb()->Velocity() - Vec3(3, 0, 0)), 0, 1e-5f);
  EXPECT_EQ(p.rb()->AngularVelocity(), Vec3(0));
  // The ragdoll hangs from the root body.
  EXPECT_EQ(Part(p, "Ragdoll/Pelvis").GetComponent<engine::CharacterJoint>()->ConnectedBody(),
            p.rb());
  StepSeconds(1);
  EXPECT_TRUE(p.isLostBalance());
  EXPECT_LT(p.Owner().Position().y, 0.3f);
}

struct RefusedHitCase {
  const char* name;
  State state;
  // Brings a fresh character into the state; a plain function pointer, so the lambdas in the table
  // cannot capture anything.
  void (*reach)(Player&);
};

class RefusedHit : public PlayerBalance, public ::testing::WithParamInterface<RefusedHitCase> {};

TEST_P(RefusedHit, IsDroppedWithoutALogLine) {
  Floor();
  Player& p = Spawn();
  GetParam().reach(p);
  ASSERT_EQ(p.state(), GetParam().state);
  // Reaching Hitted or StandUp logs a hit of its own, which must not be counted below.
  log.Clear();
  const Vec3 velocity = p.rb()->Velocity();
  // A non-zero impulse, so that a hit wrongly let through would change the velocity as well as the
  // log.
  p.Hit(Vec3(0, 0, 5));
  EXPECT_EQ(p.state(), GetParam().state);
  EXPECT_EQ(CountLog("Hit"), 0);
  EXPECT_EQ(p.rb()->Velocity(), velocity);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedHit,
    ::testing::Values(RefusedHitCase{"Hitted", State::Hitted, [](Player& p) { p.Hit(Vec3(0)); }},
                      RefusedHitCase{"StandUp", State::StandUp,
                                     [](Player& p) {
                                       p.Hit(Vec3(0));
                                       p.StandUp();
                                     }},
                      RefusedHitCase{"Dead", State::Dead, [](Player& p) { p.Kill(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The hit timer at a frame duration of 1/32 s with hitTime 0.25: eight grounded frames, the
// frame of the hit included. The character lies on an untagged floor; "Ground" is a trigger
// switched on and off.
class HitTimer : public PlayerBalance {
 protected:
  void SetUp() override {
    // 1/32 and 0.25 are exact in binary, so eight frames add up to the hit time without rounding
    // and the frame counts in these tests are sharp.
    dt = 1.0f / 32;
    Floor().tag = "Untagged";
    // A second floor besides the untagged one: switching it off takes away the ground but not what
    // the body lies on.
    ground = &Floor();
    ground->GetComponent<engine::Collider>()->SetTrigger(true);
    player = &Spawn();
    player->hitTime = 0.25f;
    Step();
  }
  engine::SceneObject* ground = nullptr;
  Player* player = nullptr;
};

TEST_F(HitTimer, CountsOnlyFramesOnTheGround) {
  player->Hit(Vec3(0));
  Step(2);  // three grounded frames
  ground->SetActive(false);
  Step(5);  // in the air: not counted
  EXPECT_EQ(player->state(), State::Hitted);
  ground->SetActive(true);
  Step(5);  // eight: the time is used up
  EXPECT_EQ(player->state(), State::Hitted);
  Step();  // the next test of the timer sees it
  EXPECT_EQ(player->state(), State::StandUp);
}

TEST_F(HitTimer, NeverRunsOutWithoutGround) {
  ground->SetActive(false);
  player->Hit(Vec3(0));
  // 64 frames are two seconds, eight times the hit time.
  Step(64);
  EXPECT_EQ(player->state(), State::Hitted);
}

TEST_F(HitTimer, GivesWayToADeath) {
  player->Hit(Vec3(0));
  Step(3);
  player->Kill();
  // With the frame of the hit and the three after it, ten more make fourteen grounded frames, well
  // past the eight that would have started a stand-up had the character lived.
  Step(10);
  EXPECT_EQ(player->state(), State::Dead);
  // The ragdoll stays shown, floating on without gravity.
  EXPECT_TRUE(RagdollShown(*player));
  EXPECT_FALSE(Body(*player, "Ragdoll/Pelvis/Chest").UseGravity());
}

TEST_F(HitTimer, StandUpEndsTheHitAtOnce) {
  player->Hit(Vec3(0));
  Step();
  player->StandUp();
  EXPECT_EQ(player->state(), State::StandUp);
  player->StandUp();
  EXPECT_EQ(player->state(), State::StandUp);
  // Half a second, twice the hit time, so a timer still running from the hit would have expired by
  // now.
  Step(16);
  EXPECT_EQ(player->state(), State::StandUp);
}

// Stand-up forces on a free weight of mass 2 listed by a skin with factor 2: power 600 and a
// curve from 1 at reading 0 to 3 at reading 1.
struct ForceCase {
  const char* name;
  Vec3 up;        // the weight's up direction
  // In the table a lean along X reads 0, one along Z reads 1 and one midway between them reads
  // 0.5. Upright has no direction of lean and reads 0.
  float reading;  // the balance reading it gives
  float frameRate;
  bool grounded;
};

class StandUpForce : public PlayerBalance, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(StandUpForce, LiftsEachListedBodyByCurveTimesPowerTimesFrameDuration) {
  const ForceCase& c = GetParam();
  dt = 1 / c.frameRate;
  AddContent("templates/test/skin_weight.json", R"({
    "components": [
      { "type": "PlayerSkin", "obj": "Body", "ragdoll": "Ragdoll", "standUpPowerFactor": 2,
        "standUpRbList": [{ "rb": "Weight", "standUpPower": 600, "standUpPowerCurve": [[0, 1], [1, 3]] }] },
      { "type": "CapsuleCollider", "radius": 0.25, "height": 1.2, "center": [0, 0.02, 0] }
    ],
    "children": [
      { "name": "Body" },
      { "name": "Ragdoll", "active": false },
      { "name": "Weight", "position": [0, 3, 0],
        "components": [{ "type": "Rigidbody", "mass": 2, "useGravity": false },
                       { "type": "SphereCollider", "radius": 0.1 }] }
    ]
  })");
  // The ungrounded case gets its floor five units down, out of the character's reach.
  Floor(c.grounded ? 0 : -5);
  Player& p = Spawn();
  p.RespawnSkin(SkinTemplate("templates/test/skin_weight.json"));
  Step();
  // The forces belong to the StandUp state, which is entered from a hit.
  p.Hit(Vec3(0));
  p.StandUp();
  engine::Rigidbody& weight = Body(p, "Weight");
  // The cross product gives the axis that turns world up into the wanted up. For "Upright" it is
  // zero and names no axis, so the rotation is skipped.
  const Vec3 axis = glm::cross(engine::kUp, c.up);
  if (glm::length(axis) > 0)
    weight.SetRotation(engine::AngleAxis(engine::AngleDegrees(engine::kUp, c.up), axis));
  Step();
  // The curve gives 1 + 2 * reading. At reading 0 and 60 frames a second the force is 1 * 600 * 2
  // / 60 = 20, which moves mass 2 at 20 / 2 / 60 = 0.167 after one step; at reading 1 both are
  // three times as large. At 30 frames the force doubles to 40 but still acts for a single physics
  // step, hence twice the speed.
  const float force = c.grounded ? (1 + 2 * c.reading) * 600 * 2 * dt : 0;
  // A force lasts one physics step of 1/60 s.
  EXPECT_NEAR(weight.Velocity().y, force / 2 / 60, 1e-4f);
  if (c.grounded) {
    EXPECT_NEAR(p.balanceVaue(), c.reading, 1e-5f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandUpForce,
    ::testing::Values(ForceCase{"LeaningAlongX", Vec3(1, 1, 0), 0, 60, true},
                      ForceCase{"Upright", Vec3(0, 1, 0), 0, 60, true},
                      ForceCase{"LeaningAlongZ", Vec3(0, 1, -1), 1, 60, true},
                      ForceCase{"LeaningDiagonally", Vec3(1, 1, 1), 0.5f, 60, true},
                      ForceCase{"AtThirtyFramesTwiceAsHard", Vec3(1, 1, 0), 0, 30, true},
                      ForceCase{"NotOnTheGround", Vec3(1, 1, 0), 0, 60, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ThresholdCase {
  const char* name;
  float minBalanceFactor;
  // Equals 90 * (1 - minBalanceFactor), so a factor of 0.7 allows 27 degrees.
  float limitDegrees;
};

class BalanceThreshold : public PlayerBalance,
                         public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(BalanceThreshold, TiltBeyondTheLimitLosesBalance) {
  // High up, with no floor and no gravity, nothing but the test changes the tilt.
  Player& p = Spawn(Vec3(0, 5, 0));
  p.rb()->SetUseGravity(false);
  p.minBalanceFactor = GetParam().minBalanceFactor;
  Tilt(p, GetParam().limitDegrees - 0.5f);
  Step();
  EXPECT_FALSE(p.isLostBalance());
  // Balance falls evenly from 1 upright to 0 at 90 degrees. For the 0.7 case, 26.5 degrees reads
  // 0.706 and keeps balance, while 27.5 reads 0.694 and loses it.
  EXPECT_NEAR(p.balanceVaue(), 1 - (GetParam().limitDegrees - 0.5f) / 90, 1e-4f);
  Tilt(p, GetParam().limitDegrees + 0.5f);
  Step();
  EXPECT_TRUE(p.isLostBalance());
  EXPECT_EQ(p.state(), State::Wait);  // losing balance does nothing by itself
}

INSTANTIATE_TEST_SUITE_P(Cases, BalanceThreshold,
                         ::testing::Values(ThresholdCase{"Lowest", 0.25f, 67.5f},
                                           ThresholdCase{"Default", 0.7f, 27},
                                           ThresholdCase{"Highest", 0.9f, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerBalance, TheEditorKeepsTheThresholdInItsRange) {
  Player& p = Spawn();
  p.minBalanceFactor = 0.1f;
  p.OnValidate();
  EXPECT_EQ(p.minBalanceFactor, 0.25f);
  p.minBalanceFactor = 0.95f;
  p.OnValidate();
  EXPECT_EQ(p.minBalanceFactor, 0.9f);
}

TEST_F(PlayerBalance, BalanceRegainedWhileStandingUpReturnsToWaitAtHeight) {
  Floor();
  Player& p = Spawn();
  Step();
  p.Hit(Vec3(0));
  p.StandUp();
  // 60 degrees reads 1 - 60 / 90 = 0.33, under a limit of 0.7, and the later 10 degrees reads
  // 0.89, over it. The step between them is needed, since the loss has to be noticed before
  // balance can return.
  Tilt(p, 60);
  Step();
  ASSERT_TRUE(p.isLostBalance());
  // A place away from the spawn point and below standing height shows that x and z are kept while
  // y is reset.
  p.Owner().SetPosition(Vec3(1, 0.2f, 2));
  Tilt(p, 10);
  Step();
  EXPECT_FALSE(p.isLostBalance());
  EXPECT_EQ(p.state(), State::Wait);
  EXPECT_FALSE(RagdollShown(p));
  EXPECT_TRUE(p.animator()->Enabled());
  EXPECT_FALSE(p.Skin()->GetCollider()->IsTrigger());
  EXPECT_EQ(p.rb()->Constraints(), RC::FreezeRotationX | RC::FreezeRotationZ);
  // Back at height, where it lay; one physics step of gravity since.
  EXPECT_NEAR(p.Owner().Position().x, 1, 1e-4f);
  EXPECT_NEAR(p.Owner().Position().z, 2, 1e-4f);
  EXPECT_NEAR(p.Owner().Position().y, p.height, 0.01f);
  EXPECT_LT(glm::length(p.rb()->Velocity()), 0.2f);
}

TEST_F(PlayerBalance, BalanceRegainedWhileStillHittedChangesNothingElse) {
  Floor();
  Player& p = Spawn();
  Step();
  p.Hit(Vec3(0));
  // The same loss and return as in the test before, but without StandUp, so the state must hold.
  Tilt(p, 60);
  Step();
  Tilt(p, 0);
  Step();
  EXPECT_FALSE(p.isLostBalance());
  EXPECT_EQ(p.state(), State::Hitted);
  EXPECT_TRUE(RagdollShown(p));
}

TEST_F(PlayerBalance, AWeakHitNeverTiltingTheRootLeavesTheCharacterStandingUpForGood) {
  Floor();
  Player& p = Spawn();
  p.rb()->SetConstraints(RC::FreezeRotation);
  Step();
  p.Hit(Vec3(0));
  // Held upright: balance is never lost, so it never returns either.
  p.rb()->SetConstraints(RC::FreezeRotation);
  StepSeconds(p.hitTime + 1);
  EXPECT_FALSE(p.isLostBalance());
  EXPECT_EQ(p.state(), State::StandUp);
  p.Move(Vec3(1, 0, 0));
  // Neither a move nor a hit gets the character out of StandUp, and the refused hit leaves the log
  // at one line.
  p.Hit(Vec3(1, 0, 0));
  EXPECT_EQ(p.state(), State::StandUp);
  EXPECT_EQ(CountLog("Hit"), 1);
}

}  // namespace
