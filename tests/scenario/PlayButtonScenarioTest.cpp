// A player's road through one match, headless: a finger taps the menu's Play button where the
// main scene places it, the match is played, won, and the next level waits.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentSource.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "game/GameTypes.h"
#include "tests/fixtures/SimRun.h"

namespace {

// The Play button's rectangle as the main scene file lays it out.
engine::Rect PlayButtonRect() {
  engine::RegisterEngineTypes();
  RegisterGameTypes();
  engine::AssetDatabase assets(std::make_unique<engine::DirectorySource>(ARENA_CONTENT_DIR));
  auto scene = std::make_unique<engine::Scene>();
  assets.LoadScene("scenes/main.json", *scene);
  const engine::SceneObject* button = scene->Find("Canvas/Menu/PlayButton");
  const engine::Rect rect = button && button->GetComponent<engine::Button>()
                                ? button->GetComponent<engine::Button>()->ScreenRect()
                                : engine::Rect{};
  scene.reset();
  return rect;
}

// Script lines of a finger put down at `at` and lifted 0.1 s later, from 0.1 s on.
std::string Tap(engine::Vec2 at) {
  const std::string xy =
      std::to_string(static_cast<int>(at.x)) + " " + std::to_string(static_cast<int>(at.y));
  return "0.1 touch began " + xy + "\n0.2 touch ended " + xy + "\n";
}

class PlayButtonScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    button = PlayButtonRect();
    ASSERT_GT(button.size.x, 0) << "the main scene has no Play button";
  }

  engine::Rect button;
  arena::testing::SimScenario scenario;
};

TEST_F(PlayButtonScenario, ATapOnPlayStartsAMatchAndAWinLeadsToTheNextLevel) {
  const auto playing = scenario.Play(Tap(button.Center()), {"--seconds", "4"});
  ASSERT_EQ(playing.exitCode, 0) << playing.err;
  EXPECT_EQ(playing.report["state"], "Playing");
  EXPECT_EQ(playing.out, "load skin id: -1\nStartGame\n");

  const auto won = scenario.Play(Tap(button.Center()) + "5 win\n", {"--seconds", "8"});
  ASSERT_EQ(won.exitCode, 0) << won.err;
  EXPECT_EQ(won.report["state"], "EndGame");
  EXPECT_EQ(won.report["currentLevelId"], 2);
  EXPECT_EQ(won.report["matches"]["wins"], 1);
  EXPECT_EQ(scenario.Stored("progress_level"), 2);
}

TEST_F(PlayButtonScenario, ATapBesideThePlayButtonStaysOnTheMenu) {
  const engine::Vec2 above(button.Center().x, button.Max().y + 20);
  const auto run = scenario.Play(Tap(above), {"--seconds", "4"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.report["state"], "Ready");
  EXPECT_EQ(run.out, "load skin id: -1\n");
}

}  // namespace
