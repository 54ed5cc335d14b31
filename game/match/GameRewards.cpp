// Skin rewards of the match controller: a win that lands on a reward level gives the local
// player a new skin, which the menu stage then shows once.
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "game/match/DataManager.h"
#include "game/match/FXController.h"
#include "game/match/Game.h"
#include "game/match/UI.h"

// Only an exact match counts here, and the first matching row wins: with rows for levels 5 and 10,
// level 7 gives nothing. SpawnLevel reads the same list differently, taking the nearest row at or
// below the level.
void Game::UpdatePlayerSkin() {
  const LevelSkinData* record = nullptr;
  for (const LevelSkinData& row : levelSkinDataList) {
    if (row.levelId == currentLevelId_) {
      record = &row;
      break;
    }
  }
  engine::Log::Info("currentLevelId: " + std::to_string(currentLevelId_) +
                    ", levelSkinData: " + (record ? "LevelSkinData" : ""));
  if (!record)
    return;
  const PlayerSkin* reward = record->playerSkinReward.Prototype();
  if (!reward)
    return;
  const int id = reward->id;
  const DataManager* data = DataManager::Instance();
  const PlayerSkin* standard = data ? data->skinStandart.Prototype() : nullptr;
  // The flag is only ever raised here, so an earlier unshown reward survives a win that brings a
  // worn or standard skin. Without a DataManager there is no standard skin to compare, and every
  // changed id counts as new.
  if (id != localPlayerSkin_ && !(standard && id == standard->id))
    MarkPlayerSkinAsNew(true);
  localPlayerSkin_ = id;
}

void Game::MarkPlayerSkinAsNew(bool value) {
  // SaveProgress overwrites the record's level and skin but leaves this flag alone, which is how a
  // value set here reaches the store.
  if (!playerProgress_)
    playerProgress_ = std::make_unique<PlayerProgress>();
  playerProgress_->isNewSkin = value;
}

void Game::EnableNewSkinFX(engine::Vec3 position) {
  if (FXController* fx = FXController::Instance())
    fx->SpawnFXSingle_newSkin(position);
  if (UI* ui = UI::Instance(); ui && ui->newSkin_txt)
    ui->newSkin_txt->Owner().SetActive(true);
}

void Game::DisableNewSkinFX() {
  if (FXController* fx = FXController::Instance())
    fx->RemoveFX_newSkin();
  if (UI* ui = UI::Instance(); ui && ui->newSkin_txt)
    ui->newSkin_txt->Owner().SetActive(false);
}
