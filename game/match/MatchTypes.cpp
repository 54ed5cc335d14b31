/*
 * Makes the match types known to the type registry. The Describe functions bind the fields of the
 * plain records to string keys, and RegisterMatchTypes enters the enums, records and components
 * under their type names. Keys and names are separate strings, so renaming a C++ member or class
 * does not change them.
 */
#include "game/match/MatchTypes.h"

#include "engine/content/TypeBuilder.h"
#include "game/match/CameraController.h"
#include "game/match/DataManager.h"
#include "game/match/FXController.h"
#include "game/match/Game.h"
#include "game/match/GameState.h"
#include "game/match/Level.h"
#include "game/match/LevelSettings.h"
#include "game/match/LevelSkinData.h"
#include "game/match/MenuScene.h"
#include "game/match/PlayerInfo.h"
#include "game/match/UI.h"

void PlayerInfo::Describe(engine::TypeBuilder<PlayerInfo>& t) {
  t.Field("Name", &PlayerInfo::Name);
  t.Field("flag", &PlayerInfo::flag);
}

void LevelSettings::Describe(engine::TypeBuilder<LevelSettings>& t) {
  t.Field("prefab", &LevelSettings::prefab);
  t.Field("id", &LevelSettings::id);
  // Marked as a duration in seconds, unlike the plain level number above.
  t.Field("time", &LevelSettings::time).Seconds();
  t.Field("cannonSpawner", &LevelSettings::cannonSpawner);
  t.Field("eventSpawner", &LevelSettings::eventSpawner);
}

void LevelSkinData::Describe(engine::TypeBuilder<LevelSkinData>& t) {
  t.Field("levelId", &LevelSkinData::levelId);
  t.Field("aiSkinSettings", &LevelSkinData::aiSkinSettings);
  t.Field("playerSkinReward", &LevelSkinData::playerSkinReward);
}

void RegisterMatchTypes() {
  engine::TypeRegistry& r = engine::TypeRegistry::Instance();
  // The names and numbers are written out by hand and must match the enumerators of GameState; a
  // state added there needs its own pair here.
  r.RegisterEnum<GameState>(
      "GameState",
      {{"Ready", 0}, {"WaitingPlayers", 1}, {"PrepareToStart", 2}, {"Playing", 3}, {"EndGame", 4}});
  r.RegisterEnum<GameResult>("GameResult", {{"Win", 0}, {"Defeat", 1}});
  r.Register<PlayerInfo>("PlayerInfo");
  r.Register<LevelSettings>("LevelSettings");
  r.Register<LevelSkinData>("LevelSkinData");
  r.Register<Level>("Level");
  r.Register<Game>("Game");
  r.Register<CameraController>("CameraController");
  r.Register<DataManager>("DataManager");
  r.Register<FXController>("FXController");
  r.Register<UI>("UI");
  r.Register<MenuScene>("MenuScene");
}
