/*
 * Drives an animator frame by frame over a small body and compares object poses with values worked
 * out from the clip keys. The fixture builds the objects and short helpers assemble layers and
 * states; a test then calls Play and steps the scene. Play on an enabled animator poses the
 * objects at once, and each later step moves the state on by 0.25 s. The tests also cover layers,
 * rest poses, disabling, objects that come and go, and update order.
 */
#include "engine/anim/Animator.h"

#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "tests/engine/anim/AnimTestClips.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using arena::testing::PositionClip;
using arena::testing::RaiseClip;
using engine::Animator;
using engine::AnimatorLayer;
using engine::AnimatorState;
using engine::Vec3;

// A body with an arm and a leg; the animator sits on the body. Frames last 0.25 s so every
// sample lands exactly on or between keys.
class AnimatorTest : public arena::testing::SceneFixture {
 protected:
  // Arm and Leg are direct children of Body, so a clip path is just the child's name.
  AnimatorTest() {
    dt = 0.25f;
    body = &scene->CreateObject("Body");
    arm = &scene->CreateObject("Arm", body);
    leg = &scene->CreateObject("Leg", body);
  }

  // The body owns the component, and the returned reference is for calling it. Layers are filled
  // in before the first step, which is when default states start.
  Animator& MakeAnimator(std::vector<AnimatorLayer> layers) {
    Animator* a = body->AddComponent<Animator>();
    a->layers = std::move(layers);
    return *a;
  }
  // With an empty defaultState the layer stays idle until Play names one of its states.
  static AnimatorLayer Layer(std::vector<AnimatorState> states, std::string defaultState = "") {
    AnimatorLayer l;
    l.states = std::move(states);
    l.defaultState = std::move(defaultState);
    return l;
  }
  static AnimatorState State(std::string name, std::shared_ptr<engine::AnimationClip> clip) {
    AnimatorState s;
    s.name = std::move(name);
    s.clip = std::move(clip);
    return s;
  }

  engine::SceneObject* body;
  engine::SceneObject* arm;
  engine::SceneObject* leg;
};

// One row: whether the clip loops, how many 0.25 s frames to run, and the arm height expected
// afterwards.
struct PoseCase {
  bool loop;
  int frames;
  float armY;
};

// The fixture is already a gtest Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class AnimatorPose : public AnimatorTest, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(AnimatorPose, SamplesTheClipAtTheStateTime) {
  const PoseCase& c = GetParam();
  Animator& a = MakeAnimator({Layer({State("Raise", RaiseClip("raise", "Arm", c.loop))})});
  a.Play("Raise");
  Step(c.frames);
  EXPECT_EQ(arm->LocalPosition(), Vec3(0, c.armY, 0));
  // State time keeps counting past the clip's end, looping or not: six frames of the one-second
  // loop read 1.5, though the pose is the one at 0.5 s. Frames of 0.25 s are exact in binary, so
  // equality is fair.
  EXPECT_EQ(a.StateTime(), c.frames * 0.25);
}

// The raise clip gives heights 0, 0.5, 1, 2 and 3 at 0, 0.25, 0.5, 0.75 and 1 s; the second half
// climbs twice as fast.
INSTANTIATE_TEST_SUITE_P(Frames, AnimatorPose,
                         ::testing::Values(PoseCase{false, 0, 0}, PoseCase{false, 1, 0.5f},
                                           PoseCase{false, 2, 1}, PoseCase{false, 3, 2},
                                           PoseCase{false, 4, 3},
                                           // A non-looping clip holds its last pose.
                                           PoseCase{false, 7, 3},
                                           // A looping clip starts over at its end.
                                           PoseCase{true, 3, 2}, PoseCase{true, 4, 0},
                                           PoseCase{true, 6, 1}));

