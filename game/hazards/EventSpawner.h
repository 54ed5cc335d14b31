#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "game/hazards/EventSpawnerSettings.h"
#include "game/hazards/ISpawner.h"
#include "game/hazards/SpawnPoint.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// Runs the timed hazard events of a level: at intervals it picks an allowed event point,
/// announces the event with signals where its charges will appear, and spawns it there. By
/// default the countdown to the next event stands still while a spawned event still exists.
class EventSpawner : public engine::Component, public ISpawner {
 public:
  /// The record in force; InitializeSpawner replaces it with the level's own.
  std::shared_ptr<EventSpawnerSettings> settings = std::make_shared<EventSpawnerSettings>();

  /// The allowed event points, rebuilt by each InitializeSpawner.
  const std::vector<engine::Ref<SpawnPoint>>& spawnPoints() const { return spawnPoints_; }
  /// The event instances spawned since the last clear (destroyed ones may still be listed).
  const std::vector<engine::Ref<engine::SceneObject>>& currentEvents() const {
    return currentEvents_;
  }
  /// Seconds until the next event.
  float timeToNextEvent() const { return timeToNextEvent_; }
  /// Seconds of start delay left.
  float spawnStartDelayLeft() const { return spawnStartDelayLeft_; }
  /// Seconds left in the schedule.
  float spawnTotalTimeLeft() const { return spawnTotalTimeLeft_; }
  /// Index in spawnPoints of the next event, drawn when its signals are shown.
  int nextSpawnPointIndex() const { return nextSpawnPointIndex_; }

  bool isStarted() const override { return _isStarted; }
  void InitializeSpawner(std::shared_ptr<engine::Record> settings) override;
  void ResetSpawner() override;
  void StartSpawner() override;
  void StopSpawner() override;
  void ClearSpawnObjects() override;

  /// Whether the record names no signal template.
  bool settingsIsNull() const;
  /// Destroys the event instances that still exist; with `resetTimeToNext` the countdown to
  /// the next event is drawn anew.
  void ClearAllActiveEvents(bool resetTimeToNext);
  /// Chooses the next event point and shows a signal at each of its charges' places.
  void PrepareToNextEvent();
  /// Shows one warning signal at a world position for eventSignalTime seconds.
  void ShowEventSignal(engine::Vec3 position);
  /// Spawns the chosen event at its point.
  void SpawnNextEvent();

  static void Describe(engine::TypeBuilder<EventSpawner>& t);

 protected:
  void Awake() override;
  void Update() override;

  /// Whether no spawned event instance still exists.
  bool allEventsIsEnd() const;

  /// The signals of the next event have been shown.
  bool _signalCurrentEvent = false;

 private:
  float DrawEventDelay() const;

  bool _isStarted = false;
  std::vector<engine::Ref<SpawnPoint>> spawnPoints_;
  std::vector<engine::Ref<engine::SceneObject>> currentEvents_;
  float timeToNextEvent_ = 0;
  float spawnStartDelayLeft_ = 0;
  float spawnTotalTimeLeft_ = 0;
  int nextSpawnPointIndex_ = 0;
};
