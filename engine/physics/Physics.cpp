#include "engine/physics/Physics.h"

#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::Physics {

std::vector<RaycastHit> RaycastAll(Scene& scene, Vec3 origin, Vec3 direction, float maxDistance,
                                   int layerMask, QueryTriggerInteraction query) {
  PhysicsWorld* world = scene.FindSystem<PhysicsWorld>();
  if (!world)
    return {};
  const bool hitTriggers = query == QueryTriggerInteraction::Collide ||
                           (query == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
  return world->RaycastAll(origin, direction, maxDistance, layerMask, hitTriggers);
}

std::optional<RaycastHit> Raycast(Scene& scene, Vec3 origin, Vec3 direction, float maxDistance,
                                  int layerMask, QueryTriggerInteraction query) {
  std::vector<RaycastHit> hits =
      RaycastAll(scene, origin, direction, maxDistance, layerMask, query);
  if (hits.empty())
    return std::nullopt;
  return hits.front();
}

}  // namespace engine::Physics