TEST_F(AnimatorTest, PlayingTheCurrentStateAgainDoesNotRestartIt) {
  Animator& a = MakeAnimator(
      {Layer({State("Raise", RaiseClip("raise", "Arm")), State("Still", RaiseClip("s", "Leg"))})});
  a.Play("Raise");
  for (int i = 0; i < 3; ++i) {
    a.Play("Raise");  // asked again every frame, as a walking character does
    Step();
  }
  // Three frames reach 0.75 s, halfway from 1 to 3. A restart on each Play would have held the arm
  // at 0.5.
  EXPECT_EQ(arm->LocalPosition(), Vec3(0, 2, 0));
  EXPECT_EQ(a.StateTime(), 0.75);

  a.Play("Still");
  a.Play("Raise");  // a state that was left starts from its beginning again
  EXPECT_EQ(arm->LocalPosition(), Vec3(0, 0, 0));
  EXPECT_EQ(a.StateTime(), 0);
}

TEST_F(AnimatorTest, FinishedStateStillCountsAsPlayingAndIsNotRestarted) {
  Animator& a = MakeAnimator({Layer({State("Raise", RaiseClip("raise", "Arm"))})});
  a.Play("Raise");
  // Five frames make 1.25 s, past the end of the one-second clip.
  Step(5);
  EXPECT_TRUE(a.IsStateFinished());
  a.Play("Raise");
  Step();
  EXPECT_TRUE(a.IsPlaying("Raise"));
  EXPECT_EQ(arm->LocalPosition(), Vec3(0, 3, 0));
}

TEST_F(AnimatorTest, LaterLayerOverridesOnlyTheTracksItKeys) {
  auto walk = RaiseClip("walk", "Arm");
  // Borrows the leg track of a second raise clip, so that walk keys both limbs.
  walk->tracks.push_back(RaiseClip("walk", "Leg")->tracks.front());
  auto wave = PositionClip("wave", "Arm", {{0, {1, 0, 0}}, {1, {5, 0, 0}}});
  Animator& a = MakeAnimator({Layer({State("Walk", walk)}), Layer({State("Wave", wave)})});
  a.Play("Walk", 0);
  a.Play("Wave", 1);
  Step(2);
  // At 0.5 s wave has x halfway from 1 to 5. Walk's y of 1 is gone, so the later layer replaces
  // the position and does not add to it; the leg, which wave does not key, keeps walk's pose.
  EXPECT_EQ(arm->LocalPosition(), Vec3(3, 0, 0));
  EXPECT_EQ(leg->LocalPosition(), Vec3(0, 1, 0));
}

TEST_F(AnimatorTest, DisabledAnimatorNeitherWritesNorAdvances) {
  Animator& a = MakeAnimator({Layer({State("Raise", RaiseClip("raise", "Arm"))})});
  a.Play("Raise");
  Step();
  a.SetEnabled(false);
  arm->SetLocalPosition(Vec3(5, 5, 5));
  Step(2);
  EXPECT_EQ(arm->LocalPosition(), Vec3(5, 5, 5));
  a.SetEnabled(true);
  Step();
  // One frame before the pause and one after make 0.5 s, so y is 1. Had time run on while
  // disabled, it would be 3.
  EXPECT_EQ(arm->LocalPosition(), Vec3(0, 1, 0));
}

TEST_F(AnimatorTest, PlayWhileDisabledTakesEffectOnceEnabled) {
  Animator& a = MakeAnimator({Layer({State("Raise", RaiseClip("raise", "Arm"))})});
  a.SetEnabled(false);
  a.Play("Raise");
  arm->SetLocalPosition(Vec3(5, 5, 5));
  // The state is recorded at once, but the arm keeps its position until the animator is enabled
  // and steps.
  EXPECT_TRUE(a.IsPlaying("Raise"));
  EXPECT_EQ(arm->LocalPosition(), Vec3(5, 5, 5));
  a.SetEnabled(true);
  Step();
  // The first enabled frame already advances to 0.25 s, as it would after an ordinary Play.
  EXPECT_EQ(arm->LocalPosition(), Vec3(0, 0.5f, 0));
}

