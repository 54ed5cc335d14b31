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
  const int layer = c.collider->Owner().Layer();
  return layer >= 0 && layer < 32 && (layerMask >> layer & 1) != 0;
}

/// Whether a ray sees a collider with a collision object of its own: triggers when asked for
/// (a query-only collider counts as one when built as one), and a layer in the mask.
bool RaySeesOwnObject(const ColliderRecord& c, int layerMask, bool hitTriggers) {
  switch (c.kind) {
    case ObjectKind::Trigger:
      return hitTriggers && OnMask(layerMask, c);
    case ObjectKind::Static:
      return OnMask(layerMask, c);
    case ObjectKind::Query:
      return (hitTriggers || !c.builtTrigger) && OnMask(layerMask, c);
    case ObjectKind::Body:
    case ObjectKind::Swept:
      break;  // a compound's child, or not a Bullet object
  }
  return false;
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
    if (KindOf(o) == ObjectKind::Body)
      return ChildCount(o) > 0;  // layers are tested per child
    return RaySeesOwnObject(*static_cast<const ColliderRecord*>(o->getUserPointer()), layerMask,
                            hitTriggers);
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

/// Whether the segment from `from` to `to` meets the box of half extents `half` about the
/// origin (slab test).
bool SegmentMeetsBox(const btVector3& from, const btVector3& to, const btVector3& half) {
  const btVector3 d = to - from;
  btScalar enter = 0;
  btScalar leave = 1;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) {
      if (std::abs(from[i]) > half[i])
        return false;
      continue;
    }
    const btScalar inverse = btScalar(1) / d[i];
    btScalar a = (-half[i] - from[i]) * inverse;
    btScalar b = (half[i] - from[i]) * inverse;
    if (a > b)
      std::swap(a, b);
    enter = std::max(enter, a);
    leave = std::min(leave, b);
    if (enter > leave)
      return false;
  }
  return true;
}

/// The squared distance from `p` to the segment from `a` to `b`.
btScalar PointSegmentDistance2(const btVector3& p, const btVector3& a, const btVector3& b) {
  const btVector3 ab = b - a;
  const btScalar length2 = ab.length2();
  const btScalar t =
      length2 > 0 ? std::clamp((p - a).dot(ab) / length2, btScalar(0), btScalar(1)) : 0;
  return (a + ab * t - p).length2();
}

/// The squared distance between the segments p1-q1 and p2-q2.
btScalar SegmentDistance2(const btVector3& p1, const btVector3& q1, const btVector3& p2,
                          const btVector3& q2) {
  const btVector3 d1 = q1 - p1;
  const btVector3 d2 = q2 - p2;
  const btVector3 r = p1 - p2;
  const btScalar a = d1.length2();
  const btScalar e = d2.length2();
  if (a <= 0)
    return PointSegmentDistance2(p1, p2, q2);
  if (e <= 0)
    return PointSegmentDistance2(p2, p1, q1);
  const btScalar b = d1.dot(d2);
  const btScalar c = d1.dot(r);
  const btScalar f = d2.dot(r);
  const btScalar denominator = a * e - b * b;
  btScalar s = denominator > 0 ? std::clamp((b * f - c * e) / denominator, btScalar(0), btScalar(1))
                               : btScalar(0);
  btScalar t = (b * s + f) / e;
  if (t < 0) {
    t = 0;
    s = std::clamp(-c / a, btScalar(0), btScalar(1));
  } else if (t > 1) {
    t = 1;
    s = std::clamp((b - c) / a, btScalar(0), btScalar(1));
  }
  return (p1 + d1 * s - (p2 + d2 * t)).length2();
}

/// Whether the segment from `from` to `to`, starting outside, enters everything within
/// `radius` of the segment from `a` to `b` (a sphere when they are one point, else a capsule).
bool SegmentEntersRoundShape(const btVector3& from, const btVector3& to, const btVector3& a,
                             const btVector3& b, btScalar radius) {
  const btScalar radius2 = radius * radius;
  return PointSegmentDistance2(from, a, b) > radius2 && SegmentDistance2(from, to, a, b) <= radius2;
}

