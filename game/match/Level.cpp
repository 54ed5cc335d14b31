/*
 * Keeps the level's record and passes its two hazard records to the spawners on the level's own
 * object.
 */
#include "game/match/Level.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/SceneObject.h"

void Level::Describe(engine::TypeBuilder<Level>& t) {
  t.Field("settings", &Level::settings);
}

void Level::Initialize(std::shared_ptr<LevelSettings> levelSettings) {
  settings = std::move(levelSettings);
  if (!settings)
    return;
  for (ISpawner* spawner : Spawners()) {
    // Every spawner is offered both records whatever its kind, so each implementation must cope
    // with both.
    spawner->InitializeSpawner(settings->cannonSpawner);
    spawner->InitializeSpawner(settings->eventSpawner);
  }
}

bool Level::isInitialized() const {
  return settings && settings->prefab;
}

std::vector<ISpawner*> Level::Spawners() const {
  return Owner().GetComponents<ISpawner>();
}