TEST_F(AnimatorTest, ChannelsTheNewStateDoesNotKeyReturnToRest) {
  // Set before any clip touches the arm, so this becomes its rest pose.
  arm->SetLocalPosition(Vec3(0, 0, 2));
  Animator& a = MakeAnimator({Layer(
      {State("Raise", RaiseClip("raise", "Arm")), State("Kick", RaiseClip("kick", "Leg"))})});
  a.Play("Raise");
  Step(2);
  EXPECT_EQ(arm->LocalPosition(), Vec3(0, 1, 0));
  a.Play("Kick");
  // Kick has no arm track, so Play itself puts the arm back, with no step in between.
  EXPECT_EQ(arm->LocalPosition(), Vec3(0, 0, 2));
}

TEST_F(AnimatorTest, DefaultStatesPlayFromTheFirstFrame) {
  Animator& a = MakeAnimator({Layer({State("Raise", RaiseClip("raise", "Arm"))}, "Raise")});
  Step();
  EXPECT_EQ(a.CurrentState(), "Raise");
  // A default state begins inside the first step at time 0, whereas a state played before the step
  // would already be at 0.25 s.
  EXPECT_EQ(arm->LocalPosition(), Vec3(0, 0, 0));
  Step();
  EXPECT_EQ(arm->LocalPosition(), Vec3(0, 0.5f, 0));
}

TEST_F(AnimatorTest, StatesAreFoundByNameAndLayer) {
  Animator& a = MakeAnimator({Layer({State("Run", RaiseClip("run", "Leg"))}),
                              Layer({State("Die", RaiseClip("die", "Arm"))})});
  EXPECT_TRUE(a.HasState("Die"));
  // Without a layer HasState searches them all; with one it looks in that layer alone.
  EXPECT_FALSE(a.HasState("Die", 0));
  EXPECT_FALSE(a.HasState("Fly"));
  EXPECT_EQ(a.LayerOf("Die"), 1);

  a.Play("Die", 0);  // layer 0 has no such state
  a.Play("Fly", Animator::kAnyLayer);
  // There is no layer 5. Like the two calls above, this is ignored and starts nothing in either
  // layer.
  a.Play("Run", 5);
  EXPECT_EQ(a.CurrentState(0), "");
  EXPECT_EQ(a.CurrentState(1), "");

  a.Play("Die", Animator::kAnyLayer);
  EXPECT_TRUE(a.IsPlaying("Die", 1));
  EXPECT_FALSE(a.IsPlaying("Die", 0));
}

TEST_F(AnimatorTest, RotationKeysAreEulerDegreesAndTurnFullCircles) {
  auto spin = std::make_shared<engine::AnimationClip>();
  spin->loop = true;
  engine::ClipTrack t;
  t.path = "Arm";
  // The angles are interpolated as plain numbers, so 0 to 360 makes a full turn. As orientations
  // the two keys are equal, and blending those would not move the arm.
  t.rotation =
      engine::VectorCurve({{0, {0, 0, 0}}, {1, {0, 360, 0}}}, engine::CurveInterpolation::Linear);
  spin->tracks.push_back(t);
  Animator& a = MakeAnimator({Layer({State("Spin", spin)})});
  a.Play("Spin");
  Step(1);  // 90 degrees about up: forward turns to +X
  EXPECT_NEAR(arm->Forward().x, 1, 1e-5f);
  Step(1);  // 180 degrees: forward turns to -Z
  EXPECT_NEAR(arm->Forward().z, -1, 1e-5f);
}

TEST_F(AnimatorTest, ATrackWhoseObjectIsMissingIsSkippedUntilTheObjectAppears) {
  auto reach = RaiseClip("reach", "Arm");
  // No Hand exists yet; the arm track of the same clip must play regardless.
  reach->tracks.push_back(RaiseClip("reach", "Hand")->tracks.front());
  Animator& a = MakeAnimator({Layer({State("Reach", reach)})});
  a.Play("Reach");
  Step(2);
  EXPECT_EQ(arm->LocalPosition(), Vec3(0, 1, 0));

  // Found the next time the clip reaches it, starting from the clip's pose at that time.
  engine::SceneObject& hand = scene->CreateObject("Hand", body);
  hand.SetLocalPosition(Vec3(7, 0, 0));
  Step();
  // At 0.75 s both tracks read 2, and the hand's own x of 7 is overwritten.
  EXPECT_EQ(hand.LocalPosition(), Vec3(0, 2, 0));
  EXPECT_EQ(arm->LocalPosition(), Vec3(0, 2, 0));
}