/// Whether the ray from `from` to `to` enters a sphere, box or capsule posed at `pose`, in
/// closed form, or nothing for other shapes. A ray starting inside does not hit the shape, as
/// with Bullet's ray test of any convex shape. Bullet's convex cast can also report a hit a
/// little beside a box's edge; the exact answer is the one given here.
std::optional<bool> RayEntersShape(const btCollisionShape& shape, const btTransform& pose,
                                   const btVector3& from, const btVector3& to) {
  const btVector3 localFrom = pose.invXform(from);
  const btVector3 localTo = pose.invXform(to);
  switch (shape.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE: {
      const btVector3 centre(0, 0, 0);
      return SegmentEntersRoundShape(localFrom, localTo, centre, centre,
                                     static_cast<const btSphereShape&>(shape).getRadius());
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& capsule = static_cast<const btCapsuleShape&>(shape);
      btVector3 end(0, 0, 0);
      end[capsule.getUpAxis()] = capsule.getHalfHeight();
      return SegmentEntersRoundShape(localFrom, localTo, -end, end, capsule.getRadius());
    }
    case BOX_SHAPE_PROXYTYPE: {
      const btVector3 half = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
      const bool inside = std::abs(localFrom.x()) <= half.x() &&
                          std::abs(localFrom.y()) <= half.y() &&
                          std::abs(localFrom.z()) <= half.z();
      return !inside && SegmentMeetsBox(localFrom, localTo, half);
    }
    default:
      return std::nullopt;
  }
}

/// Whether a collider has a collision object of its own in a world (a trigger, a static or a
/// query-only collider): then its shape and pose are all a ray test needs.
bool HasOwnObject(const ColliderRecord& c) {
  return c.placed && c.kind != ObjectKind::Body && c.kind != ObjectKind::Swept && c.object &&
         c.object->getBroadphaseHandle();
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
  // Which colliders there are, and with which tags, is known once the structure is resolved;
  // where they stand is read from the scene below, so nothing else is brought up to date.
  if (structureDirty_ || scene_.HierarchyChanges() != seenHierarchyChanges_)
    SyncTransforms();
  auto list = std::find_if(tagged_.begin(), tagged_.end(),
                           [tag](const TaggedColliders& t) { return t.tag == tag; });
  if (list == tagged_.end()) {
    list = tagged_.insert(tagged_.end(), TaggedColliders{std::string(tag), {}});
    ListTagged(*list);
  }
  const Vec3 unit = direction / length;
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + unit * std::min(maxDistance, kMaxRayLength));
  bool synced = false;
  for (const ColliderRecord* c : list->colliders) {
    const Collider& collider = *c->collider;
    if (collider.Owner().tag != tag)
      continue;
    // A collider of its own (the ground's static boxes) is judged in closed form where a push
    // would put it; only a compound's child or another shape needs the world in sync.
    if (HasOwnObject(*c)) {
      if (!RaySeesOwnObject(*c, layerMask, hitTriggers))
        continue;
      if (const std::optional<bool> enters = RayEntersShape(*c->shape, PushedPose(*c), from, to)) {
        if (*enters)
          return true;
        continue;
      }
    }
    if (!synced) {
      SyncTransforms();  // moves poses only: the structure, and so the list, stays
      synced = true;
    }
    if (RayHitsSynced(collider, SphereOf(collider, layerMask, hitTriggers), origin, direction,
                      length, maxDistance, layerMask, hitTriggers)) {
      return true;
    }
  }
  return false;
}

btTransform PhysicsWorld::PushedPose(const ColliderRecord& c) const {
  const SceneObject& owner = c.collider->Owner();
  // As PushOwnObject would judge it: an unchanged world version or pose keeps Bullet's.
  if (owner.WorldVersion() == c.seenWorld)
    return c.object->getWorldTransform();
  const Pose pose = WorldPose(owner);
  return SamePose(pose, c.synced) ? c.object->getWorldTransform() : ToBt(ShapePose(c, pose));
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
  const int layer = collider.Owner().Layer();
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
