/*
 * Feeds touches to a PlayerInput frame by frame and checks the state and direction that its target
 * Player ends up with. The fixture puts a character on a floor and aims the component at it; the
 * Swipe and Lift suites run the same setup over a table of cases. The anchor and the character's
 * state outlive a frame, so each test is a sequence in which a Began touch sets the anchor and
 * later phases are measured from it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "game/character/PlayerInput.h"
#include "tests/fixtures/CharacterFixture.h"

namespace {

using engine::TouchPhase;
using engine::Vec2;
using engine::Vec3;
using State = Player::State;

class TouchSteering : public arena::testing::CharacterFixture {
 protected:
  void SetUp() override {
    Floor();
    player = &Spawn();
    input = scene->CreateObject("Touch Steering").AddComponent<PlayerInput>();
    input->target = player;
    Step();
  }
  // One frame with one finger in `phase` at `position`.
  void Finger(TouchPhase phase, Vec2 position) { Fingers({{0, phase, position}}); }
  // The touches live for exactly one step. Clearing them afterwards means a later plain Step()
  // runs with no finger on the screen instead of repeating the last phase.
  void Fingers(std::vector<engine::Touch> touches) {
    scene->input.SetTouches(std::move(touches));
    Step();
    scene->input.Clear();
  }
  // Compares by distance, since a direction normalised from pixel offsets carries rounding errors.
  void ExpectDirection(Vec3 expected) {
    EXPECT_NEAR(glm::length(player->newMoveDirection() - expected), 0, 1e-5f)
        << player->newMoveDirection().x << ", " << player->newMoveDirection().z;
  }

  Player* player = nullptr;
  PlayerInput* input = nullptr;
};

TEST_F(TouchSteering, ShortMovesAddUpUntilTheFingerIsFarEnoughFromTheAnchor) {
  Finger(TouchPhase::Began, Vec2(100, 100));
  // 9 px is too short to steer, and it must not move the anchor either: from (100, 109) the next
  // point is only about 6.6 px away and would be ignored as well.
  Finger(TouchPhase::Moved, Vec2(100, 109));
  EXPECT_EQ(player->state(), State::Wait);
  // 11 px from the anchor: the unit direction from the anchor to the finger.
  Finger(TouchPhase::Moved, Vec2(100 + 11 * 0.6f, 100 + 11 * 0.8f));
  EXPECT_EQ(player->state(), State::Moving);
  ExpectDirection(Vec3(0.6f, 0, 0.8f));
  // That point is the new anchor: 9 px further sends nothing, though 18 px from the old one.
  Finger(TouchPhase::Moved, Vec2(100 + 11 * 0.6f + 9, 100 + 11 * 0.8f));
  // Measured from the old anchor, the direction would have turned to about (0.87, 0, 0.49).
  ExpectDirection(Vec3(0.6f, 0, 0.8f));
}

struct SwipeCase {
  const char* name;
  Vec2 to;
  // Screen x becomes world x and screen y becomes world z. DownLeft moves by (-30, -40), which is
  // 50 px long, so it walks along (-0.6, 0, -0.8).
  Vec3 walks;
};

class Swipe : public TouchSteering, public ::testing::WithParamInterface<SwipeCase> {};

TEST_P(Swipe, MapsTheScreenOntoTheGround) {
  Finger(TouchPhase::Began, Vec2(500, 500));
  Finger(TouchPhase::Moved, GetParam().to);
  ExpectDirection(GetParam().walks);
  // A finger held still keeps the character walking.
  Finger(TouchPhase::Stationary, GetParam().to);
  // These frames have no touch at all, so the walk has to last without further input.
  Step(5);
  EXPECT_EQ(player->state(), State::Moving);
  ExpectDirection(GetParam().walks);
}

INSTANTIATE_TEST_SUITE_P(Cases, Swipe,
                         ::testing::Values(SwipeCase{"Up", Vec2(500, 560), Vec3(0, 0, 1)},
                                           SwipeCase{"Right", Vec2(560, 500), Vec3(1, 0, 0)},
                                           SwipeCase{"DownLeft", Vec2(470, 460),
                                                     Vec3(-0.6f, 0, -0.8f)}),
                         [](const auto& info) { return std::string(info.param.name); });

class Lift : public TouchSteering, public ::testing::WithParamInterface<TouchPhase> {};

TEST_P(Lift, StopsAWalkingCharacterButNotAKnockedOverOne) {
  Finger(TouchPhase::Began, Vec2(500, 500));
  Finger(TouchPhase::Moved, Vec2(500, 600));
  Finger(GetParam(), Vec2(500, 600));
  EXPECT_EQ(player->state(), State::Wait);
  EXPECT_EQ(player->animator()->CurrentState(0), "Wait");

  Finger(TouchPhase::Began, Vec2(500, 500));
  // The hit lands between touch and move, so neither the move nor the lift may change the state.
  player->Hit(Vec3(0));
  Finger(TouchPhase::Moved, Vec2(500, 600));
  Finger(GetParam(), Vec2(500, 600));
  EXPECT_EQ(player->state(), State::Hitted);
}

INSTANTIATE_TEST_SUITE_P(Cases, Lift, ::testing::Values(TouchPhase::Ended, TouchPhase::Canceled),
                         [](const auto& info) {
                           return std::string(info.param == TouchPhase::Ended ? "Ended"
                                                                              : "Cancelled");
                         });

TEST_F(TouchSteering, TwoFingersSteerNothingNotEvenWhenTheyLift) {
  Finger(TouchPhase::Began, Vec2(500, 500));
  Finger(TouchPhase::Moved, Vec2(500, 600));
  // Finger 0 jumps 200 px to the right of its anchor, which alone would turn the walk to (1, 0,
  // 0).
  Fingers({{0, TouchPhase::Moved, Vec2(700, 600)}, {1, TouchPhase::Began, Vec2(10, 10)}});
  ExpectDirection(Vec3(0, 0, 1));
  Fingers({{0, TouchPhase::Ended, Vec2(700, 600)}, {1, TouchPhase::Ended, Vec2(10, 10)}});
  EXPECT_EQ(player->state(), State::Moving);
}

TEST_F(TouchSteering, WithoutATargetNothingHappensAndTheAnchorStays) {
  Finger(TouchPhase::Began, Vec2(100, 100));
  input->target = nullptr;
  // Had this touch moved the anchor to (300, 300), the last move would point down and left. From
  // (100, 100) it is 15 px straight up.
  Finger(TouchPhase::Began, Vec2(300, 300));
  input->OnPointerMove(Vec2(1, 0));
  input->OnPointerUp();
  input->target = player;
  Finger(TouchPhase::Moved, Vec2(100, 115));
  ExpectDirection(Vec3(0, 0, 1));
}

TEST_F(TouchSteering, SwitchedOffItLeavesAWalkingCharacterWalking) {
  Finger(TouchPhase::Began, Vec2(500, 500));
  Finger(TouchPhase::Moved, Vec2(600, 500));
  input->SetEnabled(false);
  // The disabled component doesn't handle the lift, so no stop reaches the character.
  Finger(TouchPhase::Ended, Vec2(600, 500));
  EXPECT_EQ(player->state(), State::Moving);
}

}  // namespace
