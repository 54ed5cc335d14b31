// The window records every run as a replay beside its store, which arena-sim and the window
// play again to the same log and hashes; and it reloads its content while it plays.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/window/WindowTest.h"

namespace {

using arena::testing::ReadFile;
using arena::testing::RunSim;
using arena::testing::SimResult;

namespace fs = std::filesystem;

class WindowReplay : public arena::testing::WindowTest {
 protected:
  // A paced run in a small window: the frames take the time they take.
  SimResult PlayLive(const std::string& script, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"--width", "108",      "--height",
                                     "192",     "--script", dir.Write("script.txt", script)};
    args.insert(args.end(), more.begin(), more.end());
    return RunArena(args);
  }
};

TEST_F(WindowReplay, ALiveRunIsKeptBesideTheStoreAndPlaysAgainToTheSameHashes) {
  // Replays of earlier runs, one more than are kept, and a file that is no replay.
  const fs::path replays = fs::path(dir.Path()) / "replays";
  // The names differ in their seconds, 00 to 20, and their year sorts them before the live run's.
  // That run adds a 22nd replay, of which twenty stay: 00 and 01 go, while 02 to 20 and the new
  // one remain.
  for (int i = 0; i < 21; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "2001-01-01_00-00-%02d_level01.replay", i);
    dir.Write("replays/" + std::string(name), "arena-replay 1\n");
  }
  dir.Write("replays/notes.txt", "mine");

  const SimResult live = PlayLive(
      "0 findgame\n3.5 touch began 540 960\n3.8 touch moved 700 960\n4.5 touch moved 700 1200\n"
      "5 touch ended 700 1200\n5.5 win\n8 quit\n",
      {"--content", ARENA_CONTENT_DIR});
  ASSERT_EQ(live.exitCode, 0) << live.err;
  std::smatch named;
  // The line start is group 1, so the path is group 2.
  ASSERT_TRUE(std::regex_search(
      live.err, named,
      std::regex("(^|\n)replay: (.*/replays/[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}"
                 "_level01\\.replay)\n")))
      << live.err;
  const std::string file = named[2];
  EXPECT_EQ(fs::path(file).parent_path(), replays);

  std::set<std::string> kept;
  for (const fs::directory_entry& e : fs::directory_iterator(replays))
    kept.insert(e.path().filename().string());
  EXPECT_EQ(kept.size(), 21u) << "twenty replays and the file that is none";
  EXPECT_TRUE(kept.count("notes.txt"));
  EXPECT_TRUE(kept.count(fs::path(file).filename().string()));
  EXPECT_FALSE(kept.count("2001-01-01_00-00-00_level01.replay")) << "the oldest go";
  EXPECT_FALSE(kept.count("2001-01-01_00-00-01_level01.replay"));

  // Every frame's own duration, every touch, the match's end.
  const std::string text = ReadFile(file);
  // Durations are compared as text, so a fixed step would leave a single entry. The pattern takes
  // the line break before a frame but not the one after it, so frames on neighbouring lines are
  // both found.
  std::set<std::string> durations;
  const std::regex frame("\nframe ([0-9.e-]+)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), frame);
       it != std::sregex_iterator(); ++it)
    durations.insert((*it)[1]);
  EXPECT_GT(durations.size(), 1u) << "a paced run's frames differ in length";
  EXPECT_NE(text.find(" touch 0 began 540 960"), std::string::npos);
  EXPECT_NE(text.find(" touch 0 moved 700 1200"), std::string::npos);
  EXPECT_TRUE(std::regex_search(text, std::regex("\nmatch 1 win [0-9a-f]{16}\n")));

  const SimResult sim = RunSim({"--content", ARENA_CONTENT_DIR, "--replay", file});
  EXPECT_EQ(sim.exitCode, 0) << sim.err;
  EXPECT_NE(sim.err.find("the replay was reproduced"), std::string::npos) << sim.err;
  EXPECT_EQ(sim.out, live.out);

  // live.out is a copy in memory, so this run may overwrite the output file of the first.
  const SimResult shown = RunArena(
      {"--content", ARENA_CONTENT_DIR, "--replay", file, "--width", "108", "--height", "192"});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_NE(shown.err.find("the replay was reproduced"), std::string::npos) << shown.err;
  EXPECT_EQ(shown.out, live.out);
}

TEST_F(WindowReplay, ContentChangedWhilePlayingReloadsAfterTheMatchAndAFaultKeepsTheLastGood) {
  const std::string content = dir.File("content");
  fs::copy(ARENA_CONTENT_DIR, content, fs::copy_options::recursive);
  // `time` is JSON rather than a number, so the same helper can write a good value and one of the
  // wrong type.
  const auto setTime = [&](int level, const nlohmann::json& time) {
    const std::string path = "content/levels/level0" + std::to_string(level) + ".json";
    nlohmann::json record = nlohmann::json::parse(ReadFile(dir.File(path)));
    record["time"] = time;
    dir.Write(path, record.dump(2));
  };
  // The error text goes to a file that can be read while arena still runs. After two minutes
  // without the line the answer is false, so a missing message fails the test instead of hanging
  // it.
  const auto waitFor = [&](const std::string& line) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (ReadFile(dir.File("err")).find(line) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  };

  // Match 1 is lost on purpose; match 2 (level 1) and match 3 (level 2) last as long as their
  // levels' times, three seconds after the first change.
  SimResult run;
  // RunArena blocks until arena exits, so it gets its own thread while this one edits the content;
  // `run` is written there and read only after the join. With play starting three seconds after
  // findgame, match 2 lasts from 9 to 12 and match 3 from 18 to 21, each over before the script's
  // next line.
  std::thread window([&] {
    run = PlayLive("0 findgame\n3.5 defeat\n6 findgame\n15 findgame\n24 quit\n",
                   {"--content", content, "--report", dir.File("report.json")});
  });
  const bool watching = waitFor("content: ");
  if (watching) {
    setTime(1, 3);
    setTime(2, 3);
  }
  const bool reloaded = watching && waitFor("arena: content reloaded\n");
  // The bad value comes only after the good one is loaded, so level 2 has a last good state to
  // keep: three seconds.
  if (reloaded)
    setTime(2, "long");
  // The join comes before the assertions: a failed ASSERT returns at once, and destroying a thread
  // not yet joined ends the whole test program.
  window.join();
  ASSERT_TRUE(watching) << run.err;
  ASSERT_TRUE(reloaded) << run.err;
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("content reload: levels/level02.json: /time: expected a number"),
            std::string::npos)
      << run.err;
  const nlohmann::json report = nlohmann::json::parse(ReadFile(dir.File("report.json")));
  EXPECT_EQ(report["matches"]["defeats"], 1) << run.err;
  EXPECT_EQ(report["matches"]["wins"], 2) << "matches 2 and 3 played the three seconds\n"
                                          << run.err;
  // The defeat leaves the level at 1, and the two wins move it to 2 and then 3.
  EXPECT_EQ(report["currentLevelId"], 3);
}

}  // namespace
