// The screens of the main scene follow the match through the scene's own bindings: the real
// scene file is loaded without a window and stepped, and each moment of a match is checked for
// the screens it shows, the menu character's animation and the camera's viewpoint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/content/ContentSource.h"
#include "engine/core/SceneObject.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/ai/AI_Player.h"
#include "game/character/Player.h"
#include "game/character/PlayerSkin.h"
#include "game/hazards/CannonSpawner.h"
#include "game/match/FXController.h"
#include "game/match/Game.h"
#include "game/match/MenuScene.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using engine::SceneObject;
using engine::Vec2;

// The objects that come and go with the moments of a match, in the order Screens() lists them.
const char* const kScreens[] = {
    "Canvas/Name Tags",  "Canvas/HUD",       "Canvas/Victory",        "Canvas/Defeat",
    "Canvas/Title",      "Canvas/Menu",      "Canvas/New Skin",       "Canvas/Waiting",
    "Canvas/Start Hint", "Canvas/Countdown", "Menu Stage/Stage Light"};

// Each test calls Start itself instead of relying on SetUp, so it can prepare the store first, as
// the pending reward test does. The other helpers look into the loaded scene or the running game,
// so they work only after Start.
class MainScreens : public arena::testing::SceneFixture {
 protected:
  // Loads the main scene from the content folder and runs its start-up frames.
  void Start() {
    // The progress record outlives scenes; each test starts from its own store.
    Game::DiscardPlayerProgress();
    // The database must be in place before LoadScene is called on it. It takes ownership of the
    // directory source.
    assets = std::make_unique<engine::AssetDatabase>(
        std::make_unique<engine::DirectorySource>(ARENA_CONTENT_DIR));
    assets->LoadScene("scenes/main.json", *scene);
    Step(2);
  }

  // Throws on a wrong path instead of returning null, so callers can use the result directly and a
  // renamed object fails the test with its path in the message.
  SceneObject& Object(const std::string& path) {
    SceneObject* o = scene->Find(path);
    if (!o)
      throw std::runtime_error("the main scene has no object " + path);
    return *o;
  }

  // The screen objects shown now, by their last name, separated by commas.
  std::string Screens() {
    std::string out;
    for (const char* path : kScreens) {
      // An object counts as shown only if its parents are active too. The order is that of
      // kScreens, not of appearance: with the title, the menu and the stage light up, the result
      // is "Title, Menu, Stage Light".
      if (Object(path).ActiveInHierarchy())
        out += (out.empty() ? "" : ", ") + Object(path).name;
    }
    return out;
  }

  // The animation the menu character plays, or "none" without a menu character.
  std::string MenuAnimation() {
    // The menu scene, its character, the skin and the animator may each be absent. Any gap in that
    // chain gives "none", which is what the tests expect while the arena is shown.
    const Player* p = MenuScene::Instance() ? MenuScene::Instance()->localPlayer() : nullptr;
    const PlayerSkin* skin = p ? p->Skin() : nullptr;
    const auto* animator =
        skin ? skin->Owner().GetComponentInChildren<engine::Animator>() : nullptr;
    return animator ? animator->CurrentState() : "none";
  }

  // Which camera marker the camera stands at.
  std::string Viewpoint() {
    const engine::Vec3 at = Object("Main Camera").Position();
    for (const char* marker : {"Game", "Menu"}) {
      // The camera must stand practically on the marker, so one still travelling between the two
      // reads as "elsewhere".
      if (glm::distance(at, Object(std::string("Camera Markers/") + marker).Position()) < 1e-4f)
        return marker;
    }
    return "elsewhere";
  }

  // A finger put down on the Play button and lifted a frame later.
  void TapPlay() {
    const auto* button = Object("Canvas/Menu/PlayButton").GetComponent<engine::Button>();
    const Vec2 at = button->ScreenRect().Center();
    // The touch uses the centre of the button's own screen rectangle, so moving the button in the
    // scene file does not break the tests. Began and Ended each get a frame of their own, with the
    // same finger id 0, to make one tap.
    scene->input.SetTouches({{0, engine::TouchPhase::Began, at}});
    Step();
    scene->input.SetTouches({{0, engine::TouchPhase::Ended, at}});
    Step();
    // Later steps must start without this finger.
    scene->input.Clear();
  }

