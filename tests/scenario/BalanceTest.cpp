// arena-sim --balance plays every level over a sample of seeds: the table, the plot and the
// report agree, and the seeds the built-in player wins each level on are pinned, so a change
// to the game or the content that moves the difficulty curve shows here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/fixtures/SimRun.h"

namespace {

using arena::testing::ReadFile;
using arena::testing::RunSim;
using arena::testing::TempDir;

constexpr int kSeeds = 3;

// The seeds (of 1 to kSeeds) won on each level, level 1 first.
const std::vector<std::vector<int>> kWonSeeds = {
    {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3},  // levels 1-5
    {3},       {1, 2},    {1, 3},    {1, 2},    {1, 2},     // 6-10
    {1},       {3},       {1, 3},    {1, 3},    {1, 3},     // 11-15
    {1, 3},    {1, 2},    {},        {1, 3},    {1, 2, 3},  // 16-20
};

TEST(Balance, EveryLevelIsWonOnItsPinnedSeedsInTheTablePlotAndReport) {
  TempDir dir;
  const auto run = RunSim({"--content", ARENA_CONTENT_DIR, "--balance", "--seeds",
                           std::to_string(kSeeds), "--jobs", "4", "--plot", dir.File("curve.svg"),
                           "--report", dir.File("balance.json")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto report = nlohmann::json::parse(ReadFile(dir.File("balance.json")));
  const std::string plot = ReadFile(dir.File("curve.svg"));
  ASSERT_EQ(report["levels"].size(), kWonSeeds.size());
  EXPECT_EQ(report["seeds"], kSeeds);
  EXPECT_EQ(run.out.rfind("level   time  plays   wins   win %", 0), 0u) << run.out;
  EXPECT_EQ(plot.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  for (size_t i = 0; i < kWonSeeds.size(); ++i) {
    const auto& row = report["levels"][i];
    const int level = static_cast<int>(i) + 1;
    const int wins = static_cast<int>(kWonSeeds[i].size());
    SCOPED_TRACE("level " + std::to_string(level));
    EXPECT_EQ(row["level"], level);
    EXPECT_EQ(row["plays"], kSeeds);
    EXPECT_EQ(row["wonSeeds"].get<std::vector<int>>(), kWonSeeds[i]);
    // Every defeat is put down to what killed the local player.
    int deaths = 0;
    for (const auto& [kind, count] : row["deaths"].items())
      deaths += count.get<int>();
    EXPECT_EQ(deaths, kSeeds - wins);
    // The table's row and the plot's point say the same.
    EXPECT_TRUE(std::regex_search(
        run.out, std::regex("\n +" + std::to_string(level) + " +[0-9]+ s +" +
                            std::to_string(kSeeds) + " +" + std::to_string(wins) + " ")))
        << run.out;
    EXPECT_NE(plot.find("<title>level " + std::to_string(level) + ": " + std::to_string(wins) +
                        " of " + std::to_string(kSeeds) + "</title>"),
              std::string::npos);
  }
}

TEST(Balance, APlotThatCannotBeWrittenFailsTheRunAndSaysWhy) {
  const auto run = RunSim({"--content", ARENA_CONTENT_DIR, "--balance", "--seeds", "1", "--levels",
                           "1", "--plot", "/nonexistent/folder/curve.svg"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("cannot write the plot to /nonexistent/folder/curve.svg"),
            std::string::npos)
      << run.err;
  // The table is printed all the same.
  EXPECT_NE(run.out.find("\n    1 "), std::string::npos) << run.out;
}

}  // namespace
