#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

bool SamePose(const Pose& a, const Pose& b) {
  const Vec3 d = glm::abs(a.position - b.position);
  const float positionTolerance = 1e-6f * std::max(1.0f, glm::length(a.position));
  if (std::max({d.x, d.y, d.z}) > positionTolerance)
    return false;
  // q and -q are the same rotation.
  const Vec4 qa(a.rotation.x, a.rotation.y, a.rotation.z, a.rotation.w);
  const Vec4 qb(b.rotation.x, b.rotation.y, b.rotation.z, b.rotation.w);
  const Vec4 same = glm::abs(qa - qb);
  const Vec4 opposite = glm::abs(qa + qb);
  const float rotationError = std::min(std::max({same.x, same.y, same.z, same.w}),
                                       std::max({opposite.x, opposite.y, opposite.z, opposite.w}));
  return rotationError <= 1e-6f;
}

struct PhysicsWorld::Message {
  bool trigger = false;
  uint32_t idA = 0;
  Ref<Collider> a;
  Ref<Collider> b;
  Ref<Rigidbody> bodyA;
  Ref<Rigidbody> bodyB;
  Vec3 velocityA{0};
  Vec3 velocityB{0};
  std::vector<ContactPoint> contacts;  // seen from `a`: normals point from b toward a
};

namespace {

constexpr float kMinExtent = 1e-4f;
constexpr float kMinMass = 1e-4f;
constexpr float kMaxRayLength = 1e5f;
constexpr float kSleepThreshold = 0.1f;
// How much wider than an object's bounds a single-collider ray test looks.
constexpr float kRayBoundsSlack = 0.05f;
// A world version no object has: the next look compares poses.
constexpr uint64_t kUnseen = ~uint64_t{0};

ObjectKind KindOf(const btCollisionObject* o) {
  return static_cast<ObjectKind>(o->getUserIndex());
}

/// The body a collision object belongs to: its own, a trigger's, or none for static colliders.
BodyRecord* BodyOf(const btCollisionObject* o) {
  switch (KindOf(o)) {
    case ObjectKind::Body:
      return static_cast<BodyRecord*>(o->getUserPointer());
    case ObjectKind::Trigger:
      return static_cast<ColliderRecord*>(o->getUserPointer())->body;
    case ObjectKind::Static:
      break;
  }
  return nullptr;
}

int ChildCount(const btCollisionObject* o) {
  return static_cast<const btCompoundShape*>(o->getCollisionShape())->getNumChildShapes();
}

/// Whether a pair of collision objects can push each other or report a message: some side has
/// a body, the sides belong to different bodies, and solid pairs need a dynamic body.
bool MayInteract(const btCollisionObject* a, const btCollisionObject* b) {
  const BodyRecord* bodyA = BodyOf(a);
  const BodyRecord* bodyB = BodyOf(b);
  if (bodyA == bodyB)
    return false;  // both static, or parts of one body
  const ObjectKind kindA = KindOf(a);
  const ObjectKind kindB = KindOf(b);
  if (kindA == ObjectKind::Body && ChildCount(a) == 0)
    return false;
  if (kindB == ObjectKind::Body && ChildCount(b) == 0)
    return false;
  if (kindA == ObjectKind::Trigger || kindB == ObjectKind::Trigger)
    return true;
  return (kindA == ObjectKind::Body && !bodyA->applied.isKinematic) ||
         (kindB == ObjectKind::Body && !bodyB->applied.isKinematic);
}

struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return MayInteract(static_cast<const btCollisionObject*>(p0->m_clientObject),
                       static_cast<const btCollisionObject*>(p1->m_clientObject));
  }
};

/// The collider behind a collision object; `child` picks the child of a compound.
ColliderRecord* ColliderOf(const btCollisionObject* o, int child) {
  if (KindOf(o) != ObjectKind::Body)
    return static_cast<ColliderRecord*>(o->getUserPointer());
  const auto* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
  const int count = compound->getNumChildShapes();
  if (child < 0 || child >= count) {
    if (count != 1)
      return nullptr;
    child = 0;
  }
  return static_cast<ColliderRecord*>(compound->getChildShape(child)->getUserPointer());
}

uint64_t PairKey(uint32_t a, uint32_t b, bool trigger) {
  if (a > b)
    std::swap(a, b);
  return (uint64_t{b} << 32 | a) | (trigger ? uint64_t{1} << 63 : 0);
}

