// The match roster of the match controller: a fresh local player and enemies on the level's
// spawn ring at the start of every match, and the switches that act on all of them.
#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/ai/AI_Player.h"
#include "game/character/PlayerSpawner.h"
#include "game/match/DataManager.h"
#include "game/match/Game.h"

namespace {

// Names what the roster's data lacks for `wanted` enemies ("" when nothing does).
std::string ShortData(int wanted, size_t infos, size_t colours, int ringPoints) {
  std::string missing;
  auto note = [&](size_t have, const std::string& what) {
    // With 3 wanted, 5 infos, 2 colours and a ring of 3 points, the result is "2 enemy colours, 2
    // free spawn points besides the local player's".
    if (static_cast<int>(have) >= wanted)
      return;
    if (!missing.empty())
      missing += ", ";
    missing += std::to_string(have) + " " + what;
  };
  note(infos, "names and flags");
  note(colours, "enemy colours");
  // One ring point is kept for the local player. The clamp matters for an empty ring: -1 cast to
  // size_t would print as a huge number.
  note(static_cast<size_t>(std::max(0, ringPoints - 1)),
       "free spawn points besides the local player's");
  return missing;
}

}  // namespace

// Without a spawner the previous roster stays untouched. Otherwise the old enemies go first, then
// new enemies are spawned, and the local player is replaced last.
void Game::RespawnPlayers() {
  engine::Scene& scene = GetScene();
  PlayerSpawner* spawner = scene.FindFirst<PlayerSpawner>();
  if (!spawner)
    return;
  spawner->ClearSpawnPoints();
  for (const engine::Ref<Player>& enemy : enemies_) {
    if (enemy)
      scene.Destroy(enemy->Owner());
  }
  enemies_.clear();

  DataManager* data = DataManager::Instance();
  const std::vector<std::shared_ptr<PlayerInfo>> infos =
      data ? data->GetRandomPlayersInfo(enemiesCount) : std::vector<std::shared_ptr<PlayerInfo>>();
  const std::vector<engine::TemplateRef<PlayerSkin>> skins =
      currentAISkinSettings ? currentAISkinSettings->GetRandomSkins(enemiesCount)
                            : std::vector<engine::TemplateRef<PlayerSkin>>();
  // Data below the roster's needs gives the enemies it allows, never a read past its end.
  const int ringPoints = static_cast<int>(spawner->spawnPoints.size());
  // The scarcest source sets the number: 3 wanted with 3 infos, 2 colours and 8 ring points gives
  // 2. The outer max turns an empty ring's -1 into 0. Skins are left out of the minimum because an
  // enemy can do without one.
  const int count = std::max(0, std::min({enemiesCount, static_cast<int>(infos.size()),
                                          static_cast<int>(enemyColors.size()), ringPoints - 1}));
  // Reported once per controller, since the same shortage would otherwise be logged at every
  // match.
  if (count < enemiesCount && !rosterFaultReported_) {
    rosterFaultReported_ = true;
    engine::Log::Error("enemiesCount is " + std::to_string(enemiesCount) + " but the data has " +
                           ShortData(enemiesCount, infos.size(), enemyColors.size(), ringPoints) +
                           "; spawning " + std::to_string(count) + " enemies",
                       this);
  }
  for (int i = 0; i < count; ++i) {
    Player* enemy = spawner->Spawn(enemyPrefab);
    // A failed spawn ends the loop, so enemies_ can hold fewer than count entries but never an
    // empty one from here.
    if (!enemy)
      break;
    enemy->Owner().name = "enemy_" + std::to_string(enemy->InstanceId());
    enemy->SetColor(enemyColors[static_cast<size_t>(i)]);
    enemy->info = infos[static_cast<size_t>(i)];
    // Fewer skins than enemies is allowed: the remaining ones keep the look they were spawned
    // with.
    if (static_cast<size_t>(i) < skins.size())
      enemy->RespawnSkin(skins[static_cast<size_t>(i)]);
    enemies_.emplace_back(enemy);
    // Enabled at once: the enemy is steered while the match is being prepared.
    auto* ai = enemy->Owner().AddComponent<AI_Player>();
    ai->settings = enemyAI;
    ai->target = enemy;
    ai->Initialize(enemyAI);
  }

  if (localPlayer_)
    scene.Destroy(localPlayer_->Owner());
  // A failed spawn leaves the reference empty, so other methods must test localPlayer_ before
  // using it.
  localPlayer_ = spawner->Spawn(localPlayerPrefab);
  if (!localPlayer_)
    return;
  localPlayer_->Owner().name = "LocalPlayer";
  if (data) {
    localPlayer_->info = data->localPlayerInfo;
    localPlayer_->RespawnSkin(data->GetSkin(localPlayerSkin_, true));
  }
}

void Game::StopAI() {
  for (const engine::Ref<Player>& enemy : enemies_) {
    if (!enemy)
      continue;
    // Only the AI component is switched; halting the character itself is left to StopPlayersMove.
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

// The value is not remembered: characters created by a later RespawnPlayers do not get it, so this
// has to be called again after each respawn.
void Game::EnableImmortal(bool value) {
  for (const engine::Ref<Player>& enemy : enemies_) {
    if (enemy)
      enemy->SetIsImmortal(value);
  }
  if (localPlayer_)
    localPlayer_->SetIsImmortal(value);
}

// Enemy AI stays as it was, so an enabled one may steer its character again; StopAI switches it
// off.
void Game::StopPlayersMove(bool stopLocalPlayer) {
  for (const engine::Ref<Player>& enemy : enemies_) {
    if (enemy)
      enemy->Stop();
  }
  if (stopLocalPlayer && localPlayer_)
    localPlayer_->Stop();
}

void Game::EnableInputControl(bool value) {
  // With no input component held the request is dropped, not kept for later.
  if (_playerInput)
    _playerInput->SetEnabled(value);
}
