#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/prefs/PrefsStore.h"

namespace {

namespace fs = std::filesystem;

// Runs the built arena-sim on the main scene, with its store, script and report in a folder of
// its own.
class MatchScenario : public ::testing::Test {
 protected:
  struct Run {
    int exitCode = -1;
    std::string out;
    nlohmann::json report;
  };

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "arena-scenario-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path StorePath() const { return dir_ / "prefs.sqlite"; }

  Run Sim(const std::string& script, const std::string& options) {
    const fs::path scriptFile = dir_ / "script.txt";
    const fs::path reportFile = dir_ / "report.json";
    const fs::path outFile = dir_ / "stdout.txt";
    std::ofstream(scriptFile) << script;
    fs::remove(reportFile);
    const std::string command = Quote(ARENA_SIM_PATH) + " --content " + Quote(ARENA_CONTENT_DIR) +
                                " --prefs " + Quote(StorePath()) + " --script " +
                                Quote(scriptFile) + " --report " + Quote(reportFile) + " " +
                                options + " > " + Quote(outFile);
    Run run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(outFile);
    const std::string report = ReadFile(reportFile);
    if (!report.empty())
      run.report = nlohmann::json::parse(report);
    return run;
  }

  int Stored(const std::string& key) const {
    engine::SqlitePrefs store(StorePath().string());
    return store.GetInt(key, -100);
  }

 private:
  static std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }
  static std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fs::path dir_;
};

TEST_F(MatchScenario, AWonMatchAdvancesTheLevelInTheReportAndTheStore) {
  const Run run = Sim("0.1 findgame\n5 win\n", "--seconds 8");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out,
            "load skin id: -1\nStartGame\ncurrentLevelId: 2, levelSkinData: \nsave skin id: -1\n");
  EXPECT_EQ(run.report["state"], "EndGame");
  EXPECT_EQ(run.report["currentLevelId"], 2);
  EXPECT_EQ(run.report["progress"]["currentLevel"], 2);
  EXPECT_EQ(run.report["matches"]["wins"], 1);
  EXPECT_EQ(run.report["matches"]["defeats"], 0);
  EXPECT_EQ(run.report["localPlayer"]["isDead"], false);
  EXPECT_TRUE(run.report["enemies"].empty());
  EXPECT_EQ(Stored("progress_level"), 2);
  EXPECT_EQ(Stored("progress_skin"), -1);
  EXPECT_EQ(Stored("progress_isNewSkin"), 0);
}

TEST_F(MatchScenario, ALostMatchKeepsTheLevel) {
  const Run run = Sim("0.1 findgame\n5 defeat\n", "--seconds 8");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.report["currentLevelId"], 1);
  EXPECT_EQ(run.report["matches"]["defeats"], 1);
  EXPECT_EQ(run.report["matches"]["wins"], 0);
  EXPECT_EQ(Stored("progress_level"), 1);
}

TEST_F(MatchScenario, KillingTheLocalPlayerDuringPlayLosesTheMatch) {
  const Run run = Sim("0.1 findgame\n4 kill enemy 1\n4 kill local\n", "--seconds 7");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.report["matches"]["defeats"], 1);
  EXPECT_EQ(run.report["localPlayer"]["isDead"], true);
  EXPECT_EQ(run.report["localPlayer"]["state"], "Dead");
}

TEST_F(MatchScenario, EnemiesAreReportedDuringAMatch) {
  const Run run = Sim("0.1 findgame\n4 kill enemy 1\n4 kill enemy 7\n", "--seconds 5");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.report["state"], "Playing");
  ASSERT_EQ(run.report["enemies"].size(), 3u);
  EXPECT_EQ(run.report["enemies"][0]["isDead"], false);
  EXPECT_EQ(run.report["enemies"][1]["isDead"], true);
  EXPECT_EQ(run.report["enemies"][1]["state"], "Dead");
  EXPECT_EQ(run.report["levelTimeLeft"].get<double>() > 0, true);
}

TEST_F(MatchScenario, TheNextRunReadsTheStoreTheLastOneWrote) {
  ASSERT_EQ(Sim("0.1 findgame\n5 win\n", "--seconds 8").exitCode, 0);
  const Run next = Sim("", "--seconds 1");
  ASSERT_EQ(next.exitCode, 0) << next.out;
  EXPECT_EQ(next.report["state"], "Ready");
  EXPECT_EQ(next.report["currentLevelId"], 2);
  EXPECT_EQ(next.report["progress"]["currentLevel"], 2);
}

TEST_F(MatchScenario, ResetProgressStartsOverAtLevelOne) {
  ASSERT_EQ(Sim("0.1 findgame\n5 win\n", "--seconds 8").exitCode, 0);
  const Run reset = Sim("", "--seconds 1 --reset-progress");
  ASSERT_EQ(reset.exitCode, 0) << reset.out;
  EXPECT_EQ(reset.out, "save skin id: -1\nload skin id: -1\n");
  EXPECT_EQ(reset.report["currentLevelId"], 1);
  EXPECT_EQ(Stored("progress_level"), 1);
}

TEST_F(MatchScenario, TheSameRunGivesTheSameReport) {
  const Run first = Sim("0.1 findgame\n5 win\n", "--seconds 8");
  fs::remove(StorePath());
  const Run second = Sim("0.1 findgame\n5 win\n", "--seconds 8");
  ASSERT_EQ(first.exitCode, 0);
  EXPECT_EQ(first.report, second.report);
  EXPECT_EQ(first.out, second.out);
}

}  // namespace