Vec3 LossyScale(const SceneObject& o) {
  const Mat4 m = o.LocalToWorld();
  return Vec3(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
}

BodySettings SettingsOf(const Rigidbody& r) {
  BodySettings s;
  s.mass = r.mass;
  s.drag = r.drag;
  s.angularDrag = r.angularDrag;
  s.useGravity = r.useGravity;
  s.isKinematic = r.isKinematic;
  s.continuousCollision = r.continuousCollision;
  s.constraints = r.constraints;
  return s;
}

JointSettings SettingsOf(const CharacterJoint& j) {
  JointSettings s;
  s.connected = j.connectedBody;
  s.anchor = j.anchor;
  s.axis = j.axis;
  s.swingAxis = j.swingAxis;
  s.lowTwist = j.lowTwistLimit;
  s.highTwist = j.highTwistLimit;
  s.swing1 = j.swing1Limit;
  s.swing2 = j.swing2Limit;
  return s;
}

Pose Compose(const Pose& a, const Pose& b) {
  return {a.position + a.rotation * b.position, a.rotation * b.rotation};
}

Pose Inverse(const Pose& p) {
  const Quat inv = glm::inverse(p.rotation);
  return {inv * -p.position, inv};
}

/// The pose of a collider's shape: its object's pose moved by the scaled centre offset.
Pose ShapePose(const ColliderRecord& c, const Pose& object) {
  return {object.position + object.rotation * (c.builtShape.center * c.builtScale),
          object.rotation};
}

/// Transform versions of the objects from `from` up to, not including, `to`; any local change
/// in between moves a compound child relative to its body.
uint64_t ChainVersion(const SceneObject* from, const SceneObject* to) {
  uint64_t v = 0;
  for (const SceneObject* o = from; o && o != to; o = o->Parent())
    v += o->TransformVersion();
  return v;
}

std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& s, Vec3 scale, float& sweep) {
  const Vec3 k = glm::abs(scale);
  switch (s.kind) {
    case ColliderShape::Kind::Sphere: {
      const float r = std::max(std::abs(s.radius) * std::max({k.x, k.y, k.z}), kMinExtent);
      sweep = 0.5f * r;
      return std::make_unique<btSphereShape>(r);
    }
    case ColliderShape::Kind::Capsule: {
      const int axis = s.direction >= 0 && s.direction <= 2 ? s.direction : 1;
      const float radial = axis == 0   ? std::max(k.y, k.z)
                           : axis == 1 ? std::max(k.x, k.z)
                                       : std::max(k.x, k.y);
      const float r = std::max(std::abs(s.radius) * radial, kMinExtent);
      const float cylinder = std::max(std::abs(s.height) * k[axis] - 2 * r, 0.0f);
      sweep = 0.5f * r;
      if (axis == 0)
        return std::make_unique<btCapsuleShapeX>(r, cylinder);
      if (axis == 2)
        return std::make_unique<btCapsuleShapeZ>(r, cylinder);
      return std::make_unique<btCapsuleShape>(r, cylinder);
    }
    case ColliderShape::Kind::Box:
      break;
  }
  const Vec3 half = glm::max(glm::abs(s.size) * k * 0.5f, Vec3(kMinExtent));
  const float smallest = std::min({half.x, half.y, half.z});
  auto box = std::make_unique<btBoxShape>(ToBt(half));
  // Bullet keeps the margin inside the box; thin boxes need a thinner one.
  box->setMargin(std::min(box->getMargin(), 0.5f * smallest));
  sweep = 0.5f * smallest;
  return box;
}

/// Collects every hit of a ray, keeping the compound child of each.
struct RayCallback final : btCollisionWorld::RayResultCallback {
  using Hit = PhysicsWorld::RayHit;

  RayCallback(int mask, bool triggers, std::vector<Hit>& out)
      : layerMask(mask), hitTriggers(triggers), hits(out) {
    hits.clear();
  }

  bool OnMask(const ColliderRecord& c) const {
    const int layer = c.collider->Owner().layer;
    return layer >= 0 && layer < 32 && (layerMask >> layer & 1) != 0;
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    switch (KindOf(o)) {
      case ObjectKind::Body:
        return ChildCount(o) > 0;  // layers are tested per child
      case ObjectKind::Trigger:
        return hitTriggers && OnMask(*static_cast<const ColliderRecord*>(o->getUserPointer()));
      case ObjectKind::Static:
        return OnMask(*static_cast<const ColliderRecord*>(o->getUserPointer()));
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

/// Collects everything a moving trigger's shape passes through.
struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
  SweepCallback(const btCollisionObject& trigger,
                std::vector<std::pair<const btCollisionObject*, int>>& out)
      : self(trigger), hits(out) {
    hits.clear();
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return other != &self && MayInteract(&self, other);
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    hits.push_back({r.m_hitCollisionObject, child});
    return m_closestHitFraction;  // unchanged: keep collecting every hit
  }

  const btCollisionObject& self;
  std::vector<std::pair<const btCollisionObject*, int>>& hits;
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

/// Seconds since `start`.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Calls `send` on every enabled component of an active receiver; `targets` is storage.
template <class Send>
void Deliver(SceneObject& receiver, const Send& send, std::vector<Ref<Component>>& targets) {
  if (!receiver.ActiveInHierarchy())
    return;
  // Handlers may add components; those only hear the next message.
  targets.clear();
  for (const auto& c : receiver.Components())
    targets.emplace_back(c.get());
  for (const Ref<Component>& target : targets) {
    Component* c = target.Get();
    if (c && c->IsActiveAndEnabled())
      send(*c);
  }
  targets.clear();
}

}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene) {
  configuration_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<btCollisionDispatcher>(configuration_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                     solver_.get(), configuration_.get());
  filter_ = std::make_unique<PairFilter>();
  broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
  world_->setGravity(ToBt(gravity_));
  // Static colliders only move when code moves them; their bounds are updated then.
  world_->setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
  // Components outliving the world must not reach back into it.
  for (auto& j : joints_) {
    DestroyConstraint(*j);
    j->joint->world_ = nullptr;
    j->joint->record_ = nullptr;
  }
  for (auto& c : colliders_) {
    Detach(*c);
    c->collider->world_ = nullptr;
    c->collider->record_ = nullptr;
  }
  for (auto& b : bodies_) {
    if (b->inWorld)
      world_->removeRigidBody(b->rigid.get());
    b->body->world_ = nullptr;
    b->body->record_ = nullptr;
  }
  joints_.clear();
  colliders_.clear();
  bodies_.clear();
}

void PhysicsWorld::SetGravity(Vec3 gravity) {
  gravity_ = gravity;
  world_->setGravity(ToBt(gravity));
  for (auto& b : bodies_) {
    if (b->applied.useGravity && !b->applied.isKinematic)
      b->rigid->setGravity(ToBt(gravity));
  }
}

int PhysicsWorld::CollisionObjectCount() const {
  return world_->getNumCollisionObjects();
}

int PhysicsWorld::ConstraintCount() const {
  return world_->getNumConstraints();
}

// Registration ----------------------------------------------------------------------------------

void PhysicsWorld::AddBody(Rigidbody& body) {
  if (body.world_)
    return;
  auto record = std::make_unique<BodyRecord>();
  BodyRecord& b = *record;
  b.body = &body;
  b.compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b.compound.get());
  b.rigid = std::make_unique<btRigidBody>(info);
  b.rigid->setUserIndex(static_cast<int>(ObjectKind::Body));
  b.rigid->setUserPointer(&b);
  b.synced = WorldPose(body.Owner());
  b.rigid->setWorldTransform(ToBt(b.synced));
  b.rigid->setInterpolationWorldTransform(ToBt(b.synced));
  ConfigureBody(b);
  if (!body.isKinematic) {
    b.rigid->setLinearVelocity(ToBt(body.velocity_) * b.rigid->getLinearFactor());
    b.rigid->setAngularVelocity(ToBt(body.angularVelocity_) * b.rigid->getAngularFactor());
  }
  body.world_ = this;
  body.record_ = &b;
  bodies_.push_back(std::move(record));
  structureDirty_ = true;
}

