#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"

namespace engine {

class Collider;
class Rigidbody;
class Scene;

/// Whether a query sees trigger colliders.
enum class QueryTriggerInteraction {
  /// As Physics::queriesHitTriggers says.
  UseGlobal = 0,
  /// Triggers are skipped.
  Ignore = 1,
  /// Triggers are hit.
  Collide = 2,
};

/// One hit of a ray.
struct RaycastHit {
  /// The collider hit (a compound child is reported as its own collider).
  Collider* collider = nullptr;
  /// The collider's rigid body, or nullptr for a static collider.
  Rigidbody* rigidbody = nullptr;
  /// World position of the hit.
  Vec3 point{0};
  /// Unit surface normal at the hit.
  Vec3 normal{0};
  /// Distance from the ray's origin.
  float distance = 0;
};

/// Scene queries against the physics world.
namespace Physics {

/// Every layer but the ignore-raycast one.
inline constexpr int kDefaultRaycastLayers = ~(1 << Layers::kIgnoreRaycast);
/// Every layer.
inline constexpr int kAllLayers = ~0;

/// Whether queries asked with QueryTriggerInteraction::UseGlobal see triggers.
inline bool queriesHitTriggers = true;

/// Every collider the ray meets within `maxDistance`, nearest first. The direction is
/// normalised; a zero direction hits nothing. Only colliders whose object's layer is in
/// `layerMask` count.
std::vector<RaycastHit> RaycastAll(
    Scene& scene, Vec3 origin, Vec3 direction, float maxDistance,
    int layerMask = kDefaultRaycastLayers,
    QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);

/// RaycastAll into `hits` (emptied first; its storage is reused, so a frame's ray allocates
/// nothing once the list has grown); returns the number of hits.
size_t RaycastNonAlloc(Scene& scene, Vec3 origin, Vec3 direction, float maxDistance,
                       std::vector<RaycastHit>& hits, int layerMask = kDefaultRaycastLayers,
                       QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);

/// The nearest hit of the ray on `collider` alone, exactly as RaycastAll would list it with
/// the same mask and trigger choice; costs one shape test instead of a walk of the world.
std::optional<RaycastHit> RaycastCollider(
    Scene& scene, const Collider& collider, Vec3 origin, Vec3 direction, float maxDistance,
    int layerMask = kDefaultRaycastLayers,
    QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);

/// Whether RaycastCollider would report a hit (cheaper when only the yes or no matters).
bool RayHitsCollider(Scene& scene, const Collider& collider, Vec3 origin, Vec3 direction,
                     float maxDistance, int layerMask = kDefaultRaycastLayers,
                     QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);

/// Whether the ray meets a collider whose object is tagged `tag`, with the same mask and
/// trigger choice as RaycastAll. Only colliders with that tag are tested, so the cost does not
/// grow with the rest of the world, and a static, trigger or query-only sphere, box or capsule
/// is tested in closed form where its object stands now, with no sync of the world: the exact
/// answer, which Bullet's own ray test (RaycastAll) can miss by a little near an edge. Tags are
/// read as colliders join the world (and whenever colliders join or leave it): a tag is set
/// before its object wakes, as content does.
bool RayHitsTagged(Scene& scene, Vec3 origin, Vec3 direction, float maxDistance,
                   std::string_view tag, int layerMask = kDefaultRaycastLayers,
                   QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);

/// The nearest hit of the ray, as RaycastAll counts hits.
std::optional<RaycastHit> Raycast(
    Scene& scene, Vec3 origin, Vec3 direction, float maxDistance,
    int layerMask = kDefaultRaycastLayers,
    QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);

}  // namespace Physics

}  // namespace engine
