// A session reloads its content while it runs: at the menu at once, during a match only after
// its end step; a fault keeps the content it had; a recorded run with a reload replays.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "app/runner/GameBridge.h"
#include "app/runner/Session.h"
#include "engine/core/Log.h"
#include "game/match/Game.h"
#include "tests/fixtures/SimRun.h"

namespace {

using arena::testing::ReadFile;
using arena::testing::TempDir;

// Game time per Frame call in these tests. RunUntil's limit is counted in it: 1800 frames of 1/30
// s make 60 s.
constexpr float kDt = 1.0f / 30.0f;

// Gives each test its own copy of the content and its own store inside dir_, so a test can rewrite
// level files without touching ARENA_CONTENT_DIR. The sessions run in this process, so SetUp also
// discards the progress an earlier test may have left.
class ContentReload : public ::testing::Test {
 protected:
  void SetUp() override {
    Game::DiscardPlayerProgress();
    std::filesystem::copy(ARENA_CONTENT_DIR, dir_.File("content"),
                          std::filesystem::copy_options::recursive);
    options_.contentDir = dir_.File("content");
    options_.prefsFile = dir_.File("prefs.sqlite");
    // The reload test needs the unsteered player to survive a five-second level. The fixed seed
    // makes that win repeatable; another seed may need checking.
    options_.seed = 2;
    options_.dt = kDt;
  }

  // Sets a level's time in the copied content.
  void SetLevelTime(int level, float seconds) {
    const std::string path = LevelFile(level);
    // The whole record is read and written back, so the level's other fields keep their values and
    // only the time differs.
    nlohmann::json record = nlohmann::json::parse(ReadFile(path));
    record["time"] = seconds;
    dir_.Write(Relative(path), record.dump(2));
  }
  std::string LevelFile(int level) const {
    // The zero is a literal, so this works for levels 1 to 9 only: 1 gives level01.json, but 10
    // would give level010.json.
    return dir_.File("content/levels/level0" + std::to_string(level) + ".json");
  }
  std::string Relative(const std::string& path) const {
    // Drops the folder and the slash after it, because dir_.Write takes a name inside the folder
    // while LevelFile gives a full path. The path must start with dir_.Path().
    return path.substr(dir_.Path().size() + 1);
  }

  // Looked up afresh on every call, since a reload replaces the scene and a reference kept from
  // before would point into the old one. The scene must hold a Game.
  static Game& GameOf(arena::Session& session) { return *session.Scene().FindFirst<Game>(); }

  // Frames until `done` holds (at most a minute of game time); false if it never does.
  template <class Done>
  static bool RunUntil(arena::Session& session, Done done) {
    // The condition is tested before each frame, so one that already holds runs no frame at all.
    for (int i = 0; i < 1800; ++i) {
      if (done())
        return true;
      session.Frame(kDt);
    }
    return done();
  }

  static bool Playing(arena::Session& session) {
    return GameOf(session).state() == GameState::Playing;
  }

