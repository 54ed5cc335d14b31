/*
 * Steps the scene frame by frame and checks how a Player's state, smoothed direction, body and
 * animator answer to Move, Stop, Hit, StandUp and Kill. A requested direction is kept apart from
 * the smoothed one that follows it, and the smoothed one moves and turns the body while it is on
 * the ground. Tests of walking compare the body with the same sums done by hand, while tests of
 * turning upright switch gravity off so that nothing else moves the body.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/physics/Rigidbody.h"
#include "game/character/Player.h"
#include "tests/fixtures/CharacterFixture.h"

namespace {

using engine::Quat;
using engine::Vec3;
using State = Player::State;

class PlayerMovement : public arena::testing::CharacterFixture {};

// Puts a fresh character into the state a case starts from.
struct StateCase {
  const char* name;
  State from;
  // Runs on a character that is waiting, and has to leave it in `from`.
  std::function<void(Player&)> reach;
  bool acceptsMove;
};

class MoveAndStop : public PlayerMovement, public ::testing::WithParamInterface<StateCase> {};

TEST_P(MoveAndStop, FollowTheStateRules) {
  Floor();
  Player& p = Spawn();
  // Leaves the character waiting with (0, 0, 1) as its last request. A refused Move can then be
  // told from an accepted one, because the old request is still there.
  p.Move(Vec3(0, 0, 1));
  p.Stop();
  GetParam().reach(p);
  ASSERT_EQ(p.state(), GetParam().from);

  p.Move(Vec3(2, 0, 0));
  if (GetParam().acceptsMove) {
    EXPECT_EQ(p.state(), State::Moving);
    EXPECT_EQ(p.newMoveDirection(), Vec3(2, 0, 0));  // not normalised
  } else {
    EXPECT_EQ(p.state(), GetParam().from);
    EXPECT_EQ(p.newMoveDirection(), Vec3(0, 0, 1));
  }

  // Stop acts only on a moving character and then plays "Wait" once.
  p.PlayWinAnimation();
  const bool moving = p.state() == State::Moving;
  const State before = p.state();
  p.Stop();
  EXPECT_EQ(p.state(), moving ? State::Wait : before);
  EXPECT_EQ(p.animator()->CurrentState(0), moving ? "Wait" : "Win");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveAndStop,
    ::testing::Values(StateCase{"Wait", State::Wait, [](Player&) {}, true},
                      StateCase{"Moving", State::Moving, [](Player& p) { p.Move(Vec3(0, 0, 1)); },
                                true},
                      StateCase{"Hitted", State::Hitted, [](Player& p) { p.Hit(Vec3(0)); }, false},
                      StateCase{"StandUp", State::StandUp,
                                [](Player& p) {
                                  p.Hit(Vec3(0));
                                  p.StandUp();
                                },
                                false},
                      StateCase{"Dead", State::Dead, [](Player& p) { p.Kill(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerMovement, WalkingPlacesTheBodyAtSpeedAlongTheSmoothedDirection) {
  Floor();
  Player& p = Spawn();
  Step();
  const Vec3 start = p.Owner().Position();
  p.Move(Vec3(1, 0, 0));
  // The smoothed direction grows by the factor rotateSmoothSpeed * dt each frame, and the body
  // moves by it times moveSpeed * dt.
  Vec3 direction(0);
  Vec3 expected = start;
  for (int frame = 0; frame < 30; ++frame) {
    // The direction is smoothed before the body moves, so the first frame already covers a little
    // ground. With f = rotateSmoothSpeed * dt below 1, x is f after one frame and 1 - (1 - f)^n
    // after n frames; swapping these two lines would leave the expected position one frame behind.
    direction = engine::Lerp(direction, Vec3(1, 0, 0), p.rotateSmoothSpeed * dt);
    expected += direction * p.moveSpeed * dt;
    Step();
  }
  EXPECT_NEAR(p.moveDirection().x, direction.x, 1e-6f);
  EXPECT_NEAR(p.Owner().Position().x, expected.x, 1e-4f);
  EXPECT_NEAR(p.Owner().Position().z, start.z, 1e-4f);
  EXPECT_NEAR(p.Owner().Position().y, 0.58f, 0.01f);  // gravity and the floor hold it up
  // The smoothed direction is still shorter than 1, but the facing follows only where it points,
  // not its length.
  EXPECT_NEAR(glm::length(p.Owner().Forward() - Vec3(1, 0, 0)), 0, 1e-5f);
  EXPECT_EQ(p.animator()->CurrentState(0), "Run");
}

TEST_F(PlayerMovement, AnOppositeRequestShrinksTheDirectionThroughZeroAndTheSpeedDips) {
  Floor();
  Player& p = Spawn();
  p.rotateSmoothSpeed = 1000;  // the direction jumps to the request in one frame
  p.Move(Vec3(0, 0, 1));
  Step(5);
  p.rotateSmoothSpeed = 3;
  // Both directions lie on one line, so blending runs z from 1 through 0 to -1 instead of swinging
  // round in an arc.
  p.Move(Vec3(0, 0, -1));
  float slowest = 1;
  for (int frame = 0; frame < 120; ++frame) {
    const float before = p.Owner().Position().z;
    Step();
    // The distance covered in a frame divided by a full-speed step gives the length of the
    // smoothed direction: 1 is full walking speed and 0 is standing still.
    slowest = std::min(slowest, std::abs(p.Owner().Position().z - before) / (p.moveSpeed * dt));
  }
  EXPECT_NEAR(p.moveDirection().z, -1, 0.01f);
  EXPECT_LT(slowest, 0.05f);
  EXPECT_NEAR(glm::length(p.Owner().Forward() - Vec3(0, 0, -1)), 0, 1e-3f);
}

TEST_F(PlayerMovement, AZeroDirectionKeepsTheFacingAndTheBodyInPlace) {
  Floor();
  Player& p = Spawn();
  p.rotateSmoothSpeed = 1000;
  p.Move(Vec3(1, 0, 0));
  Step(3);
  const Vec3 there = p.Owner().Position();
  // A zero vector has no heading to turn to, so the character has to keep the one it had. At this
  // smoothing speed the direction reaches exactly zero in one frame, which is why the comparison
  // below can be exact.
  p.Move(Vec3(0));
  Step(3);
  EXPECT_EQ(p.moveDirection(), Vec3(0));
  EXPECT_NEAR(glm::length(p.Owner().Forward() - Vec3(1, 0, 0)), 0, 1e-5f);
  EXPECT_NEAR(p.Owner().Position().x, there.x, 1e-4f);
}

TEST_F(PlayerMovement, InTheAirTheBodyIsLeftToPhysicsWhileRunPlays) {
  Floor();
  Player& p = Spawn(Vec3(0, 3, 0));
  p.Move(Vec3(0, 0, 1));
  Step(10);
  // Falling straight down, not walked, facing unchanged.
  EXPECT_EQ(p.Owner().Position().z, 0);
  EXPECT_LT(p.Owner().Position().y, 3 - 0.05f);
  EXPECT_LT(p.rb()->Velocity().y, -1);
  // The smoothed direction doesn't build up in the air, so the walk starts from zero on landing.
  EXPECT_EQ(p.moveDirection(), Vec3(0));
  EXPECT_EQ(p.animator()->CurrentState(0), "Run");
  StepSeconds(1.5);
  // Landed: walking again.
  EXPECT_GT(p.Owner().Position().z, 0.5f);
  EXPECT_NEAR(p.Owner().Position().y, 0.58f, 0.01f);
}

TEST_F(PlayerMovement, WaitingTurnsATiltedCharacterUprightKeepingItsHeading) {
  Player& p = Spawn();
  // Without gravity or a floor, only the character's own straightening turns the body.
  p.rb()->SetUseGravity(false);
  const Quat tilted = engine::EulerDegrees(Vec3(20, 90, 0));
  p.Owner().SetRotation(tilted);
  Step();
  // The target drops the pitch of 20 degrees and keeps the heading of 90. A heading of 90 turns
  // forward from +z to +x, hence the (1, 0, 0) at the end.
  const Quat upright = engine::AngleAxis(90, engine::kUp);
  const Quat expected = engine::Nlerp(tilted, upright, p.stabilizationAnglePower * dt);
  EXPECT_NEAR(engine::AngleDegrees(p.Owner().Up(), expected * engine::kUp), 0, 1e-3f);
  StepSeconds(3);
  EXPECT_LT(engine::AngleDegrees(p.Owner().Up(), engine::kUp), 0.1f);
  EXPECT_NEAR(glm::length(p.Owner().Forward() - Vec3(1, 0, 0)), 0, 1e-3f);
}

TEST_F(PlayerMovement, WaitingLeavesAnUprightCharacterAsItFaces) {
  Player& p = Spawn();
  p.rb()->SetUseGravity(false);
  // A heading without any tilt is already upright, so 30 frames of straightening must neither turn
  // it nor let it drift towards a world axis.
  const Quat heading = engine::AngleAxis(37, engine::kUp);
  p.Owner().SetRotation(heading);
  Step(30);
  EXPECT_NEAR(engine::AngleDegrees(p.Owner().Forward(), heading * engine::kForward), 0, 1e-3f);
  EXPECT_NEAR(engine::AngleDegrees(p.Owner().Up(), engine::kUp), 0, 1e-3f);
}

struct GroundCase {
  const char* name;
  float below;  // distance from the root down to the floor's top
  const char* tag;
  bool grounded;
};

class GroundRay : public PlayerMovement, public ::testing::WithParamInterface<GroundCase> {};

TEST_P(GroundRay, CountsOnlyGroundWithinHeightPlusAFifth) {
  // No frame is stepped, so the character hasn't fallen and the gap is exactly `below`: for 0.7
  // the floor's top is at 4.3 under a root at 5.
  Player& p = Spawn(Vec3(0, 5, 0));
  engine::SceneObject& floor = Floor(5 - GetParam().below);
  floor.tag = GetParam().tag;
  EXPECT_EQ(p.isGrounded(), GetParam().grounded);
}

// 0.7 and 0.8 lie on either side of the ray's reach. The last floor is well within it at 0.5, so
// only its tag can rule it out.
INSTANTIATE_TEST_SUITE_P(Cases, GroundRay,
                         ::testing::Values(GroundCase{"GroundAtSevenTenths", 0.7f, "Ground", true},
                                           GroundCase{"GroundAtEightTenths", 0.8f, "Ground", false},
                                           GroundCase{"UntaggedFloorUnderfoot", 0.5f, "Untagged",
                                                      false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
