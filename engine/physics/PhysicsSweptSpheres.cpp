// The world's own swept spheres: sphere triggers on kinematic bodies (charges), kept in a table
// of rows instead of Bullet's broadphase. Thousands of them fly at once and code moves each one
// every frame; in Bullet every move re-inserted it in the tree and the pair search walked every
// overlap among them, even the pairs the layer matrix then dropped. Here a step costs one look
// into Bullet's tree per row, and rows meet each other only when the layer matrix lets them.
//
// A step, after Bullet's: each row is swept from its centre at the last step to its centre now
// (the capsule its sphere passes through) and tested against the colliders near that path as
// they stood when the step began: compound children at their body's pose before Bullet moved
// it, triggers and static colliders where they are. Spheres, capsules and boxes are tested
// exactly, with Bullet's margins (a box is its inner box rounded by its margin), so the pairs
// are the ones Bullet's own overlap test and sweep would find, and a fast sphere cannot pass
// through a character between two steps. Pairs are listed by row, then by the other collider's
// registration; a pair of two rows is listed at the lower row.

#include <algorithm>
#include <cmath>

#include "engine/core/Assert.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

bool IsSweptSphere(const Collider& collider, const BodyRecord* above) {
  return collider.IsTrigger() && !collider.QueryOnly() && above && above->body->IsKinematic() &&
         collider.Shape().kind == ColliderShape::Kind::Sphere;
}

namespace {

float Distance2(Vec3 a, Vec3 b) {
  const Vec3 d = a - b;
  return glm::dot(d, d);
}

/// Squared distance from `p` to the segment from `a` to `b`.
float SegmentPointDistance2(Vec3 a, Vec3 b, Vec3 p) {
  const Vec3 d = b - a;
  const float length2 = glm::dot(d, d);
  const float t = length2 > 0 ? std::clamp(glm::dot(p - a, d) / length2, 0.0f, 1.0f) : 0.0f;
  return Distance2(a + d * t, p);
}

/// Squared distance between the segments p1-q1 and p2-q2 (their closest points, clamped to
/// both segments).
float SegmentSegmentDistance2(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) {
  const Vec3 d1 = q1 - p1;
  const Vec3 d2 = q2 - p2;
  const Vec3 r = p1 - p2;
  const float a = glm::dot(d1, d1);
  const float e = glm::dot(d2, d2);
  const float f = glm::dot(d2, r);
  if (a <= 0 && e <= 0)
    return glm::dot(r, r);
  float s = 0;
  float t = 0;
  if (a <= 0) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= 0) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2);
      const float denominator = a * e - b * b;
      s = denominator > 0 ? std::clamp((b * f - c * e) / denominator, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  return Distance2(p1 + d1 * s, p2 + d2 * t);
}

/// Squared distance from `p` to the box of half extents `half` about the origin.
float PointBoxDistance2(Vec3 p, Vec3 half) {
  const Vec3 outside = p - glm::clamp(p, -half, half);
  return glm::dot(outside, outside);
}

/// Squared distance from the segment a-b to the box of half extents `half` about the origin.
/// Along the segment the distance is a sum of one quadratic per axis, each changing where the
/// segment crosses a face plane: between those crossings it is one quadratic, minimised exactly.
float SegmentBoxDistance2(Vec3 a, Vec3 b, Vec3 half) {
  const Vec3 d = b - a;
  float cuts[8];
  int count = 0;
  cuts[count++] = 0;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0)
      continue;
    for (const float face : {-half[i], half[i]}) {
      const float t = (face - a[i]) / d[i];
      if (t > 0 && t < 1)
        cuts[count++] = t;
    }
  }
  cuts[count++] = 1;
  std::sort(cuts, cuts + count);
  float best = PointBoxDistance2(a, half);
  for (int k = 0; k + 1 < count; ++k) {
    const float t0 = cuts[k];
    const float t1 = cuts[k + 1];
    const Vec3 middle = a + d * (0.5f * (t0 + t1));
    // On this piece each axis is below, inside or above the box: outside ones add a quadratic.
    float quadratic = 0;
    float linear = 0;
    for (int i = 0; i < 3; ++i) {
      if (middle[i] >= -half[i] && middle[i] <= half[i])
        continue;
      const float face = middle[i] < -half[i] ? -half[i] : half[i];
      quadratic += d[i] * d[i];
      linear += 2 * (a[i] - face) * d[i];
    }
    const float t = quadratic > 0 ? std::clamp(-linear / (2 * quadratic), t0, t1) : t0;
    best = std::min(best, PointBoxDistance2(a + d * t, half));
  }
  return best;
}

