// The match roster of the match controller, with the hooks for skin rewards and the cannons
// line. The roster places every character at its template's pose and gives every enemy its AI;
// the spawn ring, the enemies' looks, skin rewards and the cannons line arrive with their own
// subsystems.
#include <string>

#include "engine/core/Scene.h"
#include "game/ai/AI_Player.h"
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
      // Enabled at once: the enemy is steered while the match is being prepared.
      auto* ai = enemy->Owner().AddComponent<AI_Player>();
      ai->settings = enemyAI;
      ai->target = enemy;
      ai->Initialize(enemyAI);
    }
  }
  if (localPlayer_)
    scene.Destroy(localPlayer_->Owner());
  localPlayer_ = localPlayerPrefab ? localPlayerPrefab.Instantiate(scene) : nullptr;
  if (localPlayer_)
    localPlayer_->Owner().name = "LocalPlayer";
}

void Game::StopAI() {
  for (const engine::Ref<Player>& enemy : enemies_) {
    if (!enemy)
      continue;
    if (auto* ai = enemy->Owner().GetComponent<AI_Player>())
      ai->SetEnabled(false);
  }
}

void Game::StartAI() {
  for (const engine::Ref<Player>& enemy : enemies_) {
    if (!enemy)
      continue;
    if (auto* ai = enemy->Owner().GetComponent<AI_Player>())
      ai->SetEnabled(true);
  }
}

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

