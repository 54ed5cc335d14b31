/*
 * Runs the menu stage around one character, held in localPlayer_ and built from the Game's player
 * template. Enabling and respawning both go through RespawnLocalPlayer, which discards the old
 * character before making, placing and dressing the new one. The animation calls do nothing while
 * the stage has no character.
 */
#include "game/match/MenuScene.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody.h"
#include "game/character/Player.h"
#include "game/character/PlayerSkin.h"
#include "game/match/DataManager.h"
#include "game/match/Game.h"

void MenuScene::Awake() {
  instance_ = this;
}

void MenuScene::OnDestroy() {
  // A newer stage may already have taken the static reference; clearing it only when it still
  // names this one keeps the newer stage reachable.
  if (instance_.Get() == this)
    instance_ = nullptr;
}

Player* MenuScene::localPlayer() const {
  return localPlayer_.Get();
}

void MenuScene::EnableScene() {
  SetEnabled(true);
  RespawnLocalPlayer();
}

void MenuScene::DisableScene() {
  if (localPlayer_)
    GetScene().Destroy(localPlayer_->Owner());
  SetEnabled(false);
}

void MenuScene::RespawnLocalPlayer() {
  if (localPlayer_)
    GetScene().Destroy(localPlayer_->Owner());
  Game* game = Game::Instance();
  // Without a Game the reference is emptied too, so it does not go on naming the character just
  // destroyed.
  localPlayer_ = game ? game->localPlayerPrefab.Instantiate(GetScene()) : nullptr;
  Player* p = localPlayer_.Get();
  if (!p)
    return;
  // Physics may not turn the character, so it keeps the facing set below.
  if (p->rb())
    p->rb()->SetConstraints(engine::RigidbodyConstraints::FreezeRotation);
  if (playerPosition) {
    p->Owner().SetPosition(playerPosition->Position());
    p->Owner().SetRotation(playerPosition->Rotation());
  }
  p->SetIsImmortal(true);
  const PlayerProgress* progress = Game::playerProgress();
  const DataManager* data = DataManager::Instance();
  // Without any progress the id falls back to -1, the same value that stands for no chosen skin.
  if (data)
    p->RespawnSkin(data->GetSkin(progress ? progress->currentSkin : -1, true));
  PlayWaitAnimation();
}

void MenuScene::UpdatePlayerRewardState() {
  Game* game = Game::Instance();
  if (!game)
    return;
  const PlayerProgress* progress = Game::playerProgress();
  if (progress && progress->isNewSkin) {
    const Player* p = localPlayer_.Get();
    const PlayerSkin* skin = p ? p->Skin() : nullptr;
    // With no character or skin to stand at, the effect is placed at the world origin.
    game->EnableNewSkinFX(skin ? skin->Owner().Position() : engine::Vec3(0));
    // Once the mark is cleared, the next call takes the other branch and hides the effect.
    game->MarkPlayerSkinAsNew(false);
  } else {
    game->DisableNewSkinFX();
  }
}

void MenuScene::PlayWinAnimation() {
  if (localPlayer_)
    localPlayer_->PlayWinAnimation();
}

void MenuScene::PlayDefeatAnimation() {
  if (localPlayer_)
    localPlayer_->PlayDefeatAnimation();
}

void MenuScene::PlayWaitAnimation() {
  if (localPlayer_)
    localPlayer_->PlayWaitAnimation();
}

void MenuScene::Describe(engine::TypeBuilder<MenuScene>& t) {
  t.Field("playerPosition", &MenuScene::playerPosition);
  t.Method("EnableScene", &MenuScene::EnableScene);
  t.Method("DisableScene", &MenuScene::DisableScene);
  t.Method("RespawnLocalPlayer", &MenuScene::RespawnLocalPlayer);
  t.Method("UpdatePlayerRewardState", &MenuScene::UpdatePlayerRewardState);
  t.Method("PlayWinAnimation", &MenuScene::PlayWinAnimation);
  t.Method("PlayDefeatAnimation", &MenuScene::PlayDefeatAnimation);
  t.Method("PlayWaitAnimation", &MenuScene::PlayWaitAnimation);
}