  std::string Text(const std::string& path) {
    return Object(path).GetComponent<engine::Text>()->text;
  }

  Game& TheGame() { return *Game::Instance(); }

  // One row of a match's story: act runs first, then the other fields are compared with what the
  // scene shows. The text in what only labels a failure.
  struct Moment {
    const char* what;
    std::function<void()> act;
    const char* screens;
    const char* menuAnimation;
    const char* viewpoint;
    GameState state;
  };

  // The moments share one running scene, so each starts where the previous one ended and their
  // order matters. The checks do not stop at a mismatch, so one run reports every moment that
  // differs.
  void Expect(const std::vector<Moment>& road) {
    for (const Moment& m : road) {
      m.act();
      EXPECT_EQ(Screens(), m.screens) << m.what;
      EXPECT_EQ(MenuAnimation(), m.menuAnimation) << m.what;
      EXPECT_EQ(Viewpoint(), m.viewpoint) << m.what;
      EXPECT_EQ(TheGame().state(), m.state) << m.what;
    }
  }

  // Returns the wait instead of performing it. Calling StepSeconds directly inside the list of
  // moments would spend all the time while the list is built, before the first check.
  std::function<void()> Seconds(double s) {
    return [this, s] { StepSeconds(s); };
  }
};

// The waits add up from the tap: 1.1 s for the prepared match, 3.1 s for play, 4.1 s for the
// hidden countdown. Changing one wait shifts all the moments after it.
TEST_F(MainScreens, FollowTheRoadOfAWonMatchBackToTheMenu) {
  Start();
  Expect({
      {"start-up", [] {}, "Title, Menu, Stage Light", "Wait", "Menu", GameState::Ready},
      {"Play tapped", [this] { TapPlay(); }, "Waiting, Stage Light", "Wait", "Menu",
       GameState::WaitingPlayers},
      {"the match is prepared", Seconds(1.1), "Name Tags, HUD, Start Hint, Countdown", "none",
       "Game", GameState::PrepareToStart},
      {"play starts", Seconds(2), "Name Tags, HUD, Countdown", "none", "Game", GameState::Playing},
      {"the countdown hides itself", Seconds(1), "Name Tags, HUD", "none", "Game",
       GameState::Playing},
      {"won, after the end step", [this] { TheGame().Win(), StepSeconds(2.1); },
       "Victory, Menu, Stage Light", "Win", "Menu", GameState::EndGame},
      {"Play tapped for the next match", [this] { TapPlay(); }, "Waiting, Stage Light", "Win",
       "Menu", GameState::WaitingPlayers},
  });
  // The win moved the badge on by one level; the defeat test below expects it to stay at "LEVEL
  // 1".
  EXPECT_EQ(Text("Canvas/Level Badge/Level Label"), "LEVEL 2");
}

TEST_F(MainScreens, ShowTheDefeatScreenAndTheDefeatedMenuCharacter) {
  Start();
  Expect({
      {"a match is played", [this] { TapPlay(), StepSeconds(4); }, "Name Tags, HUD", "none", "Game",
       GameState::Playing},
      {"lost, after the end step", [this] { TheGame().Defeat(), StepSeconds(2.1); },
       "Defeat, Menu, Stage Light", "Defeat", "Menu", GameState::EndGame},
  });
  EXPECT_EQ(Text("Canvas/Level Badge/Level Label"), "LEVEL 1");
}

// One way for a match to end. The name becomes part of the test's name, so it must be unique and
// made of letters and digits only. A playFor of 4 falls in play, 1.5 in the preparation before it.
struct MatchEnd {
  const char* name;
  double playFor;  // seconds from the Play tap to the end
  std::function<void(Game&)> end;
  const char* result;
};

// GoogleTest finds this by argument lookup and prints the name; without it, the parameter would
// show as raw bytes.
void PrintTo(const MatchEnd& c, std::ostream* os) {
  *os << c.name;
}

class MainScreensAfterAMatch : public MainScreens,
                               public ::testing::WithParamInterface<MatchEnd> {};

