/*
 * Checks how a clip component poses a child object as clips start, restart, switch, stop and run
 * out. The fixture gives a cannon two clips that move the barrel under it, one that ends and one
 * that loops. The usual path is Play, some steps of the scene, then a look at IsPlaying and the
 * barrel's local position. A routine polling the same component pins the order of work inside a
 * frame.
 */
#include "engine/anim/ClipAnimation.h"

#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "tests/engine/anim/AnimTestClips.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using arena::testing::RaiseClip;
using engine::ClipAnimation;
using engine::Vec3;

class ClipAnimationTest : public arena::testing::SceneFixture {
 protected:
  ClipAnimationTest() {
    // A quarter second is exact in binary, so times add up without rounding and positions can be
    // compared with EXPECT_EQ.
    dt = 0.25f;
    cannon = &scene->CreateObject("Cannon");
    barrel = &scene->CreateObject("Barrel", cannon);
    clips = cannon->AddComponent<ClipAnimation>();
    clips->clips = {RaiseClip("Sink", "Barrel"), RaiseClip("Bob", "Barrel", true)};
  }

  engine::SceneObject* cannon;
  engine::SceneObject* barrel;
  ClipAnimation* clips;
};

struct PlayingCase {
  const char* clip;
  int frames;
  bool playing;
  float barrelY;
};

class ClipPlaying : public ClipAnimationTest, public ::testing::WithParamInterface<PlayingCase> {};

TEST_P(ClipPlaying, ReportsPlayingUntilTheEndOfANonLoopingClip) {
  const PlayingCase& c = GetParam();
  clips->Play(c.clip);
  Step(c.frames);
  EXPECT_EQ(clips->IsPlaying(), c.playing);
  EXPECT_EQ(clips->IsPlaying(c.clip), c.playing);
  EXPECT_EQ(barrel->LocalPosition(), Vec3(0, c.barrelY, 0));
}

// Four frames make one second, the clip's length. Bob at 9 frames is 2.25 s in, a quarter second
// into its third pass, hence 0.5.
INSTANTIATE_TEST_SUITE_P(
    Frames, ClipPlaying,
    ::testing::Values(PlayingCase{"Sink", 0, true, 0}, PlayingCase{"Sink", 3, true, 2},
                      // The end pose is written in the frame it stops.
                      PlayingCase{"Sink", 4, false, 3}, PlayingCase{"Sink", 8, false, 3},
                      PlayingCase{"Bob", 4, true, 0}, PlayingCase{"Bob", 9, true, 0.5f}));

TEST_F(ClipAnimationTest, PlayRestartsAndSwitchesClips) {
  clips->Play("Sink");
  Step(4);
  clips->Play("Sink");
  EXPECT_TRUE(clips->IsPlaying("Sink"));
  // No step since Play: the start pose replaces the end pose (height 3) at once.
  EXPECT_EQ(barrel->LocalPosition(), Vec3(0, 0, 0));
  Step();
  clips->Play("Bob");
  EXPECT_FALSE(clips->IsPlaying("Sink"));
  EXPECT_TRUE(clips->IsPlaying("Bob"));
}

TEST_F(ClipAnimationTest, UnknownClipNameChangesNothing) {
  clips->Play("Fly");
  EXPECT_FALSE(clips->IsPlaying());
  clips->Play("Bob");
  clips->Play("Fly");
  EXPECT_TRUE(clips->IsPlaying("Bob"));
}

TEST_F(ClipAnimationTest, StopKeepsThePose) {
  clips->Play("Sink");
  Step(2);
  clips->Stop();
  Step(2);
  EXPECT_FALSE(clips->IsPlaying());
  EXPECT_EQ(barrel->LocalPosition(), Vec3(0, 1, 0));
}

TEST_F(ClipAnimationTest, PlaysTheFirstClipAutomaticallyWhenAsked) {
  clips->playAutomatically = true;
  // The flag is set after the component was added, so the automatic start has to come with the
  // first step.
  Step();
  EXPECT_TRUE(clips->IsPlaying("Sink"));
}

// Waits for the clip as a removal animation does: tested right after starting, then once a
// frame from the routine step.
engine::Routine WaitForClip(ClipAnimation& clips, int& framesWaited, bool& done) {
  // The routine holds references, so the component and both counters must outlive it.
  clips.Play("Sink");
  while (clips.IsPlaying()) {
    ++framesWaited;
    co_await engine::NextFrame{};
  }
  done = true;
}

TEST_F(ClipAnimationTest, RoutineWaitingOnTheClipEndsInTheFrameItFinishes) {
  int framesWaited = 0;
  bool done = false;
  clips->StartRoutine(WaitForClip(*clips, framesWaited, done));
  Step(3);
  EXPECT_FALSE(done);
  Step();
  EXPECT_TRUE(done);
  // One count right after Play and one in each of frames 1 to 3. In frame 4 the clip moves before
  // the routine looks, so no fifth wait is added.
  EXPECT_EQ(framesWaited, 4);
}

}  // namespace
