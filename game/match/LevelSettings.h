#pragma once

#include <memory>

#include "engine/content/Record.h"
#include "engine/content/Template.h"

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
  /// Settings offered to the level's spawners; the cannon spawner takes it. Set in code until
  /// the spawner settings types can be authored.
  std::shared_ptr<engine::Record> cannonSpawner;
  /// Settings offered to the level's spawners; the event spawner takes it. Set in code until
  /// the spawner settings types can be authored.
  std::shared_ptr<engine::Record> eventSpawner;

  static void Describe(engine::TypeBuilder<LevelSettings>& t);
};