void PhysicsWorld::RemoveBody(Rigidbody& body) {
  BodyRecord* b = body.record_;
  if (!b)
    return;
  for (auto& j : joints_) {
    if (j->own == b || j->other == b)
      DestroyConstraint(*j);
  }
  if (b->inWorld)
    world_->removeRigidBody(b->rigid.get());
  for (auto& c : colliders_) {
    if (c->body != b)
      continue;
    if (c->kind == ObjectKind::Body) {
      c->placed = false;  // its compound goes with the body
    } else {
      Detach(*c);
    }
    c->body = nullptr;
    c->dirty = true;
  }
  for (auto& other : bodies_) {
    if (other->parent == b)
      other->parent = nullptr;
  }
  bodyOrder_.erase(std::remove(bodyOrder_.begin(), bodyOrder_.end(), b), bodyOrder_.end());
  std::erase_if(bodyByObject_, [b](const BodyOfObject& e) { return e.body == b; });
  // A body that comes back starts at rest.
  body.velocity_ = Vec3(0);
  body.angularVelocity_ = Vec3(0);
  body.world_ = nullptr;
  body.record_ = nullptr;
  bodies_.erase(std::find_if(bodies_.begin(), bodies_.end(),
                             [b](const std::unique_ptr<BodyRecord>& r) { return r.get() == b; }));
  structureDirty_ = true;
}

void PhysicsWorld::AddCollider(Collider& collider) {
  if (collider.world_)
    return;
  auto record = std::make_unique<ColliderRecord>();
  record->collider = &collider;
  record->id = nextColliderId_++;
  collider.world_ = this;
  collider.record_ = record.get();
  colliders_.push_back(std::move(record));
  structureDirty_ = true;
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
  ColliderRecord* c = collider.record_;
  if (!c)
    return;
  Detach(*c);
  collider.world_ = nullptr;
  collider.record_ = nullptr;
  colliders_.erase(
      std::find_if(colliders_.begin(), colliders_.end(),
                   [c](const std::unique_ptr<ColliderRecord>& r) { return r.get() == c; }));
  structureDirty_ = true;
}

void PhysicsWorld::AddJoint(CharacterJoint& joint) {
  if (joint.world_)
    return;
  auto record = std::make_unique<JointRecord>();
  record->joint = &joint;
  joint.world_ = this;
  joint.record_ = record.get();
  joints_.push_back(std::move(record));
}

void PhysicsWorld::RemoveJoint(CharacterJoint& joint) {
  JointRecord* j = joint.record_;
  if (!j)
    return;
  DestroyConstraint(*j);
  joint.world_ = nullptr;
  joint.record_ = nullptr;
  joints_.erase(std::find_if(joints_.begin(), joints_.end(),
                             [j](const std::unique_ptr<JointRecord>& r) { return r.get() == j; }));
}

void PhysicsWorld::ApplySettings(BodyRecord& b) {
  if (b.body->isKinematic != b.applied.isKinematic) {
    // Switching between kinematic and dynamic takes the body out of the world and back.
    b.dirty = true;
    structureDirty_ = true;
    return;
  }
  ConfigureBody(b);
}

