#include <gtest/gtest.h>

#include <string>

#include "engine/core/Scene.h"
#include "game/util/AutoEnable.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

// The delays of the lifecycle helpers, seen through AutoEnable: a holder object whose
// AutoEnable activates a hidden target.
class FrameCountedWaitTest : public arena::testing::SceneFixture {
 protected:
  FrameCountedWaitTest() {
    dt = 0.25f;
    target.SetActive(false);
    holder.SetActive(false);
    enabler = holder.AddComponent<AutoEnable>();
    enabler->obj = &target;
  }

  // The frame in which the target was activated: -1 when inside the activating call itself,
  // 0 when it never was within `frames` frames.
  int FrameOfActivation(int frames = 12) {
    holder.SetActive(true);
    if (target.ActiveSelf())
      return -1;
    for (int i = 0; i < frames; ++i) {
      Step();
      if (target.ActiveSelf())
        return static_cast<int>(scene->time.frameCount);
    }
    return 0;
  }

  engine::SceneObject& target = scene->CreateObject("target");
  engine::SceneObject& holder = scene->CreateObject("holder");
  AutoEnable* enabler = nullptr;
};

struct WaitCase {
  const char* name;
  int framesBefore;  // frames run before the wait starts
  float firstDt;     // duration of those frames (the rest last 0.25 s)
  float delay;
  int expectedFrame;  // -1: inside the call that starts the wait
};

class FrameCountedWaitCases : public FrameCountedWaitTest,
                              public ::testing::WithParamInterface<WaitCase> {};

TEST_P(FrameCountedWaitCases, ActsOnTheFrameItsCountedDurationsReachTheDelay) {
  const WaitCase& c = GetParam();
  dt = c.firstDt;
  Step(c.framesBefore);
  dt = 0.25f;
  enabler->delay = c.delay;
  EXPECT_EQ(FrameOfActivation(), c.expectedFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameCountedWaitCases,
    ::testing::Values(WaitCase{"ZeroActsInsideTheCall", 1, 0.25f, 0, -1},
                      WaitCase{"NegativeActsInsideTheCall", 1, 0.25f, -1, -1},
                      WaitCase{"SmallerThanAFrame", 1, 0.25f, 0.1f, 2},
                      WaitCase{"OneFrame", 1, 0.25f, 0.25f, 2},
                      WaitCase{"TwoFrames", 1, 0.25f, 0.5f, 3},
                      WaitCase{"BetweenFrames", 1, 0.25f, 0.6f, 4},
                      // The starting frame's own duration is the first one subtracted.
                      WaitCase{"StartingFrameCounts", 1, 0.5f, 0.5f, 2},
                      // Before the first frame there is no frame duration to subtract yet.
                      WaitCase{"StartedBeforeTheFirstFrame", 0, 0.25f, 0.25f, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameCountedWaitTest, DeactivatingTheHolderDropsThePendingActivation) {
  Step();
  enabler->delay = 0.5f;
  holder.SetActive(true);
  Step();
  holder.SetActive(false);
  Step(8);
  EXPECT_FALSE(target.ActiveSelf());

  // A new activation waits the whole delay again.
  EXPECT_EQ(FrameOfActivation(), 12);
}

TEST_F(FrameCountedWaitTest, MissingTargetIsNotActivated) {
  Step();
  enabler->delay = 0.25f;
  holder.SetActive(true);
  scene->Destroy(target);
  Step();
  EXPECT_FALSE(enabler->obj);

  engine::SceneObject& other = scene->CreateObject("other");
  other.SetActive(false);
  enabler->obj = nullptr;
  holder.SetActive(false);
  holder.SetActive(true);
  Step(2);
  EXPECT_FALSE(other.ActiveSelf());
}

TEST_F(FrameCountedWaitTest, RemovedComponentDoesNotAct) {
  Step();
  enabler->delay = 0.5f;
  holder.SetActive(true);
  scene->Destroy(*enabler);
  Step(4);
  EXPECT_FALSE(target.ActiveSelf());
  EXPECT_EQ(holder.GetComponent<AutoEnable>(), nullptr);
}

}  // namespace
