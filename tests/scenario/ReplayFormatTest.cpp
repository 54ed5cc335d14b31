// The replay format on its own: what a recording writes reads back to the same values, bit for
// bit, and anything else is refused with the line that is wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "app/runner/Replay.h"

namespace {

using arena::ParseReplay;
using arena::Replay;
using arena::ScriptCommand;
namespace Lines = arena::ReplayLines;

// Compares the stored bytes, because == calls -0.0f and 0.0f equal and would miss a sign lost in
// the text.
bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

ScriptCommand Command(const std::string& name, std::vector<std::string> args = {}) {
  ScriptCommand c;
  c.command = name;
  c.args = std::move(args);
  return c;
}

// A short recording: a header, three frames, commands between and in frames, a match end.
std::string Recording(const std::string& end) {
  Replay start;
  // The largest 64-bit unsigned value; reading it as a signed number or through a double would not
  // give it back.
  start.seed = 18446744073709551615ull;
  start.scene = "main";
  start.progress.currentLevel = 7;
  start.progress.currentSkin = 3;
  start.progress.isNewSkin = true;
  start.resetProgress = true;
  // The order of the pieces decides where each is read back. The flag of Lines::Command chooses a
  // 'now' command when true and one that belongs to the next frame when false. So findgame goes
  // with the second frame, win and the reload come before the third, kill goes with the third, and
  // defeat has no frame after it. The caller supplies the end line, and an empty one makes a
  // recording that was cut short.
  return Lines::Header(start, "a test") + Lines::Frame(1.0f / 60.0f, {}) +
         Lines::Command(Command("findgame"), false) +
         Lines::Frame(0.1f, {{0, engine::TouchPhase::Began, {540.125f, -0.0f}},
                             {101, engine::TouchPhase::Canceled, {1e-7f, 1919.99f}}}) +
         Lines::MatchEnd(1, true, "0123456789abcdef") + Lines::Command(Command("win"), true) +
         Lines::Reload() + Lines::Command(Command("kill", {"enemy", "2"}), false) +
         Lines::Frame(0.0167123f,
                      {{7, engine::TouchPhase::Stationary, {3.14159274f, 2.71828175f}}}) +
         Lines::Command(Command("defeat"), true) + end;
}

TEST(ReplayFormat, ARecordingReadsBackToTheSameValues) {
  const arena::ParsedReplay parsed = ParseReplay(Recording(Lines::End(3, "fedcba9876543210")));
  ASSERT_EQ(parsed.error, "");
  const Replay& r = parsed.replay;
  EXPECT_EQ(r.seed, 18446744073709551615ull);
  EXPECT_EQ(r.scene, "main");
  EXPECT_EQ(r.progress.currentLevel, 7);
  EXPECT_EQ(r.progress.currentSkin, 3);
  EXPECT_TRUE(r.progress.isNewSkin);
  EXPECT_TRUE(r.resetProgress);
  ASSERT_EQ(r.frames.size(), 3u);
  EXPECT_TRUE(SameBits(r.frames[0].dt, 1.0f / 60.0f));
  EXPECT_TRUE(SameBits(r.frames[1].dt, 0.1f));
  EXPECT_TRUE(SameBits(r.frames[2].dt, 0.0167123f));
  ASSERT_EQ(r.frames[1].touches.size(), 2u);
  const engine::Touch& began = r.frames[1].touches[0];
  EXPECT_EQ(began.fingerId, 0);
  EXPECT_EQ(began.phase, engine::TouchPhase::Began);
  EXPECT_TRUE(SameBits(began.position.x, 540.125f));
  EXPECT_TRUE(SameBits(began.position.y, -0.0f));
  const engine::Touch& cancelled = r.frames[1].touches[1];
  EXPECT_EQ(cancelled.fingerId, 101);
  EXPECT_EQ(cancelled.phase, engine::TouchPhase::Canceled);
  EXPECT_TRUE(SameBits(cancelled.position.x, 1e-7f));
  EXPECT_TRUE(SameBits(cancelled.position.y, 1919.99f));
  EXPECT_TRUE(SameBits(r.frames[2].touches.at(0).position.x, 3.14159274f));
  // Commands belong to the frame after them; 'now' and reloads happen before it, in order.
  ASSERT_EQ(r.frames[1].commands.size(), 1u);
  EXPECT_EQ(r.frames[1].commands[0].command, "findgame");
  ASSERT_EQ(r.frames[2].before.size(), 2u);
  EXPECT_EQ(r.frames[2].before[0].command.command, "win");
  EXPECT_EQ(r.frames[2].before[1].kind, arena::ReplayAction::Kind::Reload);
  ASSERT_EQ(r.frames[2].commands.size(), 1u);
  EXPECT_EQ(r.frames[2].commands[0].args, (std::vector<std::string>{"enemy", "2"}));
  ASSERT_EQ(r.after.size(), 1u);
  // A 'now' command needs no frame after it, so the last one is kept apart from the frames. A
  // plain command in the same place is refused, as a case below shows.
  EXPECT_EQ(r.after[0].command.command, "defeat");
  ASSERT_EQ(r.matchEnds.size(), 1u);
  // An index from 0: the match line follows the second frame, hence 1. The end line's number is a
  // count instead, so it is 3 for three frames.
  EXPECT_EQ(r.matchEnds[0].afterFrame, 1u);
  EXPECT_TRUE(r.matchEnds[0].win);
  EXPECT_EQ(r.matchEnds[0].stateHash, "0123456789abcdef");
  ASSERT_TRUE(r.end.has_value());
  EXPECT_EQ(r.end->frames, 3u);
  EXPECT_EQ(r.end->stateHash, "fedcba9876543210");
}

// A missing end line is no error: the frames are kept, and the empty `end` tells the caller that
// the recording stopped early.
TEST(ReplayFormat, ARecordingCutShortHasNoEnd) {
  const arena::ParsedReplay parsed = ParseReplay(Recording(""));
  ASSERT_EQ(parsed.error, "");
  EXPECT_FALSE(parsed.replay.end.has_value());
  EXPECT_EQ(parsed.replay.frames.size(), 3u);
}

// One text that must be refused. The name becomes part of the test's name, so it may hold only
// letters and digits and must be unique. The error is looked for inside the message, so a case may
// give just its beginning.
struct Refused {
  const char* name;
  std::string text;
  const char* error;
};

// GoogleTest finds this by its name and uses it to show the parameter; without it a failure would
// print the struct's raw bytes.
void PrintTo(const Refused& c, std::ostream* os) {
  *os << c.name;
}

const std::string kHeader = "arena-replay 1\nseed 5\nscene main\nprogress 1 -1 0\n";
// 1/60 s with nine significant digits, enough to give back the same float.
const std::string kFrame = "frame 0.0166666675\n";

class RefusedReplay : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedReplay, SaysWhichLineIsWrong) {
  const arena::ParsedReplay parsed = ParseReplay(GetParam().text);
  EXPECT_NE(parsed.error.find(GetParam().error), std::string::npos) << parsed.error;
  EXPECT_TRUE(parsed.replay.frames.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedReplay,
    ::testing::Values(
        Refused{"Empty", "", "the replay is empty"},
        Refused{"AScript", "0 findgame\n1 quit\n", "replay line 1: not an Arena replay"},
        Refused{"ANewerFormat", "# notes\narena-replay 2\n",
                "replay line 2: the replay is in format 2; this build reads format 1"},
        Refused{"NoSeed", "arena-replay 1\nscene main\nprogress 1 -1 0\n" + kFrame,
                "replay line 4: the replay does not say its seed"},
        Refused{"ASceneOutsideTheScenesFolder", "arena-replay 1\nseed 5\nscene ../../secrets\n",
                "replay line 3: scene needs"},
        Refused{"ANewSkinFlagOfTwo", "arena-replay 1\nseed 5\nscene main\nprogress 1 -1 2\n",
                "replay line 4: progress needs"},
        Refused{"TheHeaderAfterAFrame", kHeader + kFrame + "seed 6\n",
                "replay line 6: seed belongs before the first frame"},
        Refused{"AFrameOfNoTime", kHeader + "frame 0\n", "replay line 5: frame needs a duration"},
        Refused{"AFrameTooLong", kHeader + "frame 1.5\n", "replay line 5: frame needs a duration"},
        Refused{"AFrameOfNoNumber", kHeader + "frame nan\n", "replay line 5: frame needs"},
        Refused{"AnUnknownPhase", kHeader + "frame 0.1 touch 0 pressed 1 2\n",
                "replay line 5: unknown touch phase 'pressed'"},
        Refused{"AHalfTouch", kHeader + "frame 0.1 touch 0 began 1\n",
                "replay line 5: a frame's touches are"},
        Refused{"APositionFarOffTheScreen", kHeader + "frame 0.1 touch 0 began 1e9 2\n",
                "replay line 5: bad touch position"},
        Refused{"TooManyTouches",
                [] {
                  // Builds one frame with fingers 0 to 16, which is 17 touches and one over the
                  // limit. Each finger has its own number and the line is only 322 characters
                  // long, so the count of touches is the only thing wrong with it.
                  std::string line = "frame 0.1";
                  for (int i = 0; i < 17; ++i)
                    line += " touch " + std::to_string(i) + " began 1 1";
                  return kHeader + line + "\n";
                }(),
                "replay line 5: more than 16 touches"},
        Refused{"ALineTooLong", kHeader + "# " + std::string(5000, 'x') + "\n",
                "replay line 5: longer than 4096 characters"},
        Refused{"NoMatchCommand", kHeader + "command quit\n" + kFrame,
                "replay line 5: 'quit' is no match command"},
        Refused{"ABadMatchCommand", kHeader + "now kill nobody\n" + kFrame,
                "replay line 5: kill needs"},
        Refused{"ACommandWithNoFrameAfterIt", kHeader + kFrame + "command win\n",
                "replay line 6: a command at the end has no frame"},
        Refused{"AMatchLineCutOut",
                kHeader + kFrame + "match 1 win 0123456789abcdef\n" + kFrame +
                    "match 3 defeat 0123456789abcdef\n",
                "replay line 8: match 3 where match 2 comes next (a line was cut or added)"},
        Refused{"AMatchBeforeAnyFrame", kHeader + "match 1 win 0123456789abcdef\n",
                "replay line 5: a match line follows the frame"},
        Refused{"AShortHash", kHeader + kFrame + "match 1 win 0123\n",
                "replay line 6: match needs"},
        Refused{"AFrameLineCutOut", kHeader + kFrame + kFrame + "end 3 0123456789abcdef\n",
                "replay line 7: the end line counts 3 frames, the replay holds 2 (a line was cut"},
        Refused{"LinesAfterTheEnd", kHeader + kFrame + "end 1 0123456789abcdef\n" + kFrame,
                "replay line 7: nothing may follow the end line"},
        Refused{"AnUnknownLine", kHeader + "jump 3\n", "replay line 5: unknown line 'jump'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplayFormat, FilesAreNamedByDateAndLevelAndKnownByThatName) {
  // 2024-05-01 18:30:05 in local time.
  std::tm local{};
  // tm_year counts from 1900, so 124 is 2024.
  local.tm_year = 124;
  // Months count from 0, so 4 is May.
  local.tm_mon = 4;
  local.tm_mday = 1;
  local.tm_hour = 18;
  local.tm_min = 30;
  local.tm_sec = 5;
  // Lets mktime work out whether daylight saving applies, so that 18:30 stays 18:30 in whatever
  // time zone the test runs.
  local.tm_isdst = -1;
  // The level is padded to two digits, 3 to 03, but never cut: 120 keeps all three.
  const std::string name = arena::ReplayFileName(std::mktime(&local), 3);
  EXPECT_EQ(name, "2024-05-01_18-30-05_level03.replay");
  EXPECT_EQ(arena::ReplayFileName(std::mktime(&local), 120), "2024-05-01_18-30-05_level120.replay");
  // A number after the level, as in -2, is also part of a valid name.
  for (const char* kept :
       {"2024-05-01_18-30-05_level03.replay", "2024-05-01_18-30-05_level03-2.replay"})
    EXPECT_TRUE(arena::IsReplayFileName(kept)) << kept;
  // The whole name has to fit: an extra ending, a level without digits, a missing date and a dash
  // with no number after it are each refused.
  for (const char* other :
       {"notes.txt", "2024-05-01_18-30-05_level03.replay.bak", "2024-05-01_18-30-05_level.replay",
        "my.replay", "2024-05-01_18-30-05_level03-.replay"})
    EXPECT_FALSE(arena::IsReplayFileName(other)) << other;
}

}  // namespace
