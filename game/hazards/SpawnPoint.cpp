/*
 * Describes a placement point's template and ring order by name.
 */
#include "game/hazards/SpawnPoint.h"

#include "engine/content/TypeBuilder.h"

void SpawnPoint::Describe(engine::TypeBuilder<SpawnPoint>& t) {
  t.Field("prefab", &SpawnPoint::prefab);
  t.Field("number", &SpawnPoint::number);
}