TEST_F(AnimatorTest, AReplacedObjectIsFoundAgainAndRestsAtItsOwnPose) {
  Animator& a = MakeAnimator({Layer(
      {State("Raise", RaiseClip("raise", "Arm")), State("Kick", RaiseClip("kick", "Leg"))})});
  a.Play("Raise");
  Step(2);
  // The arm pointer must not be used after this; the rest of the test works on newArm.
  scene->Destroy(*arm);
  // The clip runs on to 0.75 s, so the next step, with the new arm in place, lands on the last key
  // at 1 s.
  Step();
  engine::SceneObject& newArm = scene->CreateObject("Arm", body);
  newArm.SetLocalPosition(Vec3(0, 0, 4));
  Step();
  EXPECT_EQ(newArm.LocalPosition(), Vec3(0, 3, 0));
  a.Play("Kick");  // the new arm goes back to where it was when the clip first moved it
  EXPECT_EQ(newArm.LocalPosition(), Vec3(0, 0, 4));
}

TEST_F(AnimatorTest, StatesOfOneAnimatorShareEachObjectsRestPose) {
  arm->SetLocalPosition(Vec3(0, 0, 2));
  auto wave = PositionClip("wave", "Arm", {{0, {1, 0, 0}}, {1, {5, 0, 0}}});
  Animator& a = MakeAnimator({Layer({State("Raise", RaiseClip("raise", "Arm")), State("Wave", wave),
                                     State("Kick", RaiseClip("kick", "Leg"))})});
  a.Play("Raise");
  Step(2);
  a.Play("Wave");  // the arm's rest was taken by the first state that moved it
  Step(2);
  // Wave starts from its own beginning, so two frames give 0.5 s and x 3.
  EXPECT_EQ(arm->LocalPosition(), Vec3(3, 0, 0));
  a.Play("Kick");
  // Had Wave taken a fresh rest pose when it started, the arm would return to where Raise left it
  // instead of to z 2.
  EXPECT_EQ(arm->LocalPosition(), Vec3(0, 0, 2));
}

// Plays a state in its Update, so the start frame can fall before or after the animator's own
// update in the same frame.
class PlayOnFrame : public engine::Component {
 public:
  engine::Animator* animator = nullptr;
  int64_t frame = 0;

 protected:
  void Update() override {
    // Equality makes the call happen in a single frame, however long the scene runs.
    if (GetScene().time.frameCount == frame)
      animator->Play("Raise");
  }
};

class AnimatorStartFrame : public AnimatorTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AnimatorStartFrame, StateTimeCountsFramesAfterTheStartingOneInAnyUpdateOrder) {
  const bool playerFirst = GetParam();
  engine::SceneObject& other = scene->CreateObject("Player");
  // Adding the player before or after the animator is what changes their update order.
  PlayOnFrame* player = playerFirst ? other.AddComponent<PlayOnFrame>() : nullptr;
  Animator& a = MakeAnimator({Layer({State("Raise", RaiseClip("raise", "Arm"))})});
  if (!playerFirst)
    player = other.AddComponent<PlayOnFrame>();
  player->animator = &a;
  player->frame = 2;
  Step(2);
  // Play falls in the second step, which must show time 0 in both orders. An animator updating
  // after the player must not add that frame's 0.25 s.
  EXPECT_EQ(arm->LocalPosition(), Vec3(0, 0, 0));
  Step();
  EXPECT_EQ(arm->LocalPosition(), Vec3(0, 0.5f, 0));
}

INSTANTIATE_TEST_SUITE_P(UpdateOrder, AnimatorStartFrame, ::testing::Bool());

}  // namespace
