#pragma once

#include <memory>

#include "engine/content/Record.h"
#include "engine/content/Template.h"
#include "game/hazards/CannonSpawnerSettings.h"
#include "game/hazards/EventSpawnerSettings.h"

namespace engine {
template <class T>
class TypeBuilder;
}

class Level;

/// One level of the catalogue: its arena template, number, length and hazard settings.
class LevelSettings : public engine::Record {
 public:
  /// The arena template; its root carries a Level.
  engine::TemplateRef<Level> prefab;
  /// The level number this record is for.
  int id = 0;
  /// Length of the level in seconds.
  float time = 60;
  /// Settings offered to the level's spawners; the cannon spawner takes it.
  std::shared_ptr<CannonSpawnerSettings> cannonSpawner;
  /// Settings offered to the level's spawners; the event spawner takes it.
  std::shared_ptr<EventSpawnerSettings> eventSpawner;

  static void Describe(engine::TypeBuilder<LevelSettings>& t);
};
