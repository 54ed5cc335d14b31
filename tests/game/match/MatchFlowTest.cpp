/*
 * Runs the match controller through its whole cycle (Ready, WaitingPlayers, PrepareToStart,
 * Playing, EndGame) and checks state, logs, saved progress, camera and raised moments at each
 * step. Time moves only when a test steps frames, so delays are checked to the exact frame: at 60
 * frames a second the wait for players takes 60 frames, and the start and end delays 120 each.
 * Most tests build the scene, step once so that start-up runs, then drive the controller; settings
 * that start-up reads are changed before that first step. Parameterised suites cover the calls
 * that can arrive in several states or orders.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/content/ContentError.h"
#include "tests/game/match/MatchFixture.h"

namespace {

using arena::testing::MatchFixture;
using State = GameState;

using MatchFlow = MatchFixture;

TEST_F(MatchFlow, StartUpLoadsProgressSpawnsTheLevelAndGoesToTheMenu) {
  // Starts from a value other than 60, so the check after Build proves that the controller sets
  // the rate itself.
  scene->time.targetFrameRate = 30;
  Build();
  EXPECT_EQ(scene->time.targetFrameRate, 60);
  // The instance and the Ready state are in place before any frame has run; loading, the level and
  // the menu text are checked after the first one.
  EXPECT_EQ(Game::Instance(), game);
  EXPECT_EQ(game->state(), State::Ready);

  Step();
  EXPECT_EQ(game->state(), State::Ready);
  EXPECT_EQ(game->currentLevelId(), 1);
  // The fixture discards saved progress in its constructor, so the load finds no skin and reports
  // -1.
  EXPECT_EQ(game->localPlayerSkin(), -1);
  EXPECT_EQ(match.levelText->text, "LEVEL 1");
  ASSERT_NE(game->currentLevel(), nullptr);
  EXPECT_EQ(game->currentLevel()->Owner().name, "Level");
  EXPECT_EQ(game->localPlayer(), nullptr);
  EXPECT_EQ(log.InfoTexts(), std::vector<std::string>{"load skin id: -1"});
  EXPECT_EQ(moments, (std::vector<std::string>{"OnReadyToStart", "OnGameReadyToPlay_event"}));
  EXPECT_NE(match.camera->Owner().Position(), match.gameMarker->Position());
}

TEST_F(MatchFlow, FindGameTwiceGivesOneStartGameOneSecondLater) {
  Build();
  Step();
  game->FindGame();
  // The second press arrives while the first is still waiting for players. It must neither raise
  // the moment again nor schedule another StartGame.
  game->FindGame();
  EXPECT_EQ(game->state(), State::WaitingPlayers);
  EXPECT_EQ(CountMoment("OnWaitingPlayers"), 1);

  // 59 frames are one short of the 1 s wait; the 60th frame runs StartGame.
  Step(59);
  EXPECT_EQ(CountLog("StartGame"), 0);
  Step();
  EXPECT_EQ(CountLog("StartGame"), 1);
  EXPECT_EQ(game->state(), State::PrepareToStart);
  // Five more seconds would bring out a StartGame left over from the second press, and are too
  // short for the 10 s level to end.
  StepSeconds(5);
  EXPECT_EQ(CountLog("StartGame"), 1);
}

// `reach` takes a built and once-stepped fixture to the state `reached`; `starts` says whether
// FindGame is accepted there.
struct FindGameCase {
  const char* name;
  std::function<void(MatchFixture&)> reach;
  State reached;
  bool starts;
  friend void PrintTo(const FindGameCase& c, std::ostream* os) { *os << c.name; }
};

class FindGameFrom : public MatchFixture, public ::testing::WithParamInterface<FindGameCase> {};

TEST_P(FindGameFrom, StartsANewMatchOnlyFromReadyOrEndGame) {
  const FindGameCase& c = GetParam();
  Build();
  Step();
  c.reach(*this);
  ASSERT_EQ(game->state(), c.reached);
  // Reaching a state may already have run StartGame (once for Playing, not at all for Ready), so
  // the test compares against this count and not against zero.
  const int startsBefore = CountLog("StartGame");

  game->FindGame();
  // A refused call leaves the state as it was; an accepted one moves to WaitingPlayers within the
  // call, without a frame.
  EXPECT_EQ(game->state(), c.starts ? State::WaitingPlayers : c.reached);
  StepSeconds(game->waitingPlayersTime);
  EXPECT_EQ(CountLog("StartGame"), startsBefore + (c.starts ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Match, FindGameFrom,
    ::testing::Values(FindGameCase{"Ready", [](MatchFixture&) {}, State::Ready, true},
                      FindGameCase{"PrepareToStart",
                                   [](MatchFixture& f) {
                                     f.game->FindGame();
                                     // One second is the wait for players, so StartGame has just
                                     // run and the start delay is still pending.
                                     f.StepSeconds(1);
                                   },
                                   State::PrepareToStart, false},
                      FindGameCase{"Playing", [](MatchFixture& f) { f.PlayToPlaying(); },
                                   State::Playing, false},
                      FindGameCase{"EndGameAfterItsEndStep",
                                   [](MatchFixture& f) {
                                     f.PlayToPlaying();
                                     // FinishMatch steps through the end delay, so the end step
                                     // has already run when FindGame comes.
                                     f.FinishMatch(GameResult::Defeat);
                                   },
                                   State::EndGame, true},
                      FindGameCase{"EndGameBeforeItsEndStep",
                                   [](MatchFixture& f) {
                                     f.PlayToPlaying();
                                     // Win switches to EndGame at once and leaves the end step
                                     // pending, which makes this a different starting point from
                                     // the case above with the same state.
                                     f.game->Win();
                                   },
                                   State::EndGame, true}),
    [](const ::testing::TestParamInfo<FindGameCase>& info) { return info.param.name; });

// A call of the match controller at a moment after the first FindGame, in seconds.
struct TimedCall {
  // Measured from the first FindGame, not from the previous call, so the entries of a case must be
  // in ascending order; equal times put both calls between the same two frames.
  double at;
  // The test compares this with "FindGame"; any other text runs GoToMenu.
  const char* call;
};

// The calls made after the first FindGame, which the test itself issues at time 0.
struct InterleavingCase {
  const char* name;
  std::vector<TimedCall> calls;
  friend void PrintTo(const InterleavingCase& c, std::ostream* os) { *os << c.name; }
};

class FindGameWhileAStartIsPending : public MatchFixture,
                                     public ::testing::WithParamInterface<InterleavingCase> {};

TEST_P(FindGameWhileAStartIsPending, StartsOneMatchWithOneLevelTimer) {
  // The level lasts 20 s so that the match is still running after the long wait at the end of the
  // test.
  Build({1}, 20);
  Step();
  game->FindGame();
  double now = 0;
  for (const TimedCall& c : GetParam().calls) {
    // Steps only the difference between calls: for times 1.5 and 1.6 it runs 1.5 s, then 0.1 s.
    StepSeconds(c.at - now);
    now = c.at;
    const std::string call = c.call;
    if (call == "FindGame") {
      game->FindGame();
      // The press is taken: the match it asks for is the one already on its way.
      EXPECT_EQ(game->state(), State::WaitingPlayers) << "FindGame at " << c.at;
    } else {
      game->GoToMenu();
    }
  }
  // Past the moment a second match started from the last call would be playing.
  StepSeconds(2 * (game->waitingPlayersTime + game->startLevelDelay));
  ASSERT_EQ(game->state(), State::Playing);
  // Where the start step was pending, StartGame was already logged at 1 s, so a total of one means
  // the later press took up the prepared match and did not run StartGame again.
  EXPECT_EQ(CountLog("StartGame"), 1);
  EXPECT_EQ(CountMoment("OnStartGame"), 1);
  // One level timer takes one frame's duration per frame.
  const float before = game->levelTimeLeft();
  Step();
  // A second timer left running would take two frame durations here, far outside the tolerance.
  EXPECT_NEAR(before - game->levelTimeLeft(), dt, 1e-5);
}

// StartGame is due 1 s after the first FindGame and the start step 2 s after that. Calls before 1
// s therefore meet a pending StartGame, and calls at 1.5 s and 1.6 s a pending start step.
INSTANTIATE_TEST_SUITE_P(
    Match, FindGameWhileAStartIsPending,
    ::testing::Values(
        InterleavingCase{"StartGamePending", {{0.4, "GoToMenu"}, {0.5, "FindGame"}}},
        InterleavingCase{
            "StartGamePendingTwice",
            {{0.2, "GoToMenu"}, {0.3, "FindGame"}, {0.6, "GoToMenu"}, {0.7, "FindGame"}}},
        InterleavingCase{"StartStepPending", {{1.5, "GoToMenu"}, {1.6, "FindGame"}}},
        InterleavingCase{
            "StartGameThenStartStepPending",
            {{0.5, "GoToMenu"}, {0.6, "FindGame"}, {1.5, "GoToMenu"}, {1.6, "FindGame"}}},
        InterleavingCase{"FindGameAgainInTheFrameOfGoToMenu",
                         {{0.5, "GoToMenu"}, {0.5, "FindGame"}}}),
    [](const ::testing::TestParamInfo<InterleavingCase>& info) { return info.param.name; });

TEST_F(MatchFlow, AWinAtTheHighestLevelNumberKeepsIt) {
  // Written before the first frame, because start-up reads the saved level then.
  prefs.SetInt("progress_level", std::numeric_limits<int>::max());
  Build({1, 2, 3});
  // The saved number lies far beyond the three records, so the controller has to loop back into
  // the list to find a level to play.
  game->loopLevelsFrom = 2;
  Step();
  PlayToPlaying();
  FinishMatch(GameResult::Win);
  // A win normally adds one to the level number. At the largest int that sum would overflow, so
  // the number has to stay where it is.
  EXPECT_EQ(game->currentLevelId(), std::numeric_limits<int>::max());
  EXPECT_EQ(prefs.GetInt("progress_level"), std::numeric_limits<int>::max());
  EXPECT_EQ(CountLog("currentLevelId: 2147483647, levelSkinData: "), 1);

  // The next match plays the looped level of that number, as the last one did.
  const std::shared_ptr<LevelSettings> played = game->currentLevel()->settings;
  PlayToPlaying();
  EXPECT_EQ(game->currentLevel()->settings, played);
  // The level text is rewritten on the way to the menu, so the test goes there before reading it.
  game->GoToMenu();
  EXPECT_EQ(match.levelText->text, "LEVEL 2147483647");
}

TEST_F(MatchFlow, FindGameDuringTheEndDelayFinishesTheEndedMatchFirst) {
  Build();
  Step();
  PlayToPlaying();
  game->Win();
  // 30 frames are 0.5 s of the 2 s end delay, so the end step is still 1.5 s away when FindGame is
  // called.
  Step(30);
  game->FindGame();
  // No frame has run since the press: FindGame itself carries out the end step, raising and saving
  // the level before the new wait begins.
  EXPECT_EQ(game->currentLevelId(), 2);
  EXPECT_EQ(prefs.GetInt("progress_level"), 2);
  EXPECT_EQ(CountMoment("OnWin"), 1);
  EXPECT_EQ(game->state(), State::WaitingPlayers);

  // The delayed end step of that match comes to nothing; the next match plays level 2.
  StepSeconds(game->waitingPlayersTime + game->startLevelDelay);
  // The 3 s just stepped go past the moment, 1.5 s after the press, at which the old end step was
  // due. Had it run again, the level would be 3 and OnEndGame counted twice.
  EXPECT_EQ(game->state(), State::Playing);
  EXPECT_EQ(game->currentLevelId(), 2);
  EXPECT_EQ(CountMoment("OnEndGame"), 1);
  ASSERT_NE(game->localPlayer(), nullptr);
  EXPECT_EQ(game->currentLevel()->settings->id, 2);
}

// `first` decides the match; `then` is a contrary event during the end delay, which must not
// change `result`.
struct ResultCase {
  const char* name;
  std::function<void(Game&)> first;
  std::function<void(Game&)> then;
  GameResult result;
  friend void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }
};

class FirstResult : public MatchFixture, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(FirstResult, DecidesTheMatch) {
  const ResultCase& c = GetParam();
  Build();
  Step();
  PlayToPlaying();
  c.first(*game);
  // Either a result call or the local player's death ends play at once, before any frame runs.
  EXPECT_EQ(game->state(), State::EndGame);
  c.then(*game);
  StepSeconds(game->endGameDelay);

  const bool won = c.result == GameResult::Win;
  EXPECT_EQ(CountMoment("OnWin"), won ? 1 : 0);
  EXPECT_EQ(CountMoment("OnDefeat"), won ? 0 : 1);
  EXPECT_EQ(CountMoment("OnEndGame"), 1);
  // Only a win advances the level, from 1 to 2; a defeat leaves it at 1.
  EXPECT_EQ(game->currentLevelId(), won ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Match, FirstResult,
    ::testing::Values(ResultCase{"WinThenLocalDeath", [](Game& g) { g.Win(); },
                                 [](Game& g) { g.localPlayer()->Kill(); }, GameResult::Win},
                      ResultCase{"LocalDeathThenWin", [](Game& g) { g.localPlayer()->Kill(); },
                                 [](Game& g) { g.Win(); }, GameResult::Defeat},
                      ResultCase{"DefeatThenWin", [](Game& g) { g.Defeat(); },
                                 [](Game& g) { g.Win(); }, GameResult::Defeat}),
    [](const ::testing::TestParamInfo<ResultCase>& info) { return info.param.name; });

TEST_F(MatchFlow, EnemyDeathsChangeNothing) {
  Build({1}, 5);
  Step();
  PlayToPlaying();
  ASSERT_EQ(game->enemies().size(), 3u);
  // With every enemy dead the match still goes on: it is won by surviving until time runs out, not
  // by eliminating the others.
  for (const engine::Ref<Player>& enemy : game->enemies())
    enemy->Kill();
  Step();
  EXPECT_EQ(game->state(), State::Playing);

  // The extra frame is needed because time-up is acted on in the frame after the remaining time
  // has dropped below zero.
  StepSeconds(5 + 1.0 / 60);
  EXPECT_EQ(game->state(), State::EndGame);
  StepSeconds(game->endGameDelay);
  EXPECT_EQ(CountMoment("OnWin"), 1);
}

TEST_F(MatchFlow, LevelTimerCountsDownInWholeSecondsAndWinsAtTimeUp) {
  Build({1}, 10);
  Step();
  game->FindGame();
  Step(60);
  ASSERT_EQ(game->state(), State::PrepareToStart);
  // StartGame already shows the full time, and the 2 s start delay takes nothing off it.
  EXPECT_EQ(match.levelTimeText->text, "10");
  EXPECT_EQ(game->levelTimeLeft(), 10);
  // 119 of the 120 frames of the start delay; play starts on the next frame, which is frame 0 of
  // the loop below.
  Step(119);
  EXPECT_EQ(game->state(), State::PrepareToStart);
  EXPECT_EQ(match.levelTimeText->text, "10");

  // Frame 0 is the one in which play starts; the timer takes that frame's duration at once.
  std::vector<std::string> shown;
  int timeUpFrame = -1;
  // The bound of 700 frames lets a timer that never runs out fail the assertion below and not loop
  // forever.
  for (int frame = 0; frame <= 700 && timeUpFrame < 0; ++frame) {
    Step();
    shown.push_back(match.levelTimeText->text);
    if (game->state() != State::Playing)
      timeUpFrame = frame;
  }
  // The value drops to just below 0 on frame 599 (single-precision sums of 1/60 s), and the
  // time-up follows on the next frame: 10 s after play started.
  ASSERT_EQ(timeUpFrame, 600);
  EXPECT_EQ(game->state(), State::EndGame);
  // The value was just below zero one frame earlier; at time-up it is set to exactly 0.
  EXPECT_EQ(game->levelTimeLeft(), 0);
  EXPECT_EQ(shown[599], "0");
  EXPECT_EQ(shown[600], "0");
  EXPECT_EQ(shown[598], "1");
  // The text shows the remaining time rounded up. After frame 0 about 9.98 s are left and it reads
  // 10; after frame 60, with 61 frames taken, about 8.98 s are left and it reads 9.
  EXPECT_EQ(shown[0], "10");
  EXPECT_EQ(shown[59], "10");
  EXPECT_EQ(shown[60], "9");
  // Collapses runs of equal texts, so the comparison fails if the countdown skips a number or goes
  // back to an earlier one.
  std::vector<std::string> distinct;
  for (const std::string& s : shown) {
    if (distinct.empty() || distinct.back() != s)
      distinct.push_back(s);
  }
  EXPECT_EQ(distinct,
            (std::vector<std::string>{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}));

  // The end step follows 2 s later, with the level one higher and saved.
  const int savesBefore = prefs.SaveCount();
  // 119 frames stop one short of the end delay; the level and the save must still be untouched
  // here.
  Step(119);
  EXPECT_EQ(game->currentLevelId(), 1);
  EXPECT_EQ(prefs.SaveCount(), savesBefore);
  Step();
  EXPECT_EQ(game->currentLevelId(), 2);
  EXPECT_EQ(prefs.SaveCount(), savesBefore + 1);
  EXPECT_EQ(prefs.GetInt("progress_level"), 2);
  EXPECT_EQ(CountMoment("OnWin"), 1);
  EXPECT_EQ(log.InfoTexts().back(), "save skin id: -1");
  // The text keeps the finished level's number until the controller goes to the menu, although the
  // level has already advanced.
  EXPECT_EQ(match.levelText->text, "LEVEL 1");
  game->GoToMenu();
  EXPECT_EQ(match.levelText->text, "LEVEL 2");
}

TEST_F(MatchFlow, TheLevelTimerWritesItsNumberAfreshToAnotherTextAndAtEachStart) {
  Build({1}, 10);
  Step();
  PlayToPlaying();
  // About half a second of play: some 9.5 s are left, which still shows as 10.
  Step(30);
  ASSERT_EQ(match.levelTimeText->text, "10");

  // Bound to another text mid-second, the timer shows the same number there at once.
  engine::Text* other = scene->CreateObject("Other Time").AddComponent<engine::Text>();
  // The number is 10 before and after the switch, so a timer that wrote only when the number
  // changed would leave the new text empty.
  game->levelTimeLeft_txt = other;
  Step();
  EXPECT_EQ(other->text, "10");
  game->levelTimeLeft_txt = match.levelTimeText;

  // A text rewritten between matches shows the next match's full time from its start.
  FinishMatch(GameResult::Defeat);
  // Blanking the text means the "10" read below can only have been written by the next StartGame.
  match.levelTimeText->text = "";
  game->FindGame();
  StepSeconds(game->waitingPlayersTime);
  EXPECT_EQ(match.levelTimeText->text, "10");
}

TEST_F(MatchFlow, ADefeatReplaysTheSameLevelInstanceAndAWinSpawnsANewOne) {
  Build({1, 2});
  Step();
  PlayToPlaying();
  FinishMatch(GameResult::Defeat);
  // Keeps a reference and not a bare pointer, so the test can later ask whether the object still
  // exists.
  const engine::Ref<Level> lost = game->currentLevel();

  game->FindGame();
  StepSeconds(game->waitingPlayersTime);
  // The very same object is played again after a defeat, not a fresh copy of the same level.
  EXPECT_EQ(game->currentLevel(), lost.Get());
  StepSeconds(game->startLevelDelay);
  FinishMatch(GameResult::Win);

  game->FindGame();
  StepSeconds(game->waitingPlayersTime);
  ASSERT_NE(game->currentLevel(), nullptr);
  EXPECT_NE(game->currentLevel(), lost.Get());
  // The reference reads as empty, which shows that the old level was destroyed and not just
  // replaced as the current one.
  EXPECT_FALSE(lost);
  StepSeconds(game->startLevelDelay);
  EXPECT_EQ(game->currentLevel()->settings, game->levels[1]);
}

TEST_F(MatchFlow, StartFromLevelOverridesTheLoadedLevelUntilTheNextSave) {
  // All nine levels exist, so level 9 could be played and getting 5 can only come from the
  // override.
  prefs.SetInt("progress_level", 9);
  Build({1, 2, 3, 4, 5, 6, 7, 8, 9});
  // Set between Build and the first frame, since start-up applies it when it loads the progress.
  game->startFromLevel = 5;
  Step();
  EXPECT_EQ(game->currentLevelId(), 5);
  EXPECT_EQ(match.levelText->text, "LEVEL 5");
  // The override changes the level in memory only; the saved number stays 9 until a match ends.
  EXPECT_EQ(prefs.GetInt("progress_level"), 9);

  PlayToPlaying();
  EXPECT_EQ(game->currentLevel()->settings, game->levels[4]);
  FinishMatch(GameResult::Defeat);
  // A defeat saves too, so the overriding level replaces the stored 9 even though nothing was won.
  EXPECT_EQ(prefs.GetInt("progress_level"), 5);
}

// `setTestPlayer` selects whether the character to steer is named explicitly or left for the
// controller to find.
struct DebugCase {
  const char* name;
  bool setTestPlayer;
  friend void PrintTo(const DebugCase& c, std::ostream* os) { *os << c.name; }
};

class DebugMode : public MatchFixture, public ::testing::WithParamInterface<DebugCase> {};

TEST_P(DebugMode, HidesTheInterfaceSteersTheTestCharacterAndKeepsTheGameView) {
  Build();
  // Two characters stand in the scene, so the target tells the cases apart: the named one is the
  // second, while the fallback takes the first.
  Player* first = game->localPlayerPrefab.Instantiate(*scene);
  Player* second = game->localPlayerPrefab.Instantiate(*scene);
  // Start-up reads the debug settings, so they are set before the first step.
  game->isDebugMod = true;
  if (GetParam().setTestPlayer)
    game->testPlayer = second;
  Step();

  EXPECT_FALSE(match.canvas->Enabled());
  EXPECT_EQ(match.input->target.Get(), GetParam().setTestPlayer ? second : first);
  EXPECT_TRUE(match.input->Enabled());
  EXPECT_EQ(match.camera->Owner().Position(), match.gameMarker->Position());
  // Even after the camera is asked for the menu position, going to the menu in debug mode must end
  // with the game view.
  match.camera->SetToMenuPosition();
  game->GoToMenu();
  EXPECT_EQ(game->state(), State::Ready);
  EXPECT_EQ(match.camera->Owner().Position(), match.gameMarker->Position());
}

INSTANTIATE_TEST_SUITE_P(Match, DebugMode,
                         ::testing::Values(DebugCase{"WithTestPlayer", true},
                                           DebugCase{"FirstPlayerOfTheScene", false}),
                         [](const ::testing::TestParamInfo<DebugCase>& info) {
                           return info.param.name;
                         });

TEST_F(MatchFlow, MomentsAreRaisedInOrderListFirstThenChannel) {
  Build();
  // At the result moment the camera has not moved and nothing is saved yet; at the end moment
  // both have happened.
  std::vector<std::string> seen;
  // Records what is true at the instant a moment is raised: which marker the camera stands at and
  // which level is saved. The saved level reads 0 while nothing has been stored.
  auto note = [&](const char* when) {
    const bool atMenu = match.camera->Owner().Position() == match.menuMarker->Position();
    seen.push_back(std::string(when) + (atMenu ? " menu" : " game") + " level " +
                   std::to_string(prefs.GetInt("progress_level")));
  };
  game->OnWin.AddListener([&] { note("win"); });
  game->OnDefeat.AddListener([&] { note("defeat"); });
  game->OnEndGame.AddListener([&] { note("end"); });
  Step();
  PlayToPlaying();
  FinishMatch(GameResult::Win);
  // The second match starts straight from EndGame without passing through the menu, which is why
  // OnReadyToStart appears only once in the journal.
  PlayToPlaying();
  FinishMatch(GameResult::Defeat);

  EXPECT_EQ(moments, (std::vector<std::string>{"OnReadyToStart",
                                               "OnGameReadyToPlay_event",
                                               "OnWaitingPlayers",
                                               "OnWaitingPlayers_event",
                                               "OnPrepareToStart",
                                               "OnGamePrepareToStart_event",
                                               "OnStartGame",
                                               "OnWin",
                                               "OnGameWin_event",
                                               "OnEndGame",
                                               "OnGameEnd_event",
                                               "OnWaitingPlayers",
                                               "OnWaitingPlayers_event",
                                               "OnPrepareToStart",
                                               "OnGamePrepareToStart_event",
                                               "OnStartGame",
                                               "OnDefeat",
                                               "OnGameDefeat_event",
                                               "OnEndGame",
                                               "OnGameEnd_event"}));
  // The win sees level 0 because nothing is saved yet, and its end step saves 2. The defeat then
  // sees that 2 and saves the same number again.
  EXPECT_EQ(seen, (std::vector<std::string>{"win game level 0", "end menu level 2",
                                            "defeat game level 2", "end menu level 2"}));
}

TEST_F(MatchFlow, ALocalPlayerDeadBeforePlayStartsLosesTheMatch) {
  Build();
  Step();
  game->FindGame();
  StepSeconds(game->waitingPlayersTime);
  ASSERT_EQ(game->state(), State::PrepareToStart);
  game->localPlayer()->Kill();
  // The death is not acted on during preparation; the start step finds the dead player and ends
  // the match without ever raising OnStartGame.
  EXPECT_EQ(game->state(), State::PrepareToStart);

  StepSeconds(game->startLevelDelay);
  EXPECT_EQ(game->state(), State::EndGame);
  EXPECT_EQ(CountMoment("OnStartGame"), 0);
  StepSeconds(game->endGameDelay);
  EXPECT_EQ(CountMoment("OnDefeat"), 1);
  EXPECT_EQ(game->currentLevelId(), 1);
  // Nothing was stored before this match, so a 1 here shows that the defeat went through the
  // normal end step and its save.
  EXPECT_EQ(prefs.GetInt("progress_level"), 1);
}

TEST_F(MatchFlow, TheEndStepStopsTheEnemiesAndDestroysThemButKeepsTheLocalPlayer) {
  Build();
  Step();
  PlayToPlaying();
  // A copy of the references, used to follow these same enemies after the end step has destroyed
  // them.
  std::vector<engine::Ref<Player>> enemies = game->enemies();
  ASSERT_EQ(enemies.size(), 3u);
  // An enemy and the local player are both set moving, so that stopping one and not the other can
  // be seen.
  enemies[0]->Move({1, 0, 0});
  game->localPlayer()->Move({0, 0, 1});
  game->Win();
  // Enemies are halted inside the Win call, while the local player keeps moving; destroying the
  // enemies waits for the end step.
  EXPECT_EQ(enemies[0]->state(), Player::State::Wait);
  EXPECT_EQ(game->localPlayer()->state(), Player::State::Moving);

  StepSeconds(game->endGameDelay);
  for (const engine::Ref<Player>& enemy : enemies)
    EXPECT_FALSE(enemy);
  // The controller's list keeps its three entries although the enemies are gone, so code that
  // walks it after a match must check each reference.
  EXPECT_EQ(game->enemies().size(), 3u);
  EXPECT_NE(game->localPlayer(), nullptr);
  EXPECT_EQ(match.camera->Owner().Position(), match.menuMarker->Position());
  EXPECT_EQ(match.camera->Owner().Rotation(), match.menuMarker->Rotation());
}

TEST_F(MatchFlow, StartGameHandsTheLocalPlayerToTouchSteeringAndMovesTheCamera) {
  Build();
  Step();
  // Touch steering stays off in the menu and is enabled once StartGame has given it a character.
  EXPECT_FALSE(match.input->Enabled());
  game->FindGame();
  StepSeconds(game->waitingPlayersTime);
  ASSERT_NE(game->localPlayer(), nullptr);
  EXPECT_EQ(game->localPlayer()->Owner().name, "LocalPlayer");
  EXPECT_EQ(match.input->target.Get(), game->localPlayer());
  EXPECT_TRUE(match.input->Enabled());
  EXPECT_EQ(match.camera->Owner().Position(), match.gameMarker->Position());
  for (const engine::Ref<Player>& enemy : game->enemies()) {
    // The name carries the enemy's own instance id, so enemies can be told apart in the scene.
    EXPECT_EQ(enemy->Owner().name, "enemy_" + std::to_string(enemy->InstanceId()));
  }
}

TEST_F(MatchFlow, ProgressFillGlidesOnlyWhilePlayingOrEnded) {
  Build({1}, 10);
  Step();
  // An arbitrary value that no step before play may touch; it must survive the wait, the start
  // delay and the frame in which play starts.
  match.progressImage->fillAmount = 0.5f;
  game->FindGame();
  StepSeconds(game->waitingPlayersTime + game->startLevelDelay);
  ASSERT_EQ(game->state(), State::Playing);
  EXPECT_EQ(match.progressImage->fillAmount, 0.5f);

  // Read before the step because the fill is expected to aim at the time left at the start of the
  // frame.
  const float left = game->levelTimeLeft();
  Step();
  const float target = 1 - left / 10;
  // Each frame covers 7 * dt of the distance to the target. With about 9.98 s of 10 left the
  // target is about 0.002, so the fill falls from 0.5 to about 0.44.
  EXPECT_FLOAT_EQ(match.progressImage->fillAmount, 0.5f + (target - 0.5f) * 7 * dt);

  StepSeconds(1);
  game->Win();
  const float atEnd = match.progressImage->fillAmount;
  Step();
  // The fill trails its target, so it still has room to rise after the match has ended.
  EXPECT_GT(match.progressImage->fillAmount, atEnd);
  StepSeconds(game->endGameDelay);
  const float kept = match.progressImage->fillAmount;
  game->FindGame();
  StepSeconds(game->waitingPlayersTime + game->startLevelDelay);
  // The fill is not reset between matches: it holds the old value through the wait and the start
  // delay.
  EXPECT_EQ(match.progressImage->fillAmount, kept);
  Step();
  // The new match has nearly all its time left, so the target is close to 0 and the fill begins to
  // sink from the old value.
  EXPECT_LT(match.progressImage->fillAmount, kept);
}

TEST_F(MatchFlow, SpawnersAreInitialisedAndStartedWithPlayAndStoppedClearedAndResetAtTheEnd) {
  // Two probes sit on the level object and one on its child. The child's label is missing from the
  // expected journals: the controller drives only the spawners on the level object itself.
  AddContent("templates/test/spawner_level.json", R"({
    "name": "Level",
    "components": [
      { "type": "Level" },
      { "type": "PlayerSpawner", "players": 8 },
      { "type": "SpawnerProbe", "label": "a" },
      { "type": "SpawnerProbe", "label": "b" }
    ],
    "children": [{ "name": "Inner", "components": [{ "type": "SpawnerProbe", "label": "inner" }] }]
  })");
  Build({1}, 10, "templates/test/spawner_level.json");
  auto cannon = std::make_shared<arena::testing::OtherProbeSettings>();
  cannon->name = "cannon";
  auto event = std::make_shared<arena::testing::ProbeSettings>();
  event->name = "event";
  // Two settings slots of one level record. Each probe is initialised with both, the cannon one
  // first, and the names identify them in the journal.
  game->levels[0]->cannonSpawner = cannon;
  game->levels[0]->eventSpawner = event;
  Step();
  PlayToPlaying();
  // Both spawners are fully initialised before the first one starts.
  EXPECT_EQ(arena::testing::SpawnerProbe::journal,
            (std::vector<std::string>{"a InitializeSpawner cannon", "a InitializeSpawner event",
                                      "b InitializeSpawner cannon", "b InitializeSpawner event",
                                      "a StartSpawner", "b StartSpawner"}));
  arena::testing::SpawnerProbe::journal.clear();
  // The result alone leaves the spawners running; they are stopped only by the delayed end step.
  game->Defeat();
  Step();
  EXPECT_TRUE(arena::testing::SpawnerProbe::journal.empty());
  StepSeconds(game->endGameDelay);
  // Unlike at the start, each spawner goes through all its steps before the next is touched: stop,
  // clear, then reset.
  EXPECT_EQ(arena::testing::SpawnerProbe::journal,
            (std::vector<std::string>{"a StopSpawner", "a ClearSpawnObjects", "a ResetSpawner",
                                      "b StopSpawner", "b ClearSpawnObjects", "b ResetSpawner"}));
}

TEST_F(MatchFlow, AMissingChannelIsAContentFault) {
  // Lists every channel except OnGameWin_event, so that is the only one the loader can complain
  // about.
  AddContent("scenes/no_win_channel.json", R"({
    "objects": [{
      "name": "Game",
      "components": [{
        "type": "Game",
        "OnGameReadyToPlay_event": { "type": "VoidEvent" },
        "OnWaitingPlayers_event": { "type": "VoidEvent" },
        "OnGameEnd_event": { "type": "VoidEvent" },
        "OnGameDefeat_event": { "type": "VoidEvent" },
        "OnGamePrepareToStart_event": { "type": "VoidEvent" }
      }]
    }]
  })");
  try {
    Assets().LoadScene("scenes/no_win_channel.json", *scene);
    // Without this line a scene that loaded without complaint would let the test pass.
    FAIL() << "the scene loaded without OnGameWin_event";
  } catch (const engine::ContentError& e) {
    // The message has to name both the missing channel and the file, so that a content author can
    // find the fault.
    EXPECT_NE(std::string(e.what()).find("OnGameWin_event"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("scenes/no_win_channel.json"), std::string::npos);
  }
}

TEST_F(MatchFlow, ContentBindingsReachTheControllersOperations) {
  // Back at the menu, the scene asks for the next match at once.
  AddContent("scenes/auto_find.json", R"({
    "objects": [{
      "name": "Game",
      "components": [{
        "type": "Game",
        "OnReadyToStart": [{ "object": "Game", "component": "Game", "method": "FindGame" }],
        "OnGameReadyToPlay_event": { "type": "VoidEvent" },
        "OnWaitingPlayers_event": { "type": "VoidEvent" },
        "OnGameEnd_event": { "type": "VoidEvent" },
        "OnGameWin_event": { "type": "VoidEvent" },
        "OnGameDefeat_event": { "type": "VoidEvent" },
        "OnGamePrepareToStart_event": { "type": "VoidEvent" }
      }]
    }]
  })");
  // The scene comes straight from content and not from Build, so the fixture's `game` stays null
  // and the test uses Game::Instance().
  Assets().LoadScene("scenes/auto_find.json", *scene);
  Step();
  ASSERT_NE(Game::Instance(), nullptr);
  // The first frame reaches Ready and raises OnReadyToStart, whose binding calls FindGame within
  // the same frame.
  EXPECT_EQ(Game::Instance()->state(), State::WaitingPlayers);
  // With no level to play, each StartGame goes back to the menu, which asks again.
  StepSeconds(2 * Game::Instance()->waitingPlayersTime);
  EXPECT_EQ(CountLog("StartGame"), 2);
  EXPECT_EQ(Game::Instance()->state(), State::WaitingPlayers);
}

TEST_F(MatchFlow, TheInstanceIsTheControllerCreatedLastAndIsClearedOnlyByItself) {
  engine::SceneObject& firstObject = scene->CreateObject("First");
  firstObject.AddComponent<Game>();
  engine::SceneObject& secondObject = scene->CreateObject("Second");
  Game* second = secondObject.AddComponent<Game>();
  EXPECT_EQ(Game::Instance(), second);
  // The older controller is destroyed while the instance names the newer one; its teardown must
  // leave that pointer alone.
  scene->Destroy(firstObject);
  Step();
  EXPECT_EQ(Game::Instance(), second);
  scene->Destroy(secondObject);
  Step();
  EXPECT_EQ(Game::Instance(), nullptr);
}

// `meanwhile` acts on the controller's object after the action is scheduled and before it is due;
// `runs` says whether the action should still happen.
struct DelayedCase {
  const char* name;
  bool withController;
  std::function<void(engine::SceneObject&)> meanwhile;
  bool runs;
  friend void PrintTo(const DelayedCase& c, std::ostream* os) { *os << c.name; }
};

class InvokeDelayed : public MatchFixture, public ::testing::WithParamInterface<DelayedCase> {};

TEST_P(InvokeDelayed, RunsTheActionOnTheControllerOrDropsIt) {
  const DelayedCase& c = GetParam();
  engine::SceneObject& holder = scene->CreateObject("Game");
  if (c.withController)
    holder.AddComponent<Game>();
  int runs = 0;
  // The call is static and names no controller; with none in the scene the action is dropped
  // without an error.
  Game::InvokeDelayed([&runs] { ++runs; }, 0.5f);
  c.meanwhile(holder);
  // 0.5 s is 30 frames: nothing may happen after 29, and the next frame runs the action if it is
  // still alive.
  Step(29);
  EXPECT_EQ(runs, 0);
  Step();
  EXPECT_EQ(runs, c.runs ? 1 : 0);
  // Another second shows that the action neither repeats nor turns up late.
  Step(60);
  EXPECT_EQ(runs, c.runs ? 1 : 0);
}

// Deactivating or destroying the object drops the pending action, whereas disabling only the
// component lets it run.
INSTANTIATE_TEST_SUITE_P(
    Match, InvokeDelayed,
    ::testing::Values(DelayedCase{"OnTheController", true, [](engine::SceneObject&) {}, true},
                      DelayedCase{"WithoutAController", false, [](engine::SceneObject&) {}, false},
                      DelayedCase{"ControllerDeactivated", true,
                                  [](engine::SceneObject& o) { o.SetActive(false); }, false},
                      DelayedCase{"ControllerDestroyed", true,
                                  [](engine::SceneObject& o) { o.GetScene().Destroy(o); }, false},
                      DelayedCase{
                          "ControllerOnlyDisabled", true,
                          [](engine::SceneObject& o) { o.GetComponent<Game>()->SetEnabled(false); },
                          true}),
    [](const ::testing::TestParamInfo<DelayedCase>& info) { return info.param.name; });

}  // namespace
