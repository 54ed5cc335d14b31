/*
 * Forwards each ray query to the scene's PhysicsWorld, which is looked up again on every call, so
 * no pointer is held between queries. The trigger choice is first reduced to the plain bool the
 * world takes. A scene without a world answers as if the ray met nothing.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::Physics {

namespace {

// UseGlobal reads queriesHitTriggers at the time of the call, so a change applies from the next
// query on; Ignore fails both tests.
bool HitsTriggers(QueryTriggerInteraction query) {
  return query == QueryTriggerInteraction::Collide ||
         (query == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
}

}  // namespace

std::vector<RaycastHit> RaycastAll(Scene& scene, Vec3 origin, Vec3 direction, float maxDistance,
                                   int layerMask, QueryTriggerInteraction query) {
  PhysicsWorld* world = scene.FindSystem<PhysicsWorld>();
  if (!world)
    return {};
  return world->RaycastAll(origin, direction, maxDistance, layerMask, HitsTriggers(query));
}

size_t RaycastNonAlloc(Scene& scene, Vec3 origin, Vec3 direction, float maxDistance,
                       std::vector<RaycastHit>& hits, int layerMask,
                       QueryTriggerInteraction query) {
  // Emptied before the lookup, so without a world the caller gets 0 and no hits left from an
  // earlier ray.
  hits.clear();
  if (PhysicsWorld* world = scene.FindSystem<PhysicsWorld>())
    world->RaycastAll(origin, direction, maxDistance, layerMask, HitsTriggers(query), hits);
  return hits.size();
}

bool RayHitsCollider(Scene& scene, const Collider& collider, Vec3 origin, Vec3 direction,
                     float maxDistance, int layerMask, QueryTriggerInteraction query) {
  PhysicsWorld* world = scene.FindSystem<PhysicsWorld>();
  return world && world->RayHitsCollider(collider, origin, direction, maxDistance, layerMask,
                                         HitsTriggers(query));
}

bool RayHitsTagged(Scene& scene, Vec3 origin, Vec3 direction, float maxDistance,
                   std::string_view tag, int layerMask, QueryTriggerInteraction query) {
  PhysicsWorld* world = scene.FindSystem<PhysicsWorld>();
  // The world copies the tag when it first lists it, so the caller's string need only last for
  // this call.
  return world &&
         world->RayHitsTagged(origin, direction, maxDistance, tag, layerMask, HitsTriggers(query));
}

std::optional<RaycastHit> RaycastCollider(Scene& scene, const Collider& collider, Vec3 origin,
                                          Vec3 direction, float maxDistance, int layerMask,
                                          QueryTriggerInteraction query) {
  PhysicsWorld* world = scene.FindSystem<PhysicsWorld>();
  if (!world)
    return std::nullopt;
  // A collider registered with another scene's world gives nullopt here.
  return world->RaycastCollider(collider, origin, direction, maxDistance, layerMask,
                                HitsTriggers(query));
}

std::optional<RaycastHit> Raycast(Scene& scene, Vec3 origin, Vec3 direction, float maxDistance,
                                  int layerMask, QueryTriggerInteraction query) {
  // Gathers and sorts every hit to keep one: hits at 5, 2 and 9 come back as 2, 5, 9 and the front
  // is 2. The sort is stable, so on a tie the hit gathered first wins.
  std::vector<RaycastHit> hits =
      RaycastAll(scene, origin, direction, maxDistance, layerMask, query);
  if (hits.empty())
    return std::nullopt;
  return hits.front();
}

}  // namespace engine::Physics
