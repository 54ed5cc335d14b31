#pragma once

#include <vector>

#include "engine/content/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/character/Player.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// A ring of start points around a reference object of the arena, computed once when the
/// spawner is created; new characters are put on free points chosen at random.
class PlayerSpawner : public engine::Component {
 public:
  /// One start point of the ring.
  struct SpawnPoint {
    /// World position a character is put at.
    engine::Vec3 position{0};
    /// Angle of the point on the ring, degrees (stored only).
    float angle = 0;
    /// The character last put on this point.
    engine::Ref<Player> spawnedObj;

    /// Free when nobody was put here, the one put here is gone, or it has died.
    bool IsFree() const;
  };

  /// Centre of the ring; its forward direction points at the first point (none: the spawner's
  /// own object).
  engine::Ref<engine::SceneObject> place;
  /// Distance from `place` to every point before spawnHeight is added.
  float spawnDistance = 2;
  /// Added to the height of every point.
  float spawnHeight = 1;
  /// Number of points on the ring (none for zero or less).
  int players = 4;
  /// The ring, in order of increasing angle (empty until the spawner is created).
  std::vector<SpawnPoint> spawnPoints;

  /// Marks every point free; the characters are not touched.
  void ClearSpawnPoints();
  /// Instantiates `prefab` and puts the new character on a random free point, which it then
  /// occupies. With no free point nothing is made: an error line is written and none returned.
  Player* Spawn(const engine::TemplateRef<Player>& prefab);
  /// A random free point, or nullptr when none is free.
  SpawnPoint* GetRandomFreeSpawnPoint();

  static void Describe(engine::TypeBuilder<PlayerSpawner>& t);

 protected:
  void Awake() override;
};