void PhysicsWorld::Teleport(BodyRecord& b) {
  const Pose pose = WorldPose(b.body->Owner());
  btRigidBody& rigid = *b.rigid;
  rigid.setWorldTransform(ToBt(pose));
  rigid.setInterpolationWorldTransform(ToBt(pose));
  rigid.activate(true);
  if (b.inWorld)
    world_->updateSingleAabb(&rigid);
  b.synced = pose;
  b.seenWorld = kUnseen;
}

// Stepping --------------------------------------------------------------------------------------

void PhysicsWorld::Step(float dt) {
  const float fixed = scene_.time.fixedDeltaTime;
  if (!(fixed > 0) || !(dt > 0))
    return;
  const auto start = std::chrono::steady_clock::now();
  accumulator_ += dt;
  // Frame and step durations are floats; a frame of exactly one step must take one step.
  const double epsilon = 1e-4 * fixed;
  const int maxSteps = std::max(1, scene_.time.maxFixedStepsPerFrame);
  int steps = 0;
  while (accumulator_ + epsilon >= fixed && steps < maxSteps) {
    accumulator_ -= fixed;
    ++steps;
    FixedStep(fixed);
  }
  // A frame longer than the step budget drops the time it could not simulate.
  if (accumulator_ + epsilon >= fixed)
    accumulator_ = std::fmod(accumulator_, double{fixed});
  timings_.stepSeconds += SecondsSince(start);
}

void PhysicsWorld::FixedStep(float step) {
  CheckEdits();
  SyncTransforms();
  SweepMovedTriggers();
  for (BodyRecord* b : bodyOrder_) {
    if (b->inWorld)
      b->preStepVelocity = FromBt(b->rigid->getLinearVelocity());
  }
  const auto start = std::chrono::steady_clock::now();
  world_->stepSimulation(step, 0, step);
  timings_.bulletSeconds += SecondsSince(start);
  ++stepCount_;
  PullBodies();
  GatherMessages();
  SendMessages();
}

void PhysicsWorld::SyncTransforms() {
  if (scene_.HierarchyChanges() != seenHierarchyChanges_) {
    seenHierarchyChanges_ = scene_.HierarchyChanges();
    structureDirty_ = true;
  }
  const bool rebuilt = structureDirty_;
  if (structureDirty_)
    ResolveStructure();
  PushPoses(rebuilt);
  BuildJoints();
}

void PhysicsWorld::CheckEdits() {
  for (auto& c : colliders_) {
    if (c->dirty) {
      structureDirty_ = true;
    } else if (c->collider->isTrigger != c->builtTrigger ||
               !(c->collider->Shape() == c->builtShape)) {
      c->dirty = true;
      structureDirty_ = true;
    }
  }
  for (auto& b : bodies_) {
    if (!(SettingsOf(*b->body) == b->applied))
      ApplySettings(*b);
  }
}

BodyRecord* PhysicsWorld::BodyOn(const SceneObject* object) const {
  const auto it = std::lower_bound(
      bodyByObject_.begin(), bodyByObject_.end(), object,
      [](const BodyOfObject& e, const SceneObject* o) { return std::less<>()(e.object, o); });
  return it != bodyByObject_.end() && it->object == object ? it->body : nullptr;
}

BodyRecord* PhysicsWorld::BodyAbove(const SceneObject* object) const {
  for (const SceneObject* o = object; o; o = o->Parent()) {
    if (BodyRecord* b = BodyOn(o))
      return b;
  }
  return nullptr;
}

void PhysicsWorld::ResolveStructure() {
  structureDirty_ = false;
  bodyByObject_.clear();
  for (size_t i = 0; i < bodies_.size(); ++i)
    bodyByObject_.push_back({&bodies_[i]->body->Owner(), i, bodies_[i].get()});
  std::sort(bodyByObject_.begin(), bodyByObject_.end(),
            [](const BodyOfObject& x, const BodyOfObject& y) {
              return x.object != y.object ? std::less<>()(x.object, y.object) : x.order < y.order;
            });
  bodyOrder_.clear();
  for (auto& b : bodies_) {
    b->parent = BodyAbove(b->body->Owner().Parent());
    bodyOrder_.push_back(b.get());
  }
  for (BodyRecord* b : bodyOrder_) {
    b->depth = 0;
    for (const BodyRecord* p = b->parent; p; p = p->parent)
      ++b->depth;
  }
  std::stable_sort(bodyOrder_.begin(), bodyOrder_.end(),
                   [](const BodyRecord* x, const BodyRecord* y) { return x->depth < y->depth; });

  for (auto& c : colliders_) {
    BodyRecord* above = BodyAbove(&c->collider->Owner());
    const ObjectKind kind = c->collider->isTrigger ? ObjectKind::Trigger
                            : above                ? ObjectKind::Body
                                                   : ObjectKind::Static;
    if (!c->dirty && kind == c->kind && above == c->body)
      continue;
    Detach(*c);
    c->kind = kind;
    c->body = above;
    c->dirty = true;
    if (kind == ObjectKind::Body) {
      // A compound child has no object of its own; one left from its time as a trigger or a
      // static collider is out of the world and must not be moved as if it were in it.
      c->object.reset();
      above->dirty = true;
    }
  }
  for (auto& c : colliders_) {
    if (c->dirty)
      BuildCollider(*c);
  }
  for (auto& b : bodies_) {
    if (b->dirty)
      BuildBody(*b);
  }
}

