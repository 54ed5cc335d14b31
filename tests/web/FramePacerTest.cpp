/*
 * Checks which display frames become game steps, and how much time each step gets, by feeding the
 * pacer invented clock times in milliseconds. Tick answers with the step's duration in seconds, or
 * with nothing when the frame is to be skipped. The pacer remembers earlier calls, so each test
 * builds its own and passes times that only go forward.
 */
#include "engine/platform/FramePacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>

namespace {

using engine::platform::FramePacer;
using engine::platform::kMaxFrameDuration;

struct DisplayCase {
  const char* name;
  double refreshHz;
  int steps;  // game steps over two seconds of the display's frames
};

void PrintTo(const DisplayCase& c, std::ostream* os) {
  *os << '"' << c.name << '"';
}

class DisplayRate : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayRate, TheGameStepsAtItsTargetRateAndEachStepGetsTheTimeSinceTheLast) {
  const DisplayCase& display = GetParam();
  FramePacer pacer;
  int steps = 0;
  double stepped = 0;
  // Negative until the first step, which has no earlier one to measure from.
  double previousStep = -1;
  const int frames = static_cast<int>(std::lround(display.refreshHz * 2));
  for (int i = 0; i < frames; ++i) {
    // Worked out from the frame's index rather than summed up, so rounding errors don't build up
    // over the run.
    const double now = 1000.0 * i / display.refreshHz;
    const std::optional<float> dt = pacer.Tick(now, 60);
    if (!dt)
      continue;
    ++steps;
    stepped += *dt;
    if (previousStep >= 0) {
      EXPECT_NEAR(*dt, (now - previousStep) / 1000.0, 1e-6) << "frame " << i;
    } else {
      EXPECT_FLOAT_EQ(*dt, 1.0f / 60.0f) << "the first frame steps one target period";
    }
    previousStep = now;
  }
  // A slower display cannot reach the target: at 30 Hz all 60 frames step, giving 1/60 + 59/30 =
  // 1.983 seconds, within the tolerance below.
  EXPECT_EQ(steps, display.steps);
  // Game time keeps up with the clock whatever the display's rate.
  EXPECT_NEAR(stepped, 2.0, 0.04);
}

INSTANTIATE_TEST_SUITE_P(FramePacer, DisplayRate,
                         ::testing::Values(DisplayCase{"AtTheTargetRate", 60, 120},
                                           DisplayCase{"Faster90Hz", 90, 120},
                                           DisplayCase{"TwiceAsFast120Hz", 120, 120},
                                           DisplayCase{"Faster144Hz", 144, 120},
                                           DisplayCase{"Slower30Hz", 30, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FramePacer, AFrameALittleEarlyStillSteps) {
  FramePacer pacer;
  ASSERT_TRUE(pacer.Tick(0, 60));
  // Display jitter: 2 ms before the due time.
  const std::optional<float> dt = pacer.Tick(14.7, 60);
  ASSERT_TRUE(dt);
  // The step gets the 14.7 ms that really passed, not the full 16.7 ms period.
  EXPECT_NEAR(*dt, 0.0147, 1e-6);
}

TEST(FramePacer, AHitchIsClampedAndTheCadenceStartsAgain) {
  FramePacer pacer;
  ASSERT_TRUE(pacer.Tick(0, 60));
  const std::optional<float> hitch = pacer.Tick(500, 60);
  ASSERT_TRUE(hitch);
  EXPECT_FLOAT_EQ(*hitch, kMaxFrameDuration);
  // The next frame is due one period after the hitch, not at once to catch up.
  EXPECT_FALSE(pacer.Tick(505, 60));
  // 500 + 16.7 ms is one whole period after the hitch, while the frame at 505 came only 5 ms after
  // it.
  EXPECT_TRUE(pacer.Tick(500 + 1000.0 / 60, 60));
}

// A target of 0 turns skipping off, so even frames 4 ms apart all step.
TEST(FramePacer, WithoutATargetEveryFrameSteps) {
  FramePacer pacer;
  for (int i = 0; i < 10; ++i)
    EXPECT_TRUE(pacer.Tick(i * 4.0, 0)) << "frame " << i;
}

}  // namespace
