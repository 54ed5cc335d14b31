#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Assert.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsRecords.h"

namespace engine {

namespace {

constexpr float kMaxRayLength = 1e5f;
// How much wider than an object's bounds a single-collider ray test looks.
constexpr float kRayBoundsSlack = 0.05f;

/// Whether a ray with `layerMask` sees the collider's object's layer.
bool OnMask(int layerMask, const ColliderRecord& c) {
  const int layer = c.collider->Owner().layer;
  return layer >= 0 && layer < 32 && (layerMask >> layer & 1) != 0;
}

/// Collects every hit of a ray, keeping the compound child of each.
struct RayCallback final : btCollisionWorld::RayResultCallback {
  using Hit = PhysicsWorld::RayHit;

  RayCallback(int mask, bool triggers, std::vector<Hit>& out)
      : layerMask(mask), hitTriggers(triggers), hits(out) {
    hits.clear();
  }

  bool OnMask(const ColliderRecord& c) const { return engine::OnMask(layerMask, c); }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    switch (KindOf(o)) {
      case ObjectKind::Body:
        return ChildCount(o) > 0;  // layers are tested per child
      case ObjectKind::Trigger:
        return hitTriggers && OnMask(*static_cast<const ColliderRecord*>(o->getUserPointer()));
      case ObjectKind::Static:
        return OnMask(*static_cast<const ColliderRecord*>(o->getUserPointer()));
      case ObjectKind::Query: {
        const auto& c = *static_cast<const ColliderRecord*>(o->getUserPointer());
        return (hitTriggers || !c.builtTrigger) && OnMask(c);
      }
      case ObjectKind::Swept:
        break;  // not a Bullet object
    }
    return false;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRecord* c = ColliderOf(r.m_collisionObject, child);
    if (c && OnMask(*c)) {
      const btVector3 normal =
          normalInWorldSpace
              ? r.m_hitNormalLocal
              : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      hits.push_back({c, r.m_hitFraction, FromBt(normal)});
    }
    return m_closestHitFraction;  // unchanged: keep collecting every hit
  }

  int layerMask;
  bool hitTriggers;
  std::vector<Hit>& hits;
};

/// Whether the world's ray test walks down to `object`: the ray from `from` to `to` crosses the
/// bounds of its leaf in the broadphase tree, tested as the tree walk tests them.
bool RayReachesLeaf(const btCollisionObject& object, const btVector3& from, const btVector3& to) {
  const auto* proxy = static_cast<const btDbvtProxy*>(object.getBroadphaseHandle());
  if (!proxy || !proxy->leaf)
    return false;
  btVector3 direction = to - from;
  direction.normalize();
  btVector3 inverse;
  unsigned int signs[3];
  for (int i = 0; i < 3; ++i) {
    inverse[i] =
        direction[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / direction[i];
    signs[i] = inverse[i] < btScalar(0);
  }
  const btVector3 bounds[2] = {proxy->leaf->volume.Mins(), proxy->leaf->volume.Maxs()};
  btScalar enter = 1;
  return btRayAabb2(from, inverse, signs, bounds, enter, 0, direction.dot(to - from));
}

}  // namespace

// Queries -----------------------------------------------------------------------------------------

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                                 int layerMask, bool hitTriggers) {
  std::vector<RaycastHit> hits;
  RaycastAll(origin, direction, maxDistance, layerMask, hitTriggers, hits);
  return hits;
}

void PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                              bool hitTriggers, std::vector<RaycastHit>& hits) {
  hits.clear();
  const float length = glm::length(direction);
  if (!(length > 1e-6f) || !(maxDistance > 0))
    return;
  SyncTransforms();
  const Vec3 unit = direction / length;
  const float reach = std::min(maxDistance, kMaxRayLength);
  RayCallback callback(layerMask, hitTriggers, rayHits_);
  world_->rayTest(ToBt(origin), ToBt(origin + unit * reach), callback);
  queryWorld_->rayTest(ToBt(origin), ToBt(origin + unit * reach), callback);
  if (hitTriggers) {
    for (const SweptRow& row : sweptSpheres_) {
      if (!row.collider || !OnMask(layerMask, *row.collider))
        continue;
      if (const std::optional<RayHit> hit = RaySweptSphere(row, origin, unit, reach))
        rayHits_.push_back(*hit);
    }
  }
  for (const RayHit& h : rayHits_)
    hits.push_back(MakeHit(h, origin, unit, reach));
  rayHits_.clear();
  // Nearest first, equal distances in the order Bullet reported them. Rays meet few colliders;
  // the insertion sort keeps them stable without the merge sort's scratch buffer.
  for (size_t i = 1; i < hits.size(); ++i) {
    for (size_t j = i; j > 0 && hits[j].distance < hits[j - 1].distance; --j)
      std::swap(hits[j], hits[j - 1]);
  }
}