/// Whether a sphere of `radius` swept from `from` to `to` touches `shape` standing at `pose`.
bool SweepTouches(const btCollisionShape& shape, const btTransform& pose, Vec3 from, Vec3 to,
                  float radius) {
  switch (shape.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE: {
      const float reach = radius + static_cast<const btSphereShape&>(shape).getRadius();
      return SegmentPointDistance2(from, to, FromBt(pose.getOrigin())) <= reach * reach;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& capsule = static_cast<const btCapsuleShape&>(shape);
      const Vec3 axis = FromBt(pose.getBasis().getColumn(capsule.getUpAxis())) *
                        static_cast<float>(capsule.getHalfHeight());
      const Vec3 centre = FromBt(pose.getOrigin());
      const float reach = radius + capsule.getRadius();
      return SegmentSegmentDistance2(from, to, centre - axis, centre + axis) <= reach * reach;
    }
    case BOX_SHAPE_PROXYTYPE: {
      const auto& box = static_cast<const btBoxShape&>(shape);
      const float reach = radius + box.getMargin();
      return SegmentBoxDistance2(FromBt(pose.invXform(ToBt(from))), FromBt(pose.invXform(ToBt(to))),
                                 FromBt(box.getHalfExtentsWithoutMargin())) <= reach * reach;
    }
    default:
      break;
  }
  ENGINE_ASSERT(false, "colliders are built as spheres, capsules or boxes");
  return false;
}

/// Collects the broadphase entries whose bounds a query box meets.
struct CollectEntries final : btBroadphaseAabbCallback {
  explicit CollectEntries(std::vector<const btBroadphaseProxy*>& out) : entries(out) {
    entries.clear();
  }
  bool process(const btBroadphaseProxy* proxy) override {
    entries.push_back(proxy);
    return true;
  }
  std::vector<const btBroadphaseProxy*>& entries;
};

/// The box a row's sphere passes through in a step.
void PathBounds(const SweptRow& row, Vec3& low, Vec3& high) {
  low = glm::min(row.from, row.to) - Vec3(row.radius);
  high = glm::max(row.from, row.to) + Vec3(row.radius);
}

bool BoundsMeet(Vec3 lowA, Vec3 highA, Vec3 lowB, Vec3 highB) {
  return lowA.x <= highB.x && lowB.x <= highA.x && lowA.y <= highB.y && lowB.y <= highA.y &&
         lowA.z <= highB.z && lowB.z <= highA.z;
}

}  // namespace

void PhysicsWorld::ResolveSweptSpheres() {
  sweptSpheres_.clear();
  for (auto& entry : colliders_) {
    ColliderRecord& c = *entry;
    if (c.kind != ObjectKind::Swept || !c.placed)
      continue;
    c.sweptRow = sweptSpheres_.size();
    SweptRow& row = sweptSpheres_.emplace_back();
    row.collider = &c;
    row.from = c.stepPose.position;
    row.to = c.stepPose.position;
    row.radius = static_cast<const btSphereShape&>(*c.shape).getRadius();
    row.group = LayerGroup(c.builtLayer);
    row.mask = static_cast<int>(scene_.layers.CollisionMask(c.builtLayer));
    c.seenWorld = kUnseen;  // the next push reads its centre now
  }
  // Rows are tested against each other only when the layer matrix lets two of their layers
  // meet; the shipped matrix keeps charges apart.
  sweptLayersMeet_ = false;
  uint32_t seenLayers = 0;
  for (const SweptRow& a : sweptSpheres_) {
    if ((seenLayers & static_cast<uint32_t>(a.group)) != 0)
      continue;
    seenLayers |= static_cast<uint32_t>(a.group);
    for (const SweptRow& b : sweptSpheres_)
      sweptLayersMeet_ = sweptLayersMeet_ || LayersMeet(a.group, a.mask, b.group, b.mask);
  }
}

void PhysicsWorld::PushSweptSphere(ColliderRecord& c) {
  ENGINE_ASSERT(c.sweptRow < sweptSpheres_.size() && sweptSpheres_[c.sweptRow].collider == &c,
                "a placed swept sphere has its row");
  const SceneObject& owner = c.collider->Owner();
  const uint64_t seen = owner.WorldVersion();
  if (seen == c.seenWorld)
    return;
  c.seenWorld = seen;
  c.synced = WorldPose(owner);
  sweptSpheres_[c.sweptRow].to =
      c.synced.position + c.synced.rotation * (c.builtShape.center * c.builtScale);
}

void PhysicsWorld::SweepSpheres() {
  sweptHits_.clear();
  if (sweptSpheres_.empty())
    return;
  for (size_t row = 0; row < sweptSpheres_.size(); ++row) {
    if (sweptSpheres_[row].collider)
      SweepAgainstWorld(row);
  }
  if (sweptLayersMeet_)
    SweepAgainstTable();
  for (SweptRow& row : sweptSpheres_) {
    if (!row.collider)
      continue;
    row.from = row.to;
    row.collider->stepPose.position = row.to;
  }
  std::sort(sweptHits_.begin(), sweptHits_.end(), [](const SweptHit& x, const SweptHit& y) {
    return x.row != y.row ? x.row < y.row : x.other->id < y.other->id;
  });
}

