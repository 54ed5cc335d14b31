#pragma once

#include "engine/content/Record.h"
#include "engine/content/Template.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// Tuning of a level's event spawner: the event timeline, the signal template and which event
/// kinds are allowed.
class EventSpawnerSettings : public engine::Record {
 public:
  /// Shortest time from one event (or from initialisation) to the next, seconds.
  float eventDelayMin = 3;
  /// Longest such time, seconds.
  float eventDelayMax = 3;
  /// Signals are shown this long before their event; also each signal's lifetime, seconds.
  float eventSignalTime = 3;
  /// Time from the spawner's start before its schedule begins, seconds.
  float spawnStartDelay = 7;
  /// How long the schedule runs after the start delay, seconds.
  float spawnTotalTime = 53;
  /// The warning signal template; without it the spawner stays idle.
  engine::TemplateRef<engine::SceneObject> signalPrefab;
  /// The countdown to the next event stands still while a spawned event still exists.
  bool freezeTimeOnCurrentEvent = true;
  /// Events whose template root is tagged "Obstacle_saw" are allowed.
  bool saw = true;
  /// Events whose template root is tagged "Obstacle_laser" are allowed.
  bool laser = true;
  /// Events whose template root is tagged "Obstacle_cannons" are allowed.
  bool cannons = true;
  /// Events whose template root is tagged "Obstacle_spikes" are allowed.
  bool spikes = true;

  static void Describe(engine::TypeBuilder<EventSpawnerSettings>& t);
};
