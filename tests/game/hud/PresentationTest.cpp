// The HUD's presentation parts: the result shown from the moment a match is decided, the local
// player's own name tag, the pop of a changing text, and the debug readout kept for someone
// debugging.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/character/Player.h"
#include "game/hud/DebugOverlay.h"
#include "game/hud/MatchResultUI.h"
#include "game/hud/PlayersUIController.h"
#include "game/hud/PopIn.h"
#include "tests/game/match/MatchFixture.h"

namespace {

using arena::testing::MatchFixture;

// One way to end a match and what the banner must then show. winColour picks which of the
// component's two colours the title is compared with.
struct ResultCase {
  const char* name;
  std::function<void(Game&)> end;
  const char* title;
  const char* detail;
  bool winColour;
};

class MatchResult : public MatchFixture, public ::testing::WithParamInterface<ResultCase> {
 protected:
  // MatchResultUI sits on the root and the banner is its child, so hiding the banner leaves the
  // component running and able to show it again. The references are set before the first step.
  void SetUp() override {
    Build();
    engine::SceneObject& root = scene->CreateObject("Result");
    banner = &scene->CreateObject("Banner", &root);
    title = scene->CreateObject("Title", banner).AddComponent<engine::Text>();
    detail = scene->CreateObject("Detail", banner).AddComponent<engine::Text>();
    ui = root.AddComponent<MatchResultUI>();
    ui->banner = banner;
    ui->title_txt = title;
    ui->detail_txt = detail;
    Step();
  }