void PhysicsWorld::SweepAgainstWorld(size_t rowIndex) {
  const SweptRow& row = sweptSpheres_[rowIndex];
  const BodyRecord* own = row.collider->body;
  Vec3 low;
  Vec3 high;
  PathBounds(row, low, high);
  CollectEntries near(sweptCandidates_);
  broadphase_->aabbTest(ToBt(low), ToBt(high), near);
  for (const btBroadphaseProxy* proxy : sweptCandidates_) {
    if (!LayersMeet(row.group, row.mask, proxy->m_collisionFilterGroup,
                    proxy->m_collisionFilterMask) ||
        !BoundsMeet(low, high, FromBt(proxy->m_aabbMin), FromBt(proxy->m_aabbMax))) {
      continue;
    }
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (BodyOf(object) == own)
      continue;  // parts of one body never meet
    if (KindOf(object) != ObjectKind::Body) {
      auto* other = static_cast<ColliderRecord*>(object->getUserPointer());
      if (SweepTouches(*other->shape, object->getWorldTransform(), row.from, row.to, row.radius))
        sweptHits_.push_back({rowIndex, other});
      continue;
    }
    const auto& body = *static_cast<const BodyRecord*>(object->getUserPointer());
    const btCompoundShape& compound = *body.compound;
    for (int i = 0; i < compound.getNumChildShapes(); ++i) {
      const btTransform pose = body.preStepPose * compound.getChildTransform(i);
      if (SweepTouches(*compound.getChildShape(i), pose, row.from, row.to, row.radius))
        sweptHits_.push_back({rowIndex, ColliderOf(object, i)});
    }
  }
}

void PhysicsWorld::SweepAgainstTable() {
  // Sort and sweep along x: rows by the low x of their paths, each tested against the rows that
  // start before its path ends.
  sweptOrder_.clear();
  for (size_t row = 0; row < sweptSpheres_.size(); ++row) {
    if (sweptSpheres_[row].collider)
      sweptOrder_.push_back(row);
  }
  const auto lowX = [this](size_t row) {
    const SweptRow& r = sweptSpheres_[row];
    return std::min(r.from.x, r.to.x) - r.radius;
  };
  std::sort(sweptOrder_.begin(), sweptOrder_.end(), [&lowX](size_t x, size_t y) {
    const float a = lowX(x);
    const float b = lowX(y);
    return a != b ? a < b : x < y;
  });
  for (size_t i = 0; i < sweptOrder_.size(); ++i) {
    const SweptRow& a = sweptSpheres_[sweptOrder_[i]];
    Vec3 lowA;
    Vec3 highA;
    PathBounds(a, lowA, highA);
    for (size_t j = i + 1; j < sweptOrder_.size() && lowX(sweptOrder_[j]) <= highA.x; ++j) {
      const SweptRow& b = sweptSpheres_[sweptOrder_[j]];
      Vec3 lowB;
      Vec3 highB;
      PathBounds(b, lowB, highB);
      if (!BoundsMeet(lowA, highA, lowB, highB) || !LayersMeet(a.group, a.mask, b.group, b.mask) ||
          a.collider->body == b.collider->body) {
        continue;
      }
      // Both move over the step: the distance between their centres as it changes.
      const Vec3 start = a.from - b.from;
      const Vec3 change = (a.to - a.from) - (b.to - b.from);
      const float change2 = glm::dot(change, change);
      const float t =
          change2 > 0 ? std::clamp(-glm::dot(start, change) / change2, 0.0f, 1.0f) : 0.0f;
      const Vec3 closest = start + change * t;
      const float reach = a.radius + b.radius;
      if (glm::dot(closest, closest) > reach * reach)
        continue;
      const size_t lower = std::min(sweptOrder_[i], sweptOrder_[j]);
      const size_t higher = std::max(sweptOrder_[i], sweptOrder_[j]);
      sweptHits_.push_back({lower, sweptSpheres_[higher].collider});
    }
  }
}

std::optional<PhysicsWorld::RayHit> PhysicsWorld::RaySweptSphere(const SweptRow& row, Vec3 origin,
                                                                 Vec3 unit, float reach) const {
  const Vec3 fromCentre = origin - row.to;
  const float along = glm::dot(fromCentre, unit);
  const float outside = glm::dot(fromCentre, fromCentre) - row.radius * row.radius;
  // A ray from inside a sphere, like Bullet's from inside any convex shape, does not hit it.
  if (outside <= 0 || along > 0)
    return std::nullopt;
  const float discriminant = along * along - outside;
  if (discriminant < 0)
    return std::nullopt;
  const float distance = -along - std::sqrt(discriminant);
  if (distance > reach)
    return std::nullopt;
  const Vec3 normal = (fromCentre + unit * distance) / row.radius;
  return RayHit{row.collider, distance / reach, normal};
}

}  // namespace engine