  TempDir dir_;
  arena::RunOptions options_;
  engine::Log::Capture log_;
};

TEST_F(ContentReload, AtTheMenuAtOnceAndDuringAMatchAfterItsEndStep) {
  arena::Session session(options_, {});
  session.Frame(kDt);
  ASSERT_EQ(GameOf(session).state(), GameState::Ready);

  SetLevelTime(1, 5);
  session.RequestReload();
  // Kept only to compare addresses; after the reload it must not be dereferenced.
  const engine::Scene* before = &session.Scene();
  session.Frame(kDt);
  // An empty text means the reload succeeded; a fault would put its message here.
  EXPECT_EQ(session.TakeReloadOutcome(), std::optional<std::string>(""));
  EXPECT_NE(&session.Scene(), before) << "the scene is built again from the new content";
  EXPECT_FALSE(session.ReloadPending());
  session.RunCommandNow({0, "findgame", {}, 0});
  ASSERT_TRUE(RunUntil(session, [&] { return Playing(session); }));
  EXPECT_NEAR(GameOf(session).levelTimeLeft(), 5, 0.1) << "the match plays the new time";

  // Won in five seconds; the time changed meanwhile waits for the end step.
  SetLevelTime(2, 4);
  session.RequestReload();
  const engine::Scene* during = &session.Scene();
  ASSERT_TRUE(RunUntil(session, [&] { return GameOf(session).state() == GameState::EndGame; }));
  // Reaching EndGame is not enough: the reload may still be pending then, so the test waits for it
  // separately.
  ASSERT_TRUE(RunUntil(session, [&] { return session.ReloadPending() == false; }));
  EXPECT_EQ(session.TakeReloadOutcome(), std::optional<std::string>(""));
  EXPECT_NE(&session.Scene(), during);
  EXPECT_EQ(arena::GameBridge::Matches(session.Scene()).wins, 1) << "the count goes on";
  EXPECT_EQ(GameOf(session).currentLevelId(), 2) << "the won level is kept in the store";
  session.RunCommandNow({0, "findgame", {}, 0});
  ASSERT_TRUE(RunUntil(session, [&] { return Playing(session); }));
  EXPECT_NEAR(GameOf(session).levelTimeLeft(), 4, 0.1);
}

TEST_F(ContentReload, AFaultNamesItsFileAndFieldAndKeepsTheContentItHad) {
  arena::Session session(options_, {});
  session.Frame(kDt);
  nlohmann::json record = nlohmann::json::parse(ReadFile(LevelFile(1)));
  // Still valid JSON, so it is the check of the field's type that must refuse it, not the parser.
  record["time"] = "long";
  dir_.Write(Relative(LevelFile(1)), record.dump(2));
  session.RequestReload();
  const engine::Scene* before = &session.Scene();
  session.Frame(kDt);
  const std::optional<std::string> outcome = session.TakeReloadOutcome();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_NE(outcome->find("levels/level01.json: /time: expected a number"), std::string::npos)
      << *outcome;
  EXPECT_EQ(&session.Scene(), before);
  // The game plays on as it was.
  session.RunCommandNow({0, "findgame", {}, 0});
  ASSERT_TRUE(RunUntil(session, [&] { return Playing(session); }));
  // 45 s is the first level's time in the shipped content; a change to that level has to be made
  // here too.
  EXPECT_NEAR(GameOf(session).levelTimeLeft(), 45, 0.1);
}

TEST_F(ContentReload, ARecordedRunWithAReloadReplaysFrameForFrame) {
  std::string recording;
  std::string log;
  {
    log_.Clear();
    arena::Session session(options_, {});
    session.Record([&recording](std::string_view lines) { recording += lines; }, "a test");
    session.Frame(kDt);
    session.RequestReload();
    session.Frame(kDt);
    ASSERT_EQ(session.TakeReloadOutcome(), std::optional<std::string>(""));
    session.RunCommandNow({0, "findgame", {}, 0});
    ASSERT_TRUE(RunUntil(session, [&] { return Playing(session); }));
    session.RunCommandNow({0, "defeat", {}, 0});
    ASSERT_TRUE(
        RunUntil(session, [&] { return arena::GameBridge::MatchesEnded(session.Scene()) == 1; }));
    session.FinishRecording();
    // Read while the session is still alive, as the replayed log is below, so lines logged on
    // closing a session are in neither.
    for (const std::string& line : log_.InfoTexts())
      log += line + "\n";
  }
  EXPECT_NE(recording.find("\nreload\nframe "), std::string::npos);
  EXPECT_NE(recording.find("\nmatch 1 defeat "), std::string::npos);

  Game::DiscardPlayerProgress();
  arena::ParsedReplay replay = arena::ParseReplay(recording);
  ASSERT_EQ(replay.error, "");
  log_.Clear();
  // No seed or store is set here: the recording carries the seed and the starting progress.
  arena::RunOptions options;
  options.contentDir = options_.contentDir;
  arena::Session again(options, {}, std::move(replay.replay));
  while (!again.Finished())
    again.Frame(kDt);
  ASSERT_NE(again.Playback(), nullptr);
  EXPECT_TRUE(again.Playback()->Reproduced()) << again.Playback()->Verdict();
  std::string replayedLog;
  for (const std::string& line : log_.InfoTexts())
    replayedLog += line + "\n";
  EXPECT_EQ(replayedLog, log);
}

}  // namespace
