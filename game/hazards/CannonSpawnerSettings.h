#pragma once

#include <string>

#include "engine/content/Record.h"
#include "engine/content/Template.h"

namespace engine {
template <class T>
class TypeBuilder;
}

class Cannon;

/// Tuning of a level's cannon spawner: the cannon template, group sizes and the schedule.
class CannonSpawnerSettings : public engine::Record {
 public:
  /// The cannon template; without it the spawner stays idle.
  engine::TemplateRef<Cannon> prefab;
  /// Carried in level data; nothing reads it.
  std::string spawnPointTag = "SpawnPoint";
  /// Height added to each spawn point's world position.
  float spawnHeight = 0.1f;
  /// Turn each new cannon to face the centre of the ring horizontally.
  bool lookAtCentr = true;
  /// Cannons per group at the start of the schedule; the lower bound of the group size.
  int startCannons = 1;
  /// Upper bound of the group size (1 to 20 in the editor).
  int maxCannons = 3;
  /// Seconds after which the group size rises by one.
  float upCannonsCountTime = 7;
  /// Each cannon of a group is placed after its own random delay up to this many seconds.
  float spawnDelayMax = 0.3f;
  /// Shortest interval between two groups, seconds.
  float spawnGroupDelayMin = 3;
  /// Longest interval between two groups, seconds.
  float spawnGroupDelayMax = 5;
  /// Carried in level data; the cannon schedule begins at once.
  float spawnStartDelay = 7;
  /// How long the schedule runs after the spawner starts, seconds.
  float spawnTotalTime = 58;

  static void Describe(engine::TypeBuilder<CannonSpawnerSettings>& t);
};