RaycastHit PhysicsWorld::MakeHit(const RayHit& h, Vec3 origin, Vec3 unit, float reach) {
  RaycastHit hit;
  hit.collider = h.collider->collider;
  hit.rigidbody = h.collider->body ? h.collider->body->body : nullptr;
  hit.distance = h.fraction * reach;
  hit.point = origin + unit * hit.distance;
  hit.normal = SafeNormalize(h.normal);
  return hit;
}

bool PhysicsWorld::RayHitsCollider(const Collider& collider, Vec3 origin, Vec3 direction,
                                   float maxDistance, int layerMask, bool hitTriggers) {
  const float length = glm::length(direction);
  if (!(length > 1e-6f) || !(maxDistance > 0))
    return false;
  SyncTransforms();
  return RayHitsSynced(collider, SphereOf(collider, layerMask, hitTriggers), origin, direction,
                       length, maxDistance, layerMask, hitTriggers);
}

bool PhysicsWorld::RayHitsTagged(Vec3 origin, Vec3 direction, float maxDistance,
                                 std::string_view tag, int layerMask, bool hitTriggers) {
  const float length = glm::length(direction);
  if (!(length > 1e-6f) || !(maxDistance > 0))
    return false;
  SyncTransforms();
  auto list = std::find_if(tagged_.begin(), tagged_.end(),
                           [tag](const TaggedColliders& t) { return t.tag == tag; });
  if (list == tagged_.end()) {
    list = tagged_.insert(tagged_.end(), TaggedColliders{std::string(tag), {}});
    ListTagged(*list);
  }
  for (const ColliderRecord* c : list->colliders) {
    const Collider& collider = *c->collider;
    if (collider.Owner().tag == tag &&
        RayHitsSynced(collider, SphereOf(collider, layerMask, hitTriggers), origin, direction,
                      length, maxDistance, layerMask, hitTriggers)) {
      return true;
    }
  }
  return false;
}

void PhysicsWorld::ListTagged(TaggedColliders& list) const {
  list.colliders.clear();
  for (const auto& c : colliders_) {
    if (c->collider->Owner().tag == list.tag)
      list.colliders.push_back(c.get());
  }
}

PhysicsWorld::SphereTarget PhysicsWorld::SphereOf(const Collider& collider, int layerMask,
                                                  bool hitTriggers) const {
  SphereTarget s;
  const ColliderRecord* c = collider.record_;
  ENGINE_ASSERT(!c || collider.world_ != this || c->collider == &collider,
                "a registered collider's record is its own");
  if (c && collider.world_ == this && c->placed && c->kind == ObjectKind::Swept) {
    const SweptRow& row = sweptSpheres_[c->sweptRow];
    s.isSphere = true;
    s.filteredOut = !hitTriggers || !OnMask(layerMask, *c);
    s.radius = row.radius;
    s.centre = row.to;
    return s;
  }
  if (!c || collider.world_ != this || !c->placed || c->kind == ObjectKind::Body || !c->object ||
      !c->object->getBroadphaseHandle() || c->shape->getShapeType() != SPHERE_SHAPE_PROXYTYPE) {
    return s;
  }
  s.isSphere = true;
  // What the ray callback's filter asks of an object of its own: triggers when asked for, and
  // a layer in the mask.
  const int layer = collider.Owner().layer;
  const bool trigger =
      c->kind == ObjectKind::Trigger || (c->kind == ObjectKind::Query && c->builtTrigger);
  s.filteredOut =
      (trigger && !hitTriggers) || layer < 0 || layer >= 32 || (layerMask >> layer & 1) == 0;
  s.radius = static_cast<const btSphereShape&>(*c->shape).getRadius();
  s.centre = FromBt(c->object->getWorldTransform().getOrigin());
  return s;
}

