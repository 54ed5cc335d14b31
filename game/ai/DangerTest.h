#pragma once

#include <cmath>

#include "engine/core/Math.h"

/// Whether a ray from `from` along `direction` (any length but zero) enters the sphere at
/// `centre` of `radius` from outside within a reach whose square is `reach2`: the closed form of
/// a ray query that counts only that sphere (a ray that starts inside it does not count, as a
/// ray cast sees no sphere it starts in). No square root unless the sphere lies beyond the
/// middle of the reach.
inline bool PathEntersSphereWithin(engine::Vec3 from, engine::Vec3 direction, float reach2,
                                   engine::Vec3 centre, float radius) {
  const engine::Vec3 toCentre = centre - from;
  const float along = glm::dot(toCentre, direction);  // distance to the nearest point x |direction|
  if (along <= 0)
    return false;  // heads away (or has no direction)
  const float length2 = glm::dot(direction, direction);
  if (!(length2 > 1e-12f) || !(reach2 > 0))
    return false;
  const float distance2 = glm::dot(toCentre, toCentre);
  const float radius2 = radius * radius;
  if (distance2 <= radius2)
    return false;  // starts inside
  // Squared distance of the path from the centre, times |direction|^2.
  const float miss = distance2 * length2 - along * along;
  if (miss > radius2 * length2)
    return false;
  // The nearest point lies within the reach: the path enters before it.
  if (along * along <= reach2 * length2)
    return true;
  const float entry = along / std::sqrt(length2) - std::sqrt(radius2 - miss / length2);
  return entry <= std::sqrt(reach2);
}

/// PathEntersSphereWithin for a reach of `reach`.
inline bool PathEntersSphere(engine::Vec3 from, engine::Vec3 direction, float reach,
                             engine::Vec3 centre, float radius) {
  return reach > 0 && PathEntersSphereWithin(from, direction, reach * reach, centre, radius);
}