TEST_P(MainScreensAfterAMatch, ShowOnlyTheResultAndTheMenuThenOnlyTheWaitingScreen) {
  const MatchEnd& c = GetParam();
  Start();
  TapPlay();
  StepSeconds(c.playFor);
  c.end(TheGame());
  // The wait is read from the game's own delays, so it follows their tuning, and it covers both
  // the ends in play and the one before play.
  StepSeconds(TheGame().startLevelDelay + TheGame().endGameDelay);
  EXPECT_EQ(TheGame().state(), GameState::EndGame);
  EXPECT_EQ(Screens(), std::string(c.result) + ", Menu, Stage Light");
  TapPlay();
  EXPECT_EQ(Screens(), "Waiting, Stage Light");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, MainScreensAfterAMatch,
    ::testing::Values(
        MatchEnd{"Won", 4, [](Game& g) { g.Win(); }, "Victory"},
        MatchEnd{"Lost", 4, [](Game& g) { g.Defeat(); }, "Defeat"},
        MatchEnd{"KilledInPlay", 4, [](Game& g) { g.localPlayer()->Kill(); }, "Defeat"},
        MatchEnd{"KilledBeforePlay", 1.5, [](Game& g) { g.localPlayer()->Kill(); }, "Defeat"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainScreens, CountDownAndFollowEveryCharacterWithANameTag) {
  Start();
  TapPlay();
  StepSeconds(1.1);
  EXPECT_EQ(Text("Canvas/Countdown"), "3");
  // Until play starts the HUD shows the whole of the first level's time.
  EXPECT_EQ(Text("Canvas/HUD/Level Time Left"),
            std::to_string(static_cast<int>(std::ceil(TheGame().levels.front()->time))));
  // Tags are compared in child order: one for each enemy in the order of enemies(), then the local
  // player's "You" last.
  std::vector<std::string> names;
  for (const SceneObject* tag : Object("Canvas/Name Tags").Children())
    names.push_back(tag->GetComponentInChildren<engine::Text>()->text);
  std::vector<std::string> expected;
  for (const auto& enemy : TheGame().enemies())
    expected.push_back(enemy->info->Name);
  expected.push_back("You");
  EXPECT_EQ(names, expected);
  StepSeconds(2);
  EXPECT_EQ(Text("Canvas/Countdown"), "GO");
}

TEST_F(MainScreens, HoldTheEnemiesStillUntilGo) {
  Start();
  TapPlay();
  StepSeconds(1.1);
  ASSERT_EQ(TheGame().state(), GameState::PrepareToStart);
  // Holds the starting positions in the order of enemies(), so index i below means the same enemy
  // in both lists.
  std::vector<engine::Vec3> placed;
  for (const auto& enemy : TheGame().enemies()) {
    ASSERT_TRUE(enemy);
    EXPECT_FALSE(enemy->Owner().GetComponent<AI_Player>()->Enabled());
    placed.push_back(enemy->Owner().Position());
  }
  // This reaches 2.9 s after the tap, just short of the start; the 0.3 s further down carries it
  // to 3.2 s, past it. The state is asserted at both points, so a changed delay fails there first.
  StepSeconds(1.8);
  ASSERT_EQ(TheGame().state(), GameState::PrepareToStart);
  for (size_t i = 0; i < placed.size(); ++i) {
    const Player& enemy = *TheGame().enemies()[i];
    EXPECT_LT(glm::distance(enemy.Owner().Position(), placed[i]), 0.01f) << enemy.info->Name;
    EXPECT_EQ(enemy.state(), Player::State::Wait) << enemy.info->Name;
  }
  StepSeconds(0.3);
  ASSERT_EQ(TheGame().state(), GameState::Playing);
  for (const auto& enemy : TheGame().enemies())
    EXPECT_TRUE(enemy->Owner().GetComponent<AI_Player>()->Enabled()) << enemy->info->Name;
}

TEST_F(MainScreens, TellTheResultOverTheArenaUntilTheEndStep) {
  Start();
  TapPlay();
  StepSeconds(4);
  TheGame().localPlayer()->Kill();
  // A single frame is enough for the banner, while the camera still shows the arena. The defeat
  // screen comes only with the end step, checked 2.1 s later.
  Step();
  EXPECT_TRUE(Object("Canvas/HUD/Match Result/Banner").ActiveInHierarchy());
  EXPECT_EQ(Text("Canvas/HUD/Match Result/Banner/Title"), "OUT!");
  EXPECT_EQ(Viewpoint(), "Game");
  StepSeconds(2.1);
  EXPECT_FALSE(Object("Canvas/HUD/Match Result/Banner").ActiveInHierarchy());
  EXPECT_EQ(Screens(), "Defeat, Menu, Stage Light");
}

TEST_F(MainScreens, CelebrateANewSkinOnceAfterTheWinThatBroughtIt) {
  Start();
  TapPlay();
  StepSeconds(3.5);
  // The skin table is the level designer's; here the win is simply told it brought a new skin.
  TheGame().MarkPlayerSkinAsNew(true);
  // The skin must be marked before the win, as the win screen that follows is where it is
  // celebrated.
  TheGame().Win();
  StepSeconds(2.1);
  EXPECT_EQ(Screens(), "Victory, Menu, New Skin, Stage Light");
  ASSERT_TRUE(FXController::Instance()->newSkin_fx);
  const PlayerSkin* skin = MenuScene::Instance()->localPlayer()->Skin();
  // Placed where the skin stood; the character has settled on the podium since.
  EXPECT_LT(
      glm::distance(FXController::Instance()->newSkin_fx->Position(), skin->Owner().Position()),
      0.05f);
  // Showing the celebration uses up the flag, so the same skin is not celebrated twice.
  EXPECT_FALSE(Game::playerProgress()->isNewSkin);

  TapPlay();
  EXPECT_EQ(Screens(), "Waiting, Stage Light");
  EXPECT_FALSE(FXController::Instance()->newSkin_fx);
}

TEST_F(MainScreens, CelebrateARewardLeftPendingByTheLastRunAtStartUp) {
  // Must come before Start, which discards the progress record held in memory and loads the scene
  // that reacts to this flag.
  prefs.SetInt("progress_isNewSkin", 1);
  Start();
  EXPECT_EQ(Screens(), "Title, Menu, New Skin, Stage Light");
  EXPECT_TRUE(FXController::Instance()->newSkin_fx);
}

TEST_F(MainScreens, LightTheMenuStageAndTheArenaEachWithItsOwnLight) {
  Start();
  // Compares addresses, so the main light has to belong to this very object, not merely to one
  // like it.
  EXPECT_EQ(&engine::DirectionalLight::Main(*scene)->Owner(), &Object("Menu Stage/Stage Light"));
  TapPlay();
  StepSeconds(1.1);
  EXPECT_EQ(&engine::DirectionalLight::Main(*scene)->Owner(), &Object("Arena Sun"));
}

TEST_F(MainScreens, OutlineTheCannonRingOfTheLevelBeingPlayed) {
  Start();
  TapPlay();
  StepSeconds(1.1);
  const auto* line = Object("Game").GetComponent<engine::LineRenderer>();
  ASSERT_TRUE(line);
  const auto* spawner = TheGame().currentLevel()->Owner().GetComponent<CannonSpawner>();
  ASSERT_TRUE(spawner);
  const auto& ring = spawner->spawnPointsData();
  ASSERT_GE(ring.size(), 4u);
  // A closed outline: one corner per ring point, and back to the first.
  ASSERT_EQ(line->PositionCount(), static_cast<int>(ring.size()) + 1);
  EXPECT_EQ(line->GetPosition(0), line->GetPosition(line->PositionCount() - 1));
  // The last position is left out because it was just matched with the first: a ring of 4 points
  // gives 5 positions, and corners 0 to 3 are checked. Each corner may match any ring point, so
  // the order around the ring is not tested.
  for (int i = 0; i < line->PositionCount() - 1; ++i) {
    const engine::Vec3 corner = line->GetPosition(i);
    EXPECT_TRUE(std::any_of(ring.begin(), ring.end(),
                            [&](const auto& point) {
                              // A ring entry may have no object; it is skipped before its position
                              // is read.
                              return point.obj &&
                                     glm::distance(point.obj->Owner().Position(), corner) < 1e-4f;
                            }))
        << "corner " << i << " is no ring point";
  }
}

}  // namespace