void PhysicsWorld::Detach(ColliderRecord& c) {
  if (!c.placed)
    return;
  if (c.kind == ObjectKind::Body) {
    if (c.body) {
      c.body->compound->removeChildShape(c.shape.get());
      c.body->dirty = true;
    }
  } else if (c.object) {
    world_->removeCollisionObject(c.object.get());
  }
  c.placed = false;
}

void PhysicsWorld::BuildCollider(ColliderRecord& c) {
  const Collider& collider = *c.collider;
  const SceneObject& owner = collider.Owner();
  const ColliderShape shape = collider.Shape();
  const Vec3 scale = LossyScale(owner);
  if (!c.shape || !(shape == c.builtShape) || scale != c.builtScale) {
    c.shape = MakeShape(shape, scale, c.sweepDistance);
    c.builtShape = shape;
    c.builtScale = scale;
  }
  c.shape->setUserPointer(&c);
  c.builtTrigger = collider.isTrigger;
  c.dirty = false;
  if (c.kind == ObjectKind::Body)
    return;  // placed by its body's rebuild

  if (!c.object)
    c.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *c.object;
  o.setCollisionShape(c.shape.get());
  o.setUserIndex(static_cast<int>(c.kind));
  o.setUserPointer(&c);
  if (c.kind == ObjectKind::Trigger) {
    o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                        btCollisionObject::CF_NO_CONTACT_RESPONSE);
    o.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    o.forceActivationState(ISLAND_SLEEPING);
  }
  c.synced = WorldPose(owner);
  c.seenWorld = kUnseen;
  const btTransform placed = ToBt(ShapePose(c, c.synced));
  o.setWorldTransform(placed);
  o.setInterpolationWorldTransform(placed);
  c.stepPose = FromBt(placed);
  world_->addCollisionObject(&o);
  c.placed = true;
}

void PhysicsWorld::BuildBody(BodyRecord& b) {
  btRigidBody& rigid = *b.rigid;
  if (b.inWorld) {
    world_->removeRigidBody(&rigid);
    b.inWorld = false;
  }
  btCompoundShape& compound = *b.compound;
  while (compound.getNumChildShapes() > 0) {
    compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
  }
  const SceneObject& owner = b.body->Owner();
  const Pose pose = WorldPose(owner);
  const Pose toBody = Inverse(pose);
  for (auto& c : colliders_) {
    if (c->kind != ObjectKind::Body || c->body != &b)
      continue;
    const SceneObject& at = c->collider->Owner();
    c->childIndex = compound.getNumChildShapes();
    compound.addChildShape(ToBt(Compose(toBody, ShapePose(*c, WorldPose(at)))), c->shape.get());
    c->chainVersion = ChainVersion(&at, &owner);
    c->placed = true;
  }
  ConfigureBody(b);
  rigid.setWorldTransform(ToBt(pose));
  rigid.setInterpolationWorldTransform(ToBt(pose));
  b.synced = pose;
  b.seenWorld = kUnseen;
  b.dirty = false;
  // A kinematic body without colliders has nothing to do in the world.
  if (compound.getNumChildShapes() == 0 && b.applied.isKinematic)
    return;
  world_->addRigidBody(&rigid);
  b.inWorld = true;
  if (!b.applied.isKinematic)
    rigid.activate(true);
}

