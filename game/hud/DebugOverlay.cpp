/*
 * Switches a target object on while debugging and off otherwise, checked every update.
 */
#include "game/hud/DebugOverlay.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"
#include "game/match/Game.h"

void DebugOverlay::Update() {
  if (!target)
    return;
  const Game* game = Game::Instance();
  // Without a Game instance, the scene's debugView alone decides.
  const bool shown = (game && game->isDebugMod) || GetScene().debugView;
  if (target->ActiveSelf() != shown)
    target->SetActive(shown);
}

void DebugOverlay::Describe(engine::TypeBuilder<DebugOverlay>& t) {
  t.Field("target", &DebugOverlay::target);
}
