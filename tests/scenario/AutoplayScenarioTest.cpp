#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/SimRun.h"

namespace {

TEST(AutoplayScenario, PlaysMatchesByTouchAndTheLevelSurvivesIntoTheNextRun) {
  arena::testing::SimScenario scenario;
  const auto first = scenario.Play("", {"--autoplay", "--matches", "3", "--seed", "7"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.err, "");  // no error line
  const auto& matches = first.report["matches"];
  const int wins = matches["wins"].get<int>();
  EXPECT_EQ(wins + matches["defeats"].get<int>(), 3);
  EXPECT_GE(wins, 1) << "the built-in player should survive some levels";
  EXPECT_EQ(first.report["currentLevelId"].get<int>(), 1 + wins);
  EXPECT_EQ(scenario.Stored("progress_level"), 1 + wins);
  // Each match was started by a tap on Play and played to its end step.
  EXPECT_EQ(first.report["state"], "EndGame");

  const auto next = scenario.Play("", {"--seconds", "0.5"});
  ASSERT_EQ(next.exitCode, 0);
  EXPECT_EQ(next.report["currentLevelId"].get<int>(), 1 + wins);
}

// The built-in player watches the arena as a person would (markers, lines of fire, the width of
// a beam), so the first level, made for a first match, is one it nearly always survives.
TEST(AutoplayScenario, TheBuiltInPlayerWinsTheFirstLevelInNineMatchesOfTen) {
  int wins = 0;
  for (int seed = 1; seed <= 10; ++seed) {
    arena::testing::SimScenario scenario;  // a store of its own: every match is on level 1
    const auto run = scenario.Play("", {"--autoplay", "--seed", std::to_string(seed)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    wins += run.report["matches"]["wins"].get<int>();
  }
  EXPECT_GE(wins, 9);
}

}  // namespace
