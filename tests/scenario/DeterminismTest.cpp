#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/runner/Session.h"
#include "engine/core/Log.h"
#include "tests/fixtures/SimRun.h"

namespace {

using arena::testing::ReadFile;
using arena::testing::RunSim;
using arena::testing::TempDir;

// Ten seconds of autoplay from level 1: the menu, the tap on Play and most of a match.
constexpr float kSeconds = 10;

struct Played {
  std::string log;
  std::string report;
};

/// One run in this process, with a fresh store: the log lines as arena-sim prints them, and the
/// report as it writes it.
Played PlayHere(uint64_t seed) {
  TempDir dir;
  arena::RunOptions options;
  options.contentDir = ARENA_CONTENT_DIR;
  options.prefsFile = dir.File("prefs.sqlite");
  options.seed = seed;
  options.seconds = kSeconds;
  options.autoplay = true;
  options.matches = 100;
  options.resetProgress = true;
  Played played;
  engine::Log::Capture capture;
  {
    arena::Session session(options, {});
    while (!session.Finished())
      session.Frame(options.dt);
    played.report = session.Report().dump(2) + "\n";
  }
  for (const std::string& line : capture.InfoTexts())
    played.log += line + "\n";
  EXPECT_TRUE(capture.ErrorTexts().empty());
  return played;
}

/// One run of arena-sim with the same options and a fresh store.
Played PlayInAnotherProcess(uint64_t seed) {
  TempDir dir;
  const arena::testing::SimResult r =
      RunSim({"--content", ARENA_CONTENT_DIR, "--prefs", dir.File("prefs.sqlite"), "--seed",
              std::to_string(seed), "--seconds", std::to_string(kSeconds), "--autoplay",
              "--matches", "100", "--reset-progress", "--report", dir.File("report.json")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  return {r.out, ReadFile(dir.File("report.json"))};
}

class Determinism : public ::testing::TestWithParam<uint64_t> {};

// Two sessions one after another in this process, and two arena-sim processes, all with the
// same seed and options, give one log, one report and one state hash between them.
TEST_P(Determinism, SameSeedGivesTheSameRunInOneProcessAndAcrossProcesses) {
  const uint64_t seed = GetParam();
  const Played first = PlayHere(seed);
  const Played second = PlayHere(seed);
  ASSERT_FALSE(first.report.empty());
  EXPECT_NE(first.report.find("\"stateHash\""), std::string::npos);
  EXPECT_EQ(second.log, first.log);
  EXPECT_EQ(second.report, first.report);

  const Played other = PlayInAnotherProcess(seed);
  const Played again = PlayInAnotherProcess(seed);
  EXPECT_EQ(again.log, other.log);
  EXPECT_EQ(again.report, other.report);
  // The program is the same session: its run is the one played here.
  EXPECT_EQ(other.log, first.log);
  EXPECT_EQ(other.report, first.report);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Determinism, ::testing::Range<uint64_t>(1, 11),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

TEST(Determinism, DifferentSeedsPlayDifferentRuns) {
  EXPECT_NE(PlayHere(1).report, PlayHere(2).report);
}

// Whole autoplayed matches under the sanitizers of the test build: any memory fault, leak or
// undefined behaviour ends arena-sim with an error.
TEST(Soak, AutoplayedMatchesRunCleanUnderTheSanitizers) {
  TempDir dir;
  const arena::testing::SimResult r = RunSim(
      {"--content", ARENA_CONTENT_DIR, "--prefs", dir.File("prefs.sqlite"), "--seed", "5",
       "--autoplay", "--matches", "5", "--reset-progress", "--report", dir.File("report.json")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const nlohmann::json report = nlohmann::json::parse(ReadFile(dir.File("report.json")));
  EXPECT_EQ(report["matches"]["wins"].get<int>() + report["matches"]["defeats"].get<int>(), 5);
}

}  // namespace