bool PhysicsWorld::RayHitsSynced(const Collider& collider, const SphereTarget& sphere, Vec3 origin,
                                 Vec3 direction, float length, float maxDistance, int layerMask,
                                 bool hitTriggers) {
  // A sphere of its own (a sensor, a charge) is judged in closed form where the answer is
  // plain: a ray that passes well outside it, or one that starts well outside and passes well
  // inside. Near its surface (or from inside) Bullet's own test decides, so every answer is
  // the one RaycastAll gives.
  if (sphere.isSphere) {
    if (sphere.filteredOut)
      return false;
    const Vec3 along = direction / length * std::min(maxDistance, kMaxRayLength);
    const Vec3 toCentre = sphere.centre - origin;
    const float t = std::clamp(glm::dot(toCentre, along) / glm::dot(along, along), 0.0f, 1.0f);
    const Vec3 offset = toCentre - along * t;
    const float passing2 = glm::dot(offset, offset);
    const float outer = sphere.radius + kRayBoundsSlack;
    if (passing2 > outer * outer)
      return false;
    const float inner = std::max(sphere.radius - kRayBoundsSlack, 0.0f);
    if (passing2 < inner * inner && glm::dot(toCentre, toCentre) > outer * outer)
      return true;
  }
  return RaycastCollider(collider, origin, direction, maxDistance, layerMask, hitTriggers)
      .has_value();
}

std::optional<RaycastHit> PhysicsWorld::RaycastCollider(const Collider& collider, Vec3 origin,
                                                        Vec3 direction, float maxDistance,
                                                        int layerMask, bool hitTriggers) {
  const float length = glm::length(direction);
  if (!(length > 1e-6f) || !(maxDistance > 0))
    return std::nullopt;
  SyncTransforms();
  const ColliderRecord* c = collider.record_;
  if (!c || collider.world_ != this || !c->placed ||
      (c->kind == ObjectKind::Body && !(c->body && c->body->inWorld))) {
    return std::nullopt;
  }
  ENGINE_ASSERT(c->collider == &collider, "a registered collider's record is its own");
  const Vec3 unit = direction / length;
  const float reach = std::min(maxDistance, kMaxRayLength);
  if (c->kind == ObjectKind::Swept) {
    const std::optional<RayHit> hit =
        hitTriggers && OnMask(layerMask, *c)
            ? RaySweptSphere(sweptSpheres_[c->sweptRow], origin, unit, reach)
            : std::nullopt;
    return hit ? std::optional<RaycastHit>(MakeHit(*hit, origin, unit, reach)) : std::nullopt;
  }
  btCollisionObject* object = c->kind == ObjectKind::Body
                                  ? static_cast<btCollisionObject*>(c->body->rigid.get())
                                  : c->object.get();
  if (!object || !object->getBroadphaseHandle())
    return std::nullopt;
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + unit * reach);
  // Bullet's shape test can report a grazing hit a little outside a shape, so the world's own
  // cull decides too: the ray must cross the bounds of the object's leaf in the broadphase tree.
  if (!RayReachesLeaf(*object, from, to))
    return std::nullopt;
  RayCallback callback(layerMask, hitTriggers, rayHits_);
  if (!callback.needsCollision(object->getBroadphaseHandle()))
    return std::nullopt;
  btTransform fromPose;
  fromPose.setIdentity();
  fromPose.setOrigin(from);
  btTransform toPose;
  toPose.setIdentity();
  toPose.setOrigin(to);
  btCollisionWorld::rayTestSingle(fromPose, toPose, object, object->getCollisionShape(),
                                  object->getWorldTransform(), callback);
  std::optional<RaycastHit> nearest;
  for (const RayHit& h : rayHits_) {
    if (h.collider != c)
      continue;
    const RaycastHit hit = MakeHit(h, origin, unit, reach);
    if (!nearest || hit.distance < nearest->distance)
      nearest = hit;
  }
  rayHits_.clear();
  return nearest;
}

}  // namespace engine