  engine::SceneObject* banner = nullptr;
  engine::Text* title = nullptr;
  engine::Text* detail = nullptr;
  MatchResultUI* ui = nullptr;
};

// Walks one match through its states by its own delays, so changed delay values do not break the
// test: waiting, preparing, playing, ended, then a second search. The banner is checked at every
// stage.
TEST_P(MatchResult, IsShownFromTheMomentTheMatchIsDecidedUntilItsEndStep) {
  const ResultCase& c = GetParam();
  EXPECT_FALSE(banner->ActiveSelf());
  game->FindGame();
  StepSeconds(game->waitingPlayersTime);
  EXPECT_EQ(game->state(), GameState::PrepareToStart);
  EXPECT_FALSE(banner->ActiveSelf());
  StepSeconds(game->startLevelDelay);
  EXPECT_EQ(game->state(), GameState::Playing);
  EXPECT_FALSE(banner->ActiveSelf());

  c.end(*game);
  // One step is enough for the decision to reach the banner, also when the match ends through the
  // player's death and not by a direct call.
  Step();
  ASSERT_EQ(game->state(), GameState::EndGame);
  EXPECT_TRUE(banner->ActiveSelf());
  EXPECT_EQ(title->text, c.title);
  EXPECT_EQ(detail->text, c.detail);
  EXPECT_EQ(title->color, c.winColour ? ui->winColor : ui->defeatColor);
  // Through the whole end delay, and gone with the end step.
  StepSeconds(game->endGameDelay - 0.1);
  EXPECT_TRUE(banner->ActiveSelf());
  // This goes 0.1 s past the end delay. The state is still EndGame while the banner is gone, so
  // its visibility cannot depend on the state alone.
  StepSeconds(0.2);
  EXPECT_EQ(game->state(), GameState::EndGame);
  EXPECT_FALSE(banner->ActiveSelf());
  // The next match starts without it.
  game->FindGame();
  StepSeconds(game->waitingPlayersTime + 0.1);
  EXPECT_FALSE(banner->ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(
    Endings, MatchResult,
    ::testing::Values(
        ResultCase{"Win", [](Game& g) { g.Win(); }, "TIME!", "YOU SURVIVED", true},
        ResultCase{"KilledByACharge", [](Game& g) { g.localPlayer()->Kill(); }, "OUT!", "", false},
        ResultCase{"AnyOtherDefeat", [](Game& g) { g.Defeat(); }, "DEFEAT", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// KindOf needs only the result and the player, so no match is built. A missing player counts as a
// plain defeat, and a win stays a win even when the player is dead.
TEST(MatchResultKind, ADefeatIsOutOnlyWhenTheLocalPlayerDied) {
  engine::Scene scene;
  Player* player = scene.CreateObject("p").AddComponent<Player>();
  EXPECT_EQ(MatchResultUI::KindOf(GameResult::Win, player), MatchResultUI::Kind::Win);
  EXPECT_EQ(MatchResultUI::KindOf(GameResult::Defeat, player), MatchResultUI::Kind::Defeat);
  EXPECT_EQ(MatchResultUI::KindOf(GameResult::Defeat, nullptr), MatchResultUI::Kind::Defeat);
  player->Kill();
  EXPECT_EQ(MatchResultUI::KindOf(GameResult::Defeat, player), MatchResultUI::Kind::Out);
  EXPECT_EQ(MatchResultUI::KindOf(GameResult::Win, player), MatchResultUI::Kind::Win);
}

using Pop = arena::testing::SceneFixture;

TEST_F(Pop, StartsLargeOnShowingAndOnEachNewTextThenSettlesToItsSize) {
  engine::SceneObject& o = scene->CreateObject("count");
  // Scale, duration and the elements' own sizes are set before activation, which starts the first
  // pop at once: 100 * 2 gives a font size of 200 and 300 * 2 a disc of 600, without a step.
  o.SetActive(false);
  auto* disc = o.AddComponent<engine::Image>();
  disc->size = {300, 300};
  auto* text = o.AddComponent<engine::Text>();
  text->size = {300, 200};
  text->fontSize = 100;
  text->text = "3";
  auto* pop = o.AddComponent<PopIn>();
  pop->scale = 2;
  pop->duration = 0.5f;
  o.SetActive(true);
  EXPECT_EQ(text->fontSize, 200);
  EXPECT_EQ(disc->size, engine::Vec2(600, 600));
  // Half of the duration has passed. An even shrink from 200 to 100 would stand at 150 here, so a
  // smaller value proves that the pop slows towards its end.
  StepSeconds(0.25);
  EXPECT_GT(text->fontSize, 100);
  EXPECT_LT(text->fontSize, 150);  // fast at first
  // 0.55 s in total, past the duration of 0.5, so the sizes must be exactly the original ones with
  // no remainder.
  StepSeconds(0.3);
  EXPECT_EQ(text->fontSize, 100);
  EXPECT_EQ(disc->size, engine::Vec2(300, 300));
  EXPECT_EQ(text->size, engine::Vec2(300, 200));

  // The component notices a changed text by itself in the next step, and that frame shows the full
  // scale again.
  text->text = "2";
  Step();
  EXPECT_EQ(text->fontSize, 200);
  StepSeconds(0.6);
  EXPECT_EQ(text->fontSize, 100);
  // Hidden in the middle of a pop, it is left at its own size.
  text->text = "1";
  Step();
  // No step follows: the sizes are restored by the deactivation itself.
  o.SetActive(false);
  EXPECT_EQ(text->fontSize, 100);
  EXPECT_EQ(disc->size, engine::Vec2(300, 300));
}

// A match in play whose characters have tags from a template with a mark. The mark is inactive in
// the template, so it shows only where something switches it on.
class LocalTag : public MatchFixture {
 protected:
  void SetUp() override {
    Build();
    AddContent("templates/test/tag.json", R"({
      "name": "Tag",
      "components": [{"type": "UIElement", "size": [100, 28]},
                     {"type": "PlayerUI", "name_txt": "Name", "localMark": "Mark"}],
      "children": [{"name": "Mark", "active": false, "components": [{"type": "Image"}]},
                   {"name": "Name", "components": [{"type": "Text"}]}]})");
    engine::SceneObject& canvas = scene->CreateObject("Canvas");
    canvas.AddComponent<engine::Canvas>();
    tags = &scene->CreateObject("Tags", &canvas);
    // The controller must exist before play starts, since it makes tags at the moment characters
    // are created.
    auto* controller = canvas.AddComponent<PlayersUIController>();
    controller->uiPrefab =
        engine::TemplateRef<PlayerUI>(Assets().LoadTemplate("templates/test/tag.json"));
    controller->uiParent = tags;
    Step();
    PlayToPlaying();
  }

  // The local player's tag is last among the tags, the only one marked.
  void ExpectLocalTagOnTop() {
    // A failed ASSERT leaves only this helper, not the calling test; it keeps back() from being
    // used on an empty list.
    ASSERT_FALSE(tags->Children().empty());
    const auto* last = tags->Children().back()->GetComponent<PlayerUI>();
    EXPECT_EQ(last->player(), game->localPlayer());
    for (const engine::SceneObject* t : tags->Children()) {
      const auto* tag = t->GetComponent<PlayerUI>();
      EXPECT_EQ(tag->localMark->ActiveSelf(), tag->player() == game->localPlayer())
          << tag->name_txt->text;
    }
  }

  engine::SceneObject* tags = nullptr;
};

TEST_F(LocalTag, IsMarkedAsTheLocalPlayersAndDrawnOverTheOthers) {
  // One tag for each enemy and one for the local player.
  ASSERT_EQ(tags->Children().size(), game->enemies().size() + 1);
  ExpectLocalTagOnTop();
  // A tag made later (an enemy's second restore) would come after it: the next frame puts the
  // local player's tag back on top.
  tags->Children().front()->SetAsLastSibling();
  // Confirms that the order really was disturbed, as otherwise the check after the step would
  // prove nothing.
  EXPECT_NE(tags->Children().back()->GetComponent<PlayerUI>()->player(), game->localPlayer());
  Step();
  ExpectLocalTagOnTop();
}

using DebugReadout = MatchFixture;

// Either of two switches, the scene's debugView or the game's isDebugMod, is enough to show the
// readout, and clearing debugView hides it again.
TEST_F(DebugReadout, ShowsOnlyInDebugModeOrWhileADebugViewIsOpen) {
  Build();
  engine::SceneObject& readout = scene->CreateObject("FPS");
  // The overlay lives on another object than its target, so it keeps running while the target is
  // inactive.
  scene->CreateObject("Overlay").AddComponent<DebugOverlay>()->target = &readout;
  Step();
  EXPECT_FALSE(readout.ActiveSelf());
  scene->debugView = true;
  Step();
  EXPECT_TRUE(readout.ActiveSelf());
  scene->debugView = false;
  Step();
  EXPECT_FALSE(readout.ActiveSelf());
  game->isDebugMod = true;
  Step();
  EXPECT_TRUE(readout.ActiveSelf());
}

}  // namespace
