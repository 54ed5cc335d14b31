// The progress store of the match controller: three integers in the scene's prefs store.
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/prefs/PrefsStore.h"
#include "game/match/Game.h"

namespace {
constexpr const char* kLevelKey = "progress_level";
constexpr const char* kSkinKey = "progress_skin";
constexpr const char* kNewSkinKey = "progress_isNewSkin";
}  // namespace

void PlayerProgress::ReadFrom(const engine::PrefsStore& store) {
  if (store.HasKey(kLevelKey))
    currentLevel = store.GetInt(kLevelKey);
  if (store.HasKey(kSkinKey))
    currentSkin = store.GetInt(kSkinKey);
  if (store.HasKey(kNewSkinKey))
    isNewSkin = store.GetInt(kNewSkinKey) > 0;
}

void PlayerProgress::WriteTo(engine::PrefsStore& store) const {
  store.SetInt(kLevelKey, currentLevel);
  store.SetInt(kSkinKey, currentSkin);
  store.SetInt(kNewSkinKey, isNewSkin ? 1 : 0);
}

void Game::LoadProgress() {
  if (!playerProgress_)
    playerProgress_ = std::make_unique<PlayerProgress>();
  PlayerProgress& progress = *playerProgress_;
  if (const engine::PrefsStore* prefs = GetScene().prefs)
    progress.ReadFrom(*prefs);
  currentLevelId_ = progress.currentLevel;
  localPlayerSkin_ = progress.currentSkin;
  engine::Log::Info("load skin id: " + std::to_string(progress.currentSkin));
}

void Game::SaveProgress() {
  if (!playerProgress_)
    playerProgress_ = std::make_unique<PlayerProgress>();
  PlayerProgress& progress = *playerProgress_;
  progress.currentLevel = currentLevelId_;
  progress.currentSkin = localPlayerSkin_;
  engine::Log::Info("save skin id: " + std::to_string(progress.currentSkin));
  engine::PrefsStore* prefs = GetScene().prefs;
  if (!prefs)
    return;
  progress.WriteTo(*prefs);
  // A save that fails does not stop the game: the store logs why and keeps the values for the
  // next save, the HUD's ProgressNotice tells the player, and the runner's report and exit
  // status say so.
  prefs->Save();
}

void Game::ResetProgress() {
  playerProgress_ = std::make_unique<PlayerProgress>();
  currentLevelId_ = 1;
  SaveProgress();
}
