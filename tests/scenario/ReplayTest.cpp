// arena-sim records a run and plays it again: the same log and the same state hash at every
// match end; a replay edited, cut short or refused says so, with the line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/fixtures/SimRun.h"

namespace {

using arena::testing::ReadFile;
using arena::testing::RunSim;
using arena::testing::SimResult;
using arena::testing::TempDir;

// Lines of a text, and back.
std::vector<std::string> Lines(const std::string& text) {
  // Each piece leaves its newline out and a final newline adds no empty entry: "a\nb\n" gives "a"
  // and "b". An empty text gives an empty list.
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Puts a newline after the last line too, so joining the unchanged lines of a text that ends in a
// newline gives that same text back.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

// GoogleTest builds a fresh fixture for each test, so every test records its own run and may edit
// the copy in replay_ without touching another test's.
class SimReplay : public ::testing::Test {
 protected:
  // Two autoplayed matches from level 1, recorded.
  void SetUp() override {
    // The report goes to a file of its own, which leaves the log in recorded_.out to be compared
    // with what a replay prints.
    recorded_ = RunSim({"--content", ARENA_CONTENT_DIR, "--prefs", dir_.File("prefs.sqlite"),
                        "--seed", "4", "--autoplay", "--matches", "2", "--reset-progress",
                        "--record", dir_.File("run.replay"), "--report", dir_.File("report.json")});
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to edit a
    // recording that was not made.
    ASSERT_EQ(recorded_.exitCode, 0) << recorded_.err;
    replay_ = ReadFile(dir_.File("run.replay"));
  }

  // Writes the text as edited.replay, leaving run.replay as recorded, and puts the extra options
  // last. The exit status is left to the caller, since tests here expect 0, 2 or 3.
  SimResult Replay(const std::string& text, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"--content", ARENA_CONTENT_DIR, "--replay",
                                     dir_.Write("edited.replay", text)};
    args.insert(args.end(), more.begin(), more.end());
    return RunSim(args);
  }

  TempDir dir_;
  SimResult recorded_;
  std::string replay_;
};

TEST_F(SimReplay, PlaysTheRecordedRunAgainToTheSameLogReportAndHashes) {
  // The run ends with its second match's end step.
  EXPECT_TRUE(
      std::regex_search(replay_, std::regex("\nmatch 1 (win|defeat) [0-9a-f]{16}\nframe ")));
  // The first match's end is followed by another frame, the second's by the end line: a number,
  // then a hash of 16 hex digits, with nothing after it.
  EXPECT_TRUE(std::regex_search(
      replay_, std::regex("\nmatch 2 (win|defeat) [0-9a-f]{16}\nend [0-9]+ [0-9a-f]{16}\n$")));
  // The replay's report gets another name, because report.json is still needed for the comparison
  // below.
  const SimResult again = Replay(replay_, {"--report", dir_.File("again.json")});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, recorded_.out);
  // The notice goes to the error stream, so it does not upset the comparison of the two logs.
  EXPECT_NE(again.err.find("the replay was reproduced"), std::string::npos) << again.err;
  const auto report = nlohmann::json::parse(ReadFile(dir_.File("report.json")));
  const auto replayed = nlohmann::json::parse(ReadFile(dir_.File("again.json")));
  EXPECT_EQ(replayed["stateHash"], report["stateHash"]);
  EXPECT_EQ(replayed["frames"], report["frames"]);
  EXPECT_EQ(replayed["matches"], report["matches"]);
}

