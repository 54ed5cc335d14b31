/*
 * Plays scripted matches in arena-sim and checks what a run leaves behind: its exit code, printed
 * lines, report and stored progress. A script line is a time in seconds and a command. Play starts
 * about three seconds after findgame, so win, defeat and kill are sent at 4 or 5 s, and a run of 7
 * or 8 s leaves time for the result to be counted. Runs within one test share a store, which is
 * how progress passes from one to the next, while another test gets its own. The last test sends
 * only findgame and lets the match run out.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/SimRun.h"

namespace {

// Runs the built arena-sim on the main scene, with its store, script and report in a folder of
// its own.
class MatchScenario : public ::testing::Test {
 protected:
  using Run = arena::testing::SimScenario::Run;

  // The options are split at white space with no quoting, so a value that contains a space cannot
  // be passed this way.
  Run Sim(const std::string& script, const std::string& options) {
    std::vector<std::string> args;
    std::istringstream words(options);
    for (std::string w; words >> w;)
      args.push_back(w);
    return scenario_.Play(script, args);
  }
  std::string StorePath() const { return scenario_.StorePath(); }
  int Stored(const std::string& key) const { return scenario_.Stored(key); }

 private:
  // GoogleTest builds a new fixture for each test, so the store lasts exactly as long as one test.
  arena::testing::SimScenario scenario_;
};

TEST_F(MatchScenario, AWonMatchAdvancesTheLevelInTheReportAndTheStore) {
  const Run run = Sim("0.1 findgame\n5 win\n", "--seconds 8");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  // The whole output is compared, so a line added, lost or moved anywhere in the run fails here.
  EXPECT_EQ(run.out,
            "load skin id: -1\nStartGame\ncurrentLevelId: 2, levelSkinData: \nsave skin id: -1\n");
  EXPECT_EQ(run.report["state"], "EndGame");
  EXPECT_EQ(run.report["currentLevelId"], 2);
  EXPECT_EQ(run.report["progress"]["currentLevel"], 2);
  EXPECT_EQ(run.report["matches"]["wins"], 1);
  EXPECT_EQ(run.report["matches"]["defeats"], 0);
  EXPECT_EQ(run.report["localPlayer"]["isDead"], false);
  // The end step destroyed the enemies; the report shows them as last seen.
  ASSERT_EQ(run.report["enemies"].size(), 3u);
  for (const auto& enemy : run.report["enemies"])
    EXPECT_EQ(enemy["present"], false);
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
  // Both kills fall at 4 s. The enemy's death alone does not decide the match; the local player's
  // does.
  const Run run = Sim("0.1 findgame\n4 kill enemy 1\n4 kill local\n", "--seconds 7");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.report["matches"]["defeats"], 1);
  EXPECT_EQ(run.report["localPlayer"]["isDead"], true);
  EXPECT_EQ(run.report["localPlayer"]["state"], "Dead");
}

TEST_F(MatchScenario, EnemiesAreReportedDuringAMatch) {
  // Enemies are numbered from 0, so 1 is the second of three. There is no enemy 7: that command
  // must leave the run going and its exit code 0.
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
  // An empty script leaves the run at the menu, so level 2 can only come from the store.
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
  // The save line comes before the load line: the store is reset first and then read, so the run
  // itself already starts at level 1.
  EXPECT_EQ(reset.out, "save skin id: -1\nload skin id: -1\n");
  EXPECT_EQ(reset.report["currentLevelId"], 1);
  EXPECT_EQ(Stored("progress_level"), 1);
}

// Checks the state reached and the number of StartGame lines. After 0.5 s the match is still
// waiting for players, so none is printed; after 5 s there is one, even when findgame is repeated
// during the wait.
TEST_F(MatchScenario, ACommandAtTimeZeroActsOnTheStartedScene) {
  struct Case {
    const char* script;
    const char* seconds;
    const char* state;
    int startGames;
  };
  // The second findgame of the last script finds a match already on its way.
  for (const Case& c :
       {Case{"0 findgame\n", "0.5", "WaitingPlayers", 0}, Case{"0 findgame\n", "5", "Playing", 1},
        Case{"0 findgame\n0.5 findgame\n", "5", "Playing", 1}}) {
    // The cases share one store, so each resets the progress to start alike.
    const Run run = Sim(c.script, std::string("--reset-progress --seconds ") + c.seconds);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.report["state"], c.state) << c.script << " for " << c.seconds << " s";
    int startGames = 0;
    // Counts the matches by their printed line. Searching on from at + 1 finds the next one: two
    // lines in a row are found at 0 and 10.
    for (size_t at = run.out.find("StartGame\n"); at != std::string::npos;
         at = run.out.find("StartGame\n", at + 1))
      ++startGames;
    EXPECT_EQ(startGames, c.startGames) << c.script << " for " << c.seconds << " s";
  }
}

TEST_F(MatchScenario, TheSameRunGivesTheSameReport) {
  const Run first = Sim("0.1 findgame\n5 win\n", "--seconds 8");
  // The first win stored level 2. Without removing the store the second run would start there and
  // its report would differ.
  std::filesystem::remove(StorePath());
  const Run second = Sim("0.1 findgame\n5 win\n", "--seconds 8");
  ASSERT_EQ(first.exitCode, 0);
  EXPECT_EQ(first.report, second.report);
  EXPECT_EQ(first.out, second.out);
}

}  // namespace

namespace {

TEST(RosterScenario, AWholeMatchIsPlayedByThreeNamedColouredSkinnedEnemies) {
  arena::testing::SimScenario scenario;
  // Long enough for a whole match: about 3 s before play, 45 s of the first level and its end step
  // come to some 50 s.
  const auto run = scenario.Play("0.1 findgame\n", {"--seed", "1", "--seconds", "75"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto& enemies = run.report["enemies"];
  ASSERT_EQ(enemies.size(), 3u) << run.report.dump();
  // A set drops duplicates, so a size of 3 below proves that the three names, and the three
  // colours, all differ.
  std::set<std::string> names, colours;
  for (const auto& e : enemies) {
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(e["name"].get<std::string>().rfind("enemy_", 0), 0u);
    names.insert(e["displayName"].get<std::string>());
    colours.insert(e["color"].dump());
    EXPECT_TRUE(e.contains("skin"));
  }
  EXPECT_EQ(names.size(), 3u);
  EXPECT_EQ(colours.size(), 3u);
  EXPECT_EQ(run.report["matches"]["wins"].get<int>() + run.report["matches"]["defeats"].get<int>(),
            1);
  EXPECT_EQ(run.report["state"], "EndGame");
}

}  // namespace
