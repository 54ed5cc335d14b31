#pragma once

#include <memory>
#include <typeinfo>

#include "engine/content/Record.h"

/// What the match controller drives every hazard spawner of a level through.
class ISpawner {
 public:
  virtual ~ISpawner() = default;

  /// Whether the spawner runs its schedule (between StartSpawner and StopSpawner).
  virtual bool isStarted() const = 0;
  /// Takes `settings` when its exact run-time type is the spawner's own settings type; any other
  /// record, or none, leaves the spawner exactly as it was.
  virtual void InitializeSpawner(std::shared_ptr<engine::Record> settings) = 0;
  /// Re-arms the timers and counters from the held record.
  virtual void ResetSpawner() = 0;
  /// Starts the schedule from the next frame tick on.
  virtual void StartSpawner() = 0;
  /// Stops the schedule; hazards already placed keep running.
  virtual void StopSpawner() = 0;
  /// Destroys the hazards this spawner placed that still exist.
  virtual void ClearSpawnObjects() = 0;
};

/// The record as an `S` when its exact run-time type is `S` (a derived type does not count),
/// otherwise none; spawners use it to pick their own record out of a level's records.
template <class S>
std::shared_ptr<S> ExactSettings(const std::shared_ptr<engine::Record>& settings) {
  if (!settings)
    return nullptr;
  const engine::Record& record = *settings;
  if (typeid(record) != typeid(S))
    return nullptr;
  return std::static_pointer_cast<S>(settings);
}
