/*
 * Checks when the governor lowers the page's pixel ratio, by recording frame intervals in
 * milliseconds together with a target rate. Here it starts at 2.0 and may go down to 1.0. The
 * ratio depends on the frames recorded so far, so each test uses a fresh governor.
 */
#include "engine/platform/ResolutionGovernor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using engine::platform::ResolutionGovernor;

constexpr double kOnTime = 1000.0 / 60;

struct LoadCase {
  const char* name;
  std::vector<double> pattern;  // frame intervals in ms, repeated
  int frames;
  double ratio;  // the pixel ratio at the end
};

void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << '"' << c.name << '"';
}

class PageLoad : public ::testing::TestWithParam<LoadCase> {};

// With every frame at 25 ms, 59 frames change nothing, 60 give 2.0 * 0.75 = 1.5 and 120 give
// 1.125. A further step would be about 0.84, so the ratio stops at 1.0.
TEST_P(PageLoad, TheResolutionDropsOnlyWhileFramesAreMissed) {
  const LoadCase& load = GetParam();
  ResolutionGovernor governor(2.0, 1.0);
  for (int i = 0; i < load.frames; ++i)
    governor.RecordFrame(load.pattern[static_cast<size_t>(i) % load.pattern.size()], 60);
  EXPECT_DOUBLE_EQ(governor.PixelRatio(), load.ratio);
}

// The average interval doesn't decide: the forgiven pattern averages about 34 ms because of one
// long frame in six, yet the pattern with one missed frame in three averages 22 ms and lowers the
// ratio.
INSTANTIATE_TEST_SUITE_P(
    ResolutionGovernor, PageLoad,
    ::testing::Values(
        LoadCase{"OnTimeKeepsTheFullRatio", {kOnTime}, 600, 2.0},
        LoadCase{
            "AnOddHitchIsForgiven", {kOnTime, kOnTime, kOnTime, kOnTime, kOnTime, 120}, 600, 2.0},
        // One frame in three missed on a 60 Hz display: 40 fps.
        LoadCase{"MissedFramesLowerItOneStepASecond", {kOnTime, kOnTime, 2 * kOnTime}, 60, 1.5},
        LoadCase{"TwoSlowSecondsTwoSteps", {25}, 120, 1.125},
        LoadCase{"ItStopsAtTheLowest", {25}, 600, 1.0},
        LoadCase{"JustUnderTheJudgedFramesNothingYet", {25}, 59, 2.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResolutionGovernor, ItNeverRisesAgainOnceLowered) {
  ResolutionGovernor governor(2.0, 1.0);
  for (int i = 0; i < 60; ++i)
    governor.RecordFrame(30, 60);
  ASSERT_DOUBLE_EQ(governor.PixelRatio(), 1.5);
  // These 6000 frames are 100 seconds on time.
  for (int i = 0; i < 6000; ++i)
    governor.RecordFrame(kOnTime, 60);
  EXPECT_DOUBLE_EQ(governor.PixelRatio(), 1.5);
}

TEST(ResolutionGovernor, NoTargetRateNoJudgement) {
  ResolutionGovernor governor(2.0, 1.0);
  for (int i = 0; i < 600; ++i)
    governor.RecordFrame(100, 0);
  EXPECT_DOUBLE_EQ(governor.PixelRatio(), 2.0);
}

}  // namespace
