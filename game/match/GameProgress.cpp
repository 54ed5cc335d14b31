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

void Game::LoadProgress() {
  if (!playerProgress_)
    playerProgress_ = std::make_unique<PlayerProgress>();
  PlayerProgress& progress = *playerProgress_;
  if (const engine::PrefsStore* prefs = GetScene().prefs) {
    if (prefs->HasKey(kLevelKey))
      progress.currentLevel = prefs->GetInt(kLevelKey);
    if (prefs->HasKey(kSkinKey))
      progress.currentSkin = prefs->GetInt(kSkinKey);
    if (prefs->HasKey(kNewSkinKey))
      progress.isNewSkin = prefs->GetInt(kNewSkinKey) > 0;
  }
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
  prefs->SetInt(kLevelKey, progress.currentLevel);
  prefs->SetInt(kSkinKey, progress.currentSkin);
  prefs->SetInt(kNewSkinKey, progress.isNewSkin ? 1 : 0);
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