TEST_F(SimReplay, AnEditedTouchDivergesAtTheFirstMatchEndAfterIt) {
  std::vector<std::string> lines = Lines(replay_);
  // The built-in player's first drag of the first match steers the other way.
  size_t edited = 0;
  // A zero in edited means that nothing is edited yet and also keeps the loop going. No real edit
  // can be at 0, because indexes up to 200 are passed over.
  for (size_t i = 0; i < lines.size() && !edited; ++i) {
    const size_t moved = lines[i].find("touch 0 moved ");
    if (moved != std::string::npos && i > 200) {
      // Whatever stands before the touch on its line is kept; only the position changes.
      lines[i] = lines[i].substr(0, moved) + "touch 0 moved 40 40";
      edited = i;
    }
  }
  ASSERT_NE(edited, 0u);
  const SimResult again = Replay(Joined(lines));
  EXPECT_EQ(again.exitCode, 3) << again.err;
  std::smatch at;
  ASSERT_TRUE(std::regex_search(again.err, at, std::regex("diverged at line ([0-9]+): ")))
      << again.err;
  EXPECT_GT(std::stoul(at[1]), edited) << again.err;
  EXPECT_NE(again.err.find("stateHash"), std::string::npos) << again.err;
}

TEST_F(SimReplay, ALineCutOutIsRefusedOrDiverges) {
  // A frame cut out throws the end's count off; a match end cut out breaks the count of
  // matches or leaves its frame without the end the run sees there.
  const std::vector<std::string> lines = Lines(replay_);
  size_t frame = 0;
  size_t match = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Searching backwards from position 0 can match only at the line's start, which makes this a
    // prefix test.
    if (!frame && lines[i].rfind("frame ", 0) == 0 && i > 100)
      frame = i;
    if (!match && lines[i].rfind("match 1 ", 0) == 0)
      match = i;
  }
  // Each round cuts from the full recording, so the two cuts are tried separately and one line is
  // missing each time.
  for (const size_t cut : {frame, match}) {
    std::vector<std::string> shorter = lines;
    shorter.erase(shorter.begin() + static_cast<long>(cut));
    const SimResult again = Replay(Joined(shorter));
    // Status 2 means that the file was refused, 3 that it was played and parted from the
    // recording. Either will do, but the message has to give the line.
    EXPECT_TRUE(again.exitCode == 2 || again.exitCode == 3) << again.err;
    EXPECT_TRUE(std::regex_search(again.err, std::regex("replay line [0-9]+: |diverged at line")))
        << again.err;
  }
}

TEST_F(SimReplay, ARecordingCutShortPlaysToItsLastFrameAndSaysSo) {
  std::vector<std::string> lines = Lines(replay_);
  // Half of the lines, rounded down, stay. The end line is lost, and the cut falls between two
  // lines, not inside one.
  lines.resize(lines.size() / 2);
  const SimResult again = Replay(Joined(lines));
  EXPECT_EQ(again.exitCode, 3);
  EXPECT_NE(again.err.find("without its end line (the recorded run was cut short)"),
            std::string::npos)
      << again.err;
  // The replay's whole output has to be found at position 0 of the recorded log.
  EXPECT_EQ(recorded_.out.rfind(again.out, 0), 0u) << "the log is the recorded log's beginning";
}

TEST_F(SimReplay, TakesNoOptionThatWouldChangeTheRun) {
  // The first list spells out its type because the bare braces after it cannot supply one. Each
  // list starts with the option's name, which the message is expected to repeat.
  for (const std::vector<std::string>& more :
       {std::vector<std::string>{"--seed", "5"}, {"--autoplay"}, {"--dt", "0.1"}}) {
    const SimResult again = Replay(replay_, more);
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_NE(again.err.find("--replay plays the recorded run as it was; it takes no " + more[0]),
              std::string::npos)
        << again.err;
  }
}

TEST(SimReplayFile, AnUnreadableOrRefusedFileStopsWithStatusTwo) {
  TempDir dir;
  // These runs need no recording, so the test stands outside the fixture and is spared its two
  // matches.
  const SimResult missing = RunSim({"--replay", dir.File("none.replay")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("cannot read the replay"), std::string::npos) << missing.err;
  const SimResult script = RunSim({"--replay", dir.Write("s.replay", "0 findgame\n")});
  EXPECT_EQ(script.exitCode, 2);
  EXPECT_NE(script.err.find("s.replay: replay line 1: not an Arena replay"), std::string::npos)
      << script.err;
}

}  // namespace
