// The match roster of the match controller, with the hooks for skin rewards and the cannons
// line. The roster places every character at its template's pose; the spawn ring, the enemies'
// looks and AI, skin rewards and the cannons line arrive with their own subsystems.
#include <string>

#include "engine/core/Scene.h"
#include "game/match/Game.h"

void Game::RespawnPlayers() {
  engine::Scene& scene = GetScene();
  for (const engine::Ref<Player>& enemy : enemies_) {
    if (enemy)
      scene.Destroy(enemy->Owner());
  }
  enemies_.clear();
  if (enemyPrefab) {
    for (int i = 0; i < enemiesCount; ++i) {
      Player* enemy = enemyPrefab.Instantiate(scene);
      if (!enemy)
        break;
      enemy->Owner().name = "enemy_" + std::to_string(enemy->InstanceId());
      enemies_.emplace_back(enemy);
    }
  }
  if (localPlayer_)
    scene.Destroy(localPlayer_->Owner());
  localPlayer_ = localPlayerPrefab ? localPlayerPrefab.Instantiate(scene) : nullptr;
  if (localPlayer_)
    localPlayer_->Owner().name = "LocalPlayer";
}

void Game::StopAI() {}

void Game::StartAI() {}

void Game::EnableImmortal(bool value) {
  for (const engine::Ref<Player>& enemy : enemies_) {
    if (enemy)
      enemy->SetIsImmortal(value);
  }
  if (localPlayer_)
    localPlayer_->SetIsImmortal(value);
}

void Game::StopPlayersMove(bool stopLocalPlayer) {
  for (const engine::Ref<Player>& enemy : enemies_) {
    if (enemy)
      enemy->Stop();
  }
  if (stopLocalPlayer && localPlayer_)
    localPlayer_->Stop();
}

void Game::EnableInputControl(bool value) {
  if (_playerInput)
    _playerInput->SetEnabled(value);
}

void Game::RedrawCannonsLine() {}