void PhysicsWorld::ConfigureBody(BodyRecord& b) {
  const BodySettings s = SettingsOf(*b.body);
  btRigidBody& rigid = *b.rigid;
  const btCompoundShape& compound = *b.compound;
  namespace RC = RigidbodyConstraints;
  const int locks = s.constraints;
  const btVector3 linear(locks & RC::FreezePositionX ? 0 : 1, locks & RC::FreezePositionY ? 0 : 1,
                         locks & RC::FreezePositionZ ? 0 : 1);
  const btVector3 angular(locks & RC::FreezeRotationX ? 0 : 1, locks & RC::FreezeRotationY ? 0 : 1,
                          locks & RC::FreezeRotationZ ? 0 : 1);
  int flags = rigid.getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (s.isKinematic) {
    rigid.setMassProps(0, btVector3(0, 0, 0));
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rigid.setLinearVelocity(btVector3(0, 0, 0));
    rigid.setAngularVelocity(btVector3(0, 0, 0));
    rigid.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    const float mass = std::max(s.mass, kMinMass);
    btVector3 inertia(0.1f * mass, 0.1f * mass, 0.1f * mass);  // a body without colliders
    if (compound.getNumChildShapes() > 0)
      compound.calculateLocalInertia(mass, inertia);
    rigid.setMassProps(mass, inertia);
    if (rigid.getActivationState() == DISABLE_DEACTIVATION)
      rigid.forceActivationState(ACTIVE_TAG);
  }
  // setMassProps marks massless bodies static; the flags set here are the ones that hold.
  rigid.setCollisionFlags(flags);
  rigid.setLinearFactor(linear);
  rigid.setAngularFactor(angular);
  rigid.setLinearVelocity(rigid.getLinearVelocity() * linear);
  rigid.setAngularVelocity(rigid.getAngularVelocity() * angular);
  rigid.updateInertiaTensor();
  rigid.setDamping(1 - std::exp(-std::max(s.drag, 0.0f)),
                   1 - std::exp(-std::max(s.angularDrag, 0.0f)));
  // No gyroscopic term: it would leak rotation into locked axes.
  rigid.setFlags(s.useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
  rigid.setGravity(s.useGravity && !s.isKinematic ? ToBt(gravity_) : btVector3(0, 0, 0));
  if (s.continuousCollision && !s.isKinematic && compound.getNumChildShapes() > 0) {
    btVector3 center;
    btScalar radius = 0;
    compound.getBoundingSphere(center, radius);
    rigid.setCcdMotionThreshold(0.5f * radius);
    rigid.setCcdSweptSphereRadius(0.5f * radius);
  } else {
    rigid.setCcdMotionThreshold(0);
  }
  rigid.setSleepingThresholds(kSleepThreshold, kSleepThreshold);
  b.applied = s;
}

void PhysicsWorld::PushPoses(bool force) {
  if (!force && scene_.TransformChanges() == seenTransformChanges_)
    return;
  for (auto& entry : bodies_) {
    BodyRecord& b = *entry;
    if (!b.inWorld)
      continue;
    btRigidBody& rigid = *b.rigid;
    const SceneObject& owner = b.body->Owner();
    // An unchanged world version means the same pose as at the last look.
    if (const uint64_t seen = owner.WorldVersion(); seen != b.seenWorld) {
      b.seenWorld = seen;
      const Pose pose = WorldPose(owner);
      if (!SamePose(pose, b.synced)) {
        rigid.setWorldTransform(ToBt(pose));
        // A kinematic body keeps its last stepped pose as the start of its move, so Bullet
        // gives it the velocity that pushes what is in its way. A dynamic body teleports.
        if (!b.applied.isKinematic) {
          rigid.setInterpolationWorldTransform(ToBt(pose));
          rigid.activate(true);
        }
        world_->updateSingleAabb(&rigid);
        b.synced = pose;
      }
    }
    btCompoundShape& compound = *b.compound;
    bool reshaped = false;
    for (int i = 0; i < compound.getNumChildShapes(); ++i) {
      auto& c = *static_cast<ColliderRecord*>(compound.getChildShape(i)->getUserPointer());
      const SceneObject& at = c.collider->Owner();
      const uint64_t version = ChainVersion(&at, &owner);
      if (version == c.chainVersion)
        continue;
      c.chainVersion = version;
      compound.updateChildTransform(
          i, ToBt(Compose(Inverse(WorldPose(owner)), ShapePose(c, WorldPose(at)))), false);
      reshaped = true;
    }
    if (reshaped) {
      compound.recalculateLocalAabb();
      world_->updateSingleAabb(&rigid);
    }
  }
  for (auto& entry : colliders_) {
    ColliderRecord& c = *entry;
    if (!c.placed || !c.object)
      continue;
    const SceneObject& owner = c.collider->Owner();
    const uint64_t seen = owner.WorldVersion();
    if (seen == c.seenWorld)
      continue;
    c.seenWorld = seen;
    const Pose pose = WorldPose(owner);
    if (SamePose(pose, c.synced))
      continue;
    c.synced = pose;
    c.object->setWorldTransform(ToBt(ShapePose(c, pose)));
    world_->updateSingleAabb(c.object.get());
  }
  seenTransformChanges_ = scene_.TransformChanges();
}

void PhysicsWorld::BuildJoints() {
  for (auto& entry : joints_) {
    JointRecord& j = *entry;
    const CharacterJoint& joint = *j.joint;
    BodyRecord* own = BodyOn(&joint.Owner());
    Rigidbody* connected = joint.connectedBody.Get();
    BodyRecord* other = connected ? connected->record_ : nullptr;
    // A connected body outside the world (inactive) leaves the joint loose until it returns.
    const bool wanted = own && (!connected || other) && own != other;
    const JointSettings settings = SettingsOf(joint);
    if (!j.dirty && settings == j.built && (j.constraint != nullptr) == wanted &&
        (!wanted || (own == j.own && other == j.other))) {
      continue;
    }
    DestroyConstraint(j);
    j.built = settings;
    j.dirty = false;
    if (!wanted)
      continue;
    j.own = own;
    j.other = other;
    BuildJoint(j);
  }
}

void PhysicsWorld::BuildJoint(JointRecord& j) {
  const CharacterJoint& joint = *j.joint;
  Vec3 x = SafeNormalize(joint.axis);
  if (x == Vec3(0))
    x = kRight;
  Vec3 z = SafeNormalize(joint.swingAxis - x * glm::dot(joint.swingAxis, x));
  if (z == Vec3(0))
    z = SafeNormalize(glm::cross(x, std::abs(x.y) < 0.9f ? kUp : kRight));
  const Vec3 y = glm::cross(z, x);
  const float low = glm::radians(std::min(joint.lowTwistLimit, joint.highTwistLimit));
  const float high = glm::radians(std::max(joint.lowTwistLimit, joint.highTwistLimit));
  // Bullet's twist range is symmetric: centre it by turning this body's frame about the axis.
  const Quat basis =
      glm::quat_cast(glm::mat3(x, y, z)) * glm::angleAxis(0.5f * (low + high), kRight);
  const Pose frameA{joint.anchor * LossyScale(joint.Owner()), basis};
  const Pose world = Compose(FromBt(j.own->rigid->getWorldTransform()), frameA);
  const Pose frameB =
      j.other ? Compose(Inverse(FromBt(j.other->rigid->getWorldTransform())), world) : world;
  btRigidBody& bodyB = j.other ? *j.other->rigid : btTypedConstraint::getFixedBody();
  j.constraint =
      std::make_unique<btConeTwistConstraint>(*j.own->rigid, bodyB, ToBt(frameA), ToBt(frameB));
  j.constraint->setLimit(glm::radians(std::abs(joint.swing1Limit)),
                         glm::radians(std::abs(joint.swing2Limit)), 0.5f * (high - low));
  world_->addConstraint(j.constraint.get(), true);
  j.own->rigid->activate(true);
  if (j.other)
    j.other->rigid->activate(true);
}

void PhysicsWorld::DestroyConstraint(JointRecord& j) {
  if (j.constraint) {
    world_->removeConstraint(j.constraint.get());
    j.constraint.reset();
  }
  j.own = nullptr;
  j.other = nullptr;
  j.dirty = true;
}

void PhysicsWorld::SweepMovedTriggers() {
  swept_.clear();
  for (auto& entry : colliders_) {
    ColliderRecord& c = *entry;
    if (c.kind != ObjectKind::Trigger || !c.placed)
      continue;
    const Pose from = c.stepPose;
    const Pose to = FromBt(c.object->getWorldTransform());
    c.stepPose = to;
    // Short moves cannot skip anything the overlap test at the new pose would miss.
    if (glm::length(to.position - from.position) <= c.sweepDistance)
      continue;
    SweepCallback sweep(*c.object, sweepHits_);
    world_->convexSweepTest(static_cast<const btConvexShape*>(c.shape.get()), ToBt(from), ToBt(to),
                            sweep);
    for (const auto& [object, child] : sweep.hits) {
      if (ColliderRecord* other = ColliderOf(object, child))
        swept_.emplace_back(&c, other);
    }
  }
}

void PhysicsWorld::PullBodies() {
  for (BodyRecord* b : bodyOrder_) {
    b->pulled = false;
    if (!b->inWorld || b->applied.isKinematic)
      continue;
    // A sleeping body still goes back to its pose when a body above it moved its object.
    if (!b->rigid->isActive() && !(b->parent && b->parent->pulled))
      continue;
    SceneObject& owner = b->body->Owner();
    const Pose pose = FromBt(b->rigid->getWorldTransform());
    owner.SetPositionAndRotation(pose.position, pose.rotation);
    b->synced = WorldPose(owner);
    b->seenWorld = owner.WorldVersion();
    b->pulled = true;
  }
}

// Messages --------------------------------------------------------------------------------------

bool PhysicsWorld::WasTouching(uint64_t key) const {
  return std::binary_search(touching_.begin(), touching_.end(), key);
}

void PhysicsWorld::GatherMessages() {
  touchingNext_.clear();
  newPairs_.clear();
  messageCount_ = 0;
  const int manifolds = dispatcher_->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold& m = *dispatcher_->getManifoldByIndexInternal(i);
    const int points = m.getNumContacts();
    for (int p = 0; p < points; ++p) {
      const btManifoldPoint& point = m.getContactPoint(p);
      ColliderRecord* c0 = ColliderOf(m.getBody0(), point.m_index0);
      ColliderRecord* c1 = ColliderOf(m.getBody1(), point.m_index1);
      if (!c0 || !c1)
        continue;
      const bool trigger = c0->kind == ObjectKind::Trigger || c1->kind == ObjectKind::Trigger;
      // Solid pairs touch within the contact margin; a trigger needs a real overlap.
      if (trigger && point.getDistance() > 0)
        continue;
      const uint64_t key = PairKey(c0->id, c1->id, trigger);
      touchingNext_.push_back(key);
      if (WasTouching(key))
        continue;
      const size_t index = AddMessage(key, *c0, *c1, trigger);
      if (trigger)
        continue;
      Message& message = messages_[index];
      // Bullet's normal points from body 1 toward body 0.
      const bool fromA = message.idA == c0->id;
      ContactPoint contact;
      contact.point = FromBt((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
      contact.normal =
          SafeNormalize(FromBt(fromA ? point.m_normalWorldOnB : -point.m_normalWorldOnB));
      contact.separation = point.getDistance();
      message.contacts.push_back(contact);
    }
  }
  for (const auto& [trigger, other] : swept_) {
    const uint64_t key = PairKey(trigger->id, other->id, true);
    if (WasTouching(key))
      continue;
    touchingNext_.push_back(key);
    AddMessage(key, *trigger, *other, true);
  }
  std::sort(touchingNext_.begin(), touchingNext_.end());
  touchingNext_.erase(std::unique(touchingNext_.begin(), touchingNext_.end()), touchingNext_.end());
  touching_.swap(touchingNext_);
}

size_t PhysicsWorld::AddMessage(uint64_t key, ColliderRecord& a, ColliderRecord& b, bool trigger) {
  // Few pairs begin in one step: a list beats a hash table that allocates per entry.
  for (const auto& [seenKey, index] : newPairs_) {
    if (seenKey == key)
      return index;
  }
  newPairs_.emplace_back(key, messageCount_);
  const auto velocity = [](const BodyRecord* body) {
    if (!body || !body->inWorld)
      return Vec3(0);
    // A kinematic body's velocity is the one its move of this step gave it.
    return body->applied.isKinematic ? FromBt(body->rigid->getLinearVelocity())
                                     : body->preStepVelocity;
  };
  // Messages are kept from step to step with their contact lists, so steady contact reuses them.
  if (messageCount_ == messages_.size())
    messages_.emplace_back();
  Message& m = messages_[messageCount_];
  m.contacts.clear();
  m.trigger = trigger;
  m.idA = a.id;
  m.a = a.collider;
  m.b = b.collider;
  m.bodyA = a.body ? a.body->body : nullptr;
  m.bodyB = b.body ? b.body->body : nullptr;
  m.velocityA = velocity(a.body);
  m.velocityB = velocity(b.body);
  return messageCount_++;
}

void PhysicsWorld::SendMessages() {
  // Handlers may add, remove or query; they work on the world as the step left it.
  // No message is gathered while they are sent: the list stands still.
  for (size_t i = 0; i < messageCount_; ++i) {
    const Message& m = messages_[i];
    Collider* a = m.a.Get();
    Collider* b = m.b.Get();
    if (!a || !b)
      continue;
    for (int side = 0; side < 2; ++side) {
      Collider& self = side == 0 ? *a : *b;
      Collider& other = side == 0 ? *b : *a;
      Rigidbody* selfBody = (side == 0 ? m.bodyA : m.bodyB).Get();
      Rigidbody* otherBody = (side == 0 ? m.bodyB : m.bodyA).Get();
      if (m.trigger) {
        // A trigger message reaches the collider's object and the object of its body.
        const auto enter = [&other](Component& c) { c.OnTriggerEnter(other); };
        Deliver(self.Owner(), enter, deliverTargets_);
        if (selfBody && &selfBody->Owner() != &self.Owner())
          Deliver(selfBody->Owner(), enter, deliverTargets_);
        continue;
      }
      Collision& collision = collision_;
      collision.collider = &other;
      collision.rigidbody = otherBody;
      collision.gameObject = otherBody ? &otherBody->Owner() : &other.Owner();
      collision.relativeVelocity =
          side == 0 ? m.velocityB - m.velocityA : m.velocityA - m.velocityB;
      collision.contacts.assign(m.contacts.begin(), m.contacts.end());
      for (ContactPoint& contact : collision.contacts) {
        if (side == 1)
          contact.normal = -contact.normal;
        contact.thisCollider = &self;
        contact.otherCollider = &other;
      }
      Deliver(
          selfBody ? selfBody->Owner() : self.Owner(),
          [&collision](Component& c) { c.OnCollisionEnter(collision); }, deliverTargets_);
      collision.contacts.clear();
    }
  }
}

// Queries ---------------------------------------------------------------------------------------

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

void PhysicsWorld::RaysHitCollider(const Collider& collider, const std::vector<RaySegment>& rays,
                                   int layerMask, bool hitTriggers, std::vector<uint8_t>& hits) {
  hits.assign(rays.size(), 0);
  if (rays.empty())
    return;
  // Nothing moves between the rays: one sync serves them all, as it would each in turn.
  SyncTransforms();
  const SphereTarget sphere = SphereOf(collider, layerMask, hitTriggers);
  for (size_t i = 0; i < rays.size(); ++i) {
    const RaySegment& r = rays[i];
    const float length = glm::length(r.direction);
    if (length > 1e-6f && r.maxDistance > 0) {
      hits[i] = RayHitsSynced(collider, sphere, r.origin, r.direction, length, r.maxDistance,
                              layerMask, hitTriggers);
    }
  }
}

PhysicsWorld::SphereTarget PhysicsWorld::SphereOf(const Collider& collider, int layerMask,
                                                  bool hitTriggers) const {
  SphereTarget s;
  const ColliderRecord* c = collider.record_;
  if (!c || collider.world_ != this || !c->placed || c->kind == ObjectKind::Body || !c->object ||
      !c->object->getBroadphaseHandle() || c->shape->getShapeType() != SPHERE_SHAPE_PROXYTYPE) {
    return s;
  }
  s.isSphere = true;
  // What the ray callback's filter asks of an object of its own: triggers when asked for, and
  // a layer in the mask.
  const int layer = collider.Owner().layer;
  s.filteredOut = (c->kind == ObjectKind::Trigger && !hitTriggers) || layer < 0 || layer >= 32 ||
                  (layerMask >> layer & 1) == 0;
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
  btCollisionObject* object = c->kind == ObjectKind::Body
                                  ? static_cast<btCollisionObject*>(c->body->rigid.get())
                                  : c->object.get();
  if (!object || !object->getBroadphaseHandle())
    return std::nullopt;
  const Vec3 unit = direction / length;
  const float reach = std::min(maxDistance, kMaxRayLength);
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
