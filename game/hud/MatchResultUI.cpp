/*
 * Polls the match controller every frame and turns its state and pending result into a banner. A
 * result counts only while the state is EndGame, and shown_ makes the texts be written once, on
 * the first frame the result is seen. When the result goes away the banner is hidden and the flag
 * cleared, which readies both for the next match.
 */
#include "game/hud/MatchResultUI.h"

#include "engine/content/TypeBuilder.h"
#include "game/character/Player.h"
#include "game/match/Game.h"

MatchResultUI::Kind MatchResultUI::KindOf(GameResult result, const Player* localPlayer) {
  if (result == GameResult::Win)
    return Kind::Win;
  // A local player that is gone cannot be asked whether it died, so that case is told as a plain
  // defeat.
  return localPlayer && localPlayer->isDead() ? Kind::Out : Kind::Defeat;
}

void MatchResultUI::Update() {
  const Game* game = Game::Instance();
  const std::optional<GameResult> result =
      game && game->state() == GameState::EndGame ? game->pendingResult() : std::nullopt;
  if (!result) {
    shown_ = false;
    if (banner && banner->ActiveSelf())
      banner->SetActive(false);
  } else if (!shown_) {
    // A result can only have come from an existing controller, so game needs no null check here.
    Show(KindOf(*result, game->localPlayer()));
  }
}

void MatchResultUI::Show(Kind kind) {
  shown_ = true;
  const std::string& title =
      kind == Kind::Win ? winTitle : (kind == Kind::Out ? outTitle : defeatTitle);
  const std::string& detail =
      kind == Kind::Win ? winDetail : (kind == Kind::Out ? outDetail : defeatDetail);
  if (title_txt) {
    title_txt->text = title;
    title_txt->color = kind == Kind::Win ? winColor : defeatColor;
  }
  if (detail_txt)
    detail_txt->text = detail;
  if (banner)
    banner->SetActive(true);
}

void MatchResultUI::Describe(engine::TypeBuilder<MatchResultUI>& t) {
  t.Field("banner", &MatchResultUI::banner);
  t.Field("title_txt", &MatchResultUI::title_txt);
  t.Field("detail_txt", &MatchResultUI::detail_txt);
  t.Field("winTitle", &MatchResultUI::winTitle);
  t.Field("winDetail", &MatchResultUI::winDetail);
  t.Field("outTitle", &MatchResultUI::outTitle);
  t.Field("outDetail", &MatchResultUI::outDetail);
  t.Field("defeatTitle", &MatchResultUI::defeatTitle);
  t.Field("defeatDetail", &MatchResultUI::defeatDetail);
  t.Field("winColor", &MatchResultUI::winColor);
  t.Field("defeatColor", &MatchResultUI::defeatColor);
}
