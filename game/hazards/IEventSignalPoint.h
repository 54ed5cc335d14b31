#pragma once

#include "engine/core/Math.h"

/// A place inside an event template where a hazard element will appear, announced in advance
/// by a warning signal.
class IEventSignalPoint {
 public:
  virtual ~IEventSignalPoint() = default;

  /// The place relative to its parent object; added unrotated and unscaled to the spawn point.
  virtual engine::Vec3 position() const = 0;
};
