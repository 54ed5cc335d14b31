#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/hazards/Cannon.h"
#include "game/hazards/CannonSpawnerSettings.h"
#include "game/hazards/ISpawner.h"
#include "game/hazards/SpawnPoint.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// Places groups of cannons on the free spawn points of a level's cannon ring while a match
/// runs, each turned toward the ring's centre; the group size grows over the schedule.
class CannonSpawner : public engine::Component, public ISpawner {
 public:
  /// One cannon spawn point as the spawner saw it at initialisation.
  struct SpawnPointData {
    /// Where a cannon is placed: the point's world position then, raised by spawnHeight.
    engine::Vec3 position{0};
    /// The cannon placed here; missing or destroyed means the point is free.
    engine::Ref<Cannon> spawnedObj;
    /// The spawn point the record was built from.
    engine::Ref<SpawnPoint> obj;
  };

  /// Centre of the cannon ring: its points are looked up under it and cannons face it.
  engine::Ref<engine::SceneObject> place;
  /// The record in force; InitializeSpawner replaces it with the level's own.
  std::shared_ptr<CannonSpawnerSettings> settings = std::make_shared<CannonSpawnerSettings>();

  /// Size of the next group.
  int cannonsToSpawnCount() const { return cannonsToSpawnCount_; }
  /// Seconds until the group size rises.
  float upTimeLeft() const { return upTimeLeft_; }
  /// Seconds until the next group.
  float spawnGroupTimeLeft() const { return spawnGroupTimeLeft_; }
  /// Seconds left in the schedule.
  float spawnTotalTimeLeft() const { return spawnTotalTimeLeft_; }
  /// The cannon schedule has no start delay, so this always reads 0.
  float spawnStartDelayLeft() const { return 0; }
  /// The cannon spawn points, rebuilt by each InitializeSpawner.
  const std::vector<SpawnPointData>& spawnPointsData() const { return spawnPointsData_; }

  bool isStarted() const override { return _isStarted; }
  void InitializeSpawner(std::shared_ptr<engine::Record> settings) override;
  void ResetSpawner() override;
  void StartSpawner() override;
  void StopSpawner() override;
  void ClearSpawnObjects() override;

  /// Whether the record names no cannon template.
  bool settingsIsNull() const;
  /// A free spawn point drawn at random, or nullptr when none is free (valid during the call).
  SpawnPointData* GetRandomFreeSpawnPoint();
  /// Raises the group size by one, kept within the record's bounds.
  void UpCannonsCount();
  /// Starts one group: each of its cannons is placed after its own random delay.
  void SpawnCannons();
  /// Places one cannon on a free spawn point now.
  void SpawnCannon();

  static void Describe(engine::TypeBuilder<CannonSpawner>& t);

 protected:
  void Awake() override;
  void Update() override;

 private:
  engine::Routine PlaceAfter(float delay);

  bool _isStarted = false;
  int cannonsToSpawnCount_ = 0;
  float upTimeLeft_ = 0;
  float spawnGroupTimeLeft_ = 0;
  float spawnTotalTimeLeft_ = 0;
  std::vector<SpawnPointData> spawnPointsData_;
};
