#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "game/hazards/ISpawner.h"
#include "game/match/LevelSettings.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// The root of an arena: holds the record it was initialised with and hands it to the
/// spawners on its own object.
class Level : public engine::Component {
 public:
  /// The record this instance was initialised with; until then the template's own.
  std::shared_ptr<LevelSettings> settings;

  /// Keeps `levelSettings` and offers both of its spawner records to every spawner.
  void Initialize(std::shared_ptr<LevelSettings> levelSettings);
  /// Whether the held record names a level template.
  bool isInitialized() const;
  /// The spawners on the level's own object, in component order (children's are not driven).
  std::vector<ISpawner*> Spawners() const;

  static void Describe(engine::TypeBuilder<Level>& t);
};
