// What a run of the window program plays and how long it lasts: a fresh seed at every launch
// unless one is given, and a set number of frames drawn whatever the script says.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/window/WindowTest.h"

namespace {

using arena::testing::ReadFile;

class WindowRun : public arena::testing::WindowTest {
 protected:
  struct Played {
    int exitCode = -1;
    std::string err;
    nlohmann::json report;
  };

  // `frames` frames of the main scene at 1/16 s in a small window, with `script` and `more`.
  Played Play(int frames, const std::string& script, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"--content", ARENA_CONTENT_DIR,
                                     "--frames",  std::to_string(frames),
                                     "--dt",      "0.0625",
                                     "--width",   "108",
                                     "--height",  "192",
                                     "--script",  dir.Write("script.txt", script),
                                     "--report",  dir.File("report.json")};
    args.insert(args.end(), more.begin(), more.end());
    std::filesystem::remove(dir.File("report.json"));
    const arena::testing::SimResult r = RunArena(args);
    Played played{r.exitCode, r.err, nullptr};
    const std::string text = ReadFile(dir.File("report.json"));
    if (!text.empty())
      played.report = nlohmann::json::parse(text);
    return played;
  }
};

TEST_F(WindowRun, WithoutASeedPlaysAFreshOneWrittenOnceAndReplayedByGivingIt) {
  // Play starts 3 s in; the run ends 1.7 s later, the enemies patrolling.
  const std::string script = "0 findgame\n";
  std::vector<Played> fresh;
  std::set<long long> seeds;
  for (int launch = 0; launch < 3; ++launch) {
    fresh.push_back(Play(75, script));
    const Played& p = fresh.back();
    ASSERT_EQ(p.exitCode, 0) << p.err;
    std::smatch line;
    const std::regex seedLine("(^|\n)seed: ([0-9]+)\n");
    ASSERT_TRUE(std::regex_search(p.err, line, seedLine)) << p.err;
    const std::string rest = line.suffix();
    EXPECT_FALSE(std::regex_search(rest, seedLine)) << "the seed is written once:\n" << p.err;
    const long long seed = std::stoll(line[2]);
    EXPECT_EQ(p.report["seed"], seed);
    seeds.insert(seed);
  }
  EXPECT_GT(seeds.size(), 1u) << "three launches played one seed";
  // Launches of different seeds differ in what the engine's own source draws too (the start
  // ring, the patrols), which the state hash sees.
  for (size_t a = 0; a < fresh.size(); ++a) {
    for (size_t b = a + 1; b < fresh.size(); ++b) {
      if (fresh[a].report["seed"] != fresh[b].report["seed"]) {
        EXPECT_NE(fresh[a].report["stateHash"], fresh[b].report["stateHash"]);
      }
    }
  }

  // The first launch's seed, given, plays it again frame for frame.
  const Played again =
      Play(75, script, {"--seed", std::to_string(fresh[0].report["seed"].get<long long>())});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.report["state"], "Playing");
  EXPECT_EQ(again.report["enemies"], fresh[0].report["enemies"]);
  EXPECT_EQ(again.report["stats"], fresh[0].report["stats"]);
  EXPECT_EQ(again.report["stateHash"], fresh[0].report["stateHash"]);
}

struct LengthCase {
  const char* name;
  const char* script;
  std::vector<std::string> options;
  int frames;
};

void PrintTo(const LengthCase& c, std::ostream* os) {
  *os << c.name;
}

class WindowRunLength : public WindowRun, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(WindowRunLength, IsTheFramesAskedForUnlessSecondsOrQuitEndItSooner) {
  const LengthCase& c = GetParam();
  const Played p = Play(40, c.script, c.options);
  ASSERT_EQ(p.exitCode, 0) << p.err;
  EXPECT_EQ(p.report["frames"], c.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, WindowRunLength,
    ::testing::Values(LengthCase{"PastTheScriptsLastLine", "0.5 findgame\n", {}, 40},
                      LengthCase{"EndedByQuit", "0.5 findgame\n1 quit\n", {}, 15},
                      LengthCase{"EndedBySeconds", "0.5 findgame\n", {"--seconds", "2"}, 32}),
    [](const auto& info) { return std::string(info.param.name); });

// A screenshot that does not get through is a fault with its cause, and the run still writes
// its report.
struct LostScreenshot {
  const char* name;
  const char* file;
  const char* why;
};

void PrintTo(const LostScreenshot& c, std::ostream* os) {
  *os << c.name;
}

class WindowRunScreenshot : public WindowRun,
                            public ::testing::WithParamInterface<LostScreenshot> {};

TEST_P(WindowRunScreenshot, ThatCannotBeWrittenExitsOneSayingWhy) {
  const LostScreenshot& c = GetParam();
  const Played p = Play(3, "", {"--screenshot", c.file});
  EXPECT_EQ(p.exitCode, 1);
  EXPECT_NE(
      p.err.find("arena: cannot write the screenshot to " + std::string(c.file) + ": " + c.why),
      std::string::npos)
      << p.err;
  EXPECT_EQ(p.report["frames"], 3);
}

INSTANTIATE_TEST_SUITE_P(
    Files, WindowRunScreenshot,
    ::testing::Values(LostScreenshot{"OnAFullDisk", "/dev/full", "No space left on device"},
                      LostScreenshot{"InAFolderThatIsNotThere", "/nonexistent/shot.png",
                                     "No such file or directory"},
                      LostScreenshot{"OverAFolder", "/", "Is a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
