/*
 * Ties engine components to Bullet objects. A registered Rigidbody, Collider or CharacterJoint
 * gets a heap record owned by this world, and component and record point at each other until
 * removal or the world's destruction. Adding or removing a body or collider sets structureDirty_.
 * Removal takes apart what Bullet holds first, then the links, and erases the record last. The
 * free functions lead from a Bullet object back to its record and decide which pairs may meet,
 * which the broadphase filter applies.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <algorithm>

#include "engine/core/Assert.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

bool SamePose(const Pose& a, const Pose& b) {
  const Vec3 d = glm::abs(a.position - b.position);
  // The tolerance grows with distance from the origin because float spacing does: within 1 unit it
  // is 1e-6, at 1000 units it is 1e-3, where a fixed 1e-6 would demand exact equality.
  const float positionTolerance = 1e-6f * std::max(1.0f, glm::length(a.position));
  if (std::max({d.x, d.y, d.z}) > positionTolerance)
    return false;
  // q and -q are the same rotation.
  const Vec4 qa(a.rotation.x, a.rotation.y, a.rotation.z, a.rotation.w);
  const Vec4 qb(b.rotation.x, b.rotation.y, b.rotation.z, b.rotation.w);
  const Vec4 same = glm::abs(qa - qb);
  const Vec4 opposite = glm::abs(qa + qb);
  // Takes the better of the two sign choices. For (0,0,0,1) against (0,0,0,-1), `same` peaks at 2
  // but `opposite` at 0, so the error is 0.
  const float rotationError = std::min(std::max({same.x, same.y, same.z, same.w}),
                                       std::max({opposite.x, opposite.y, opposite.z, opposite.w}));
  return rotationError <= 1e-6f;
}

// Collision objects -------------------------------------------------------------------------------

BodyRecord* BodyOf(const btCollisionObject* o) {
  // The kind decides what the untyped user pointer is cast to, so both must be set together. Null
  // means no body: a static object, or a collider whose record has none.
  switch (KindOf(o)) {
    case ObjectKind::Body:
      return static_cast<BodyRecord*>(o->getUserPointer());
    case ObjectKind::Trigger:
    case ObjectKind::Query:
    case ObjectKind::Swept:
      return static_cast<ColliderRecord*>(o->getUserPointer())->body;
    case ObjectKind::Static:
      break;
  }
  return nullptr;
}

bool MayInteract(const btCollisionObject* a, const btCollisionObject* b) {
  const BodyRecord* bodyA = BodyOf(a);
  const BodyRecord* bodyB = BodyOf(b);
  if (bodyA == bodyB)
    return false;  // both static, or parts of one body
  const ObjectKind kindA = KindOf(a);
  const ObjectKind kindB = KindOf(b);
  // A compound without children has no shape to touch anything with, so its pairs are dropped
  // before the trigger rule can accept them.
  if (kindA == ObjectKind::Body && ChildCount(a) == 0)
    return false;
  if (kindB == ObjectKind::Body && ChildCount(b) == 0)
    return false;
  // A trigger pairs even when nothing in the pair is dynamic, for example with a static collider
  // or a kinematic body.
  if (kindA == ObjectKind::Trigger || kindB == ObjectKind::Trigger)
    return true;
  // What remains needs at least one dynamic body; kinematic against static or kinematic is
  // refused. Testing the kind first also guards the dereference, since a static object's body is
  // null.
  return (kindA == ObjectKind::Body && !bodyA->applied.isKinematic) ||
         (kindB == ObjectKind::Body && !bodyB->applied.isKinematic);
}

ColliderRecord* ColliderOf(const btCollisionObject* o, int child) {
  if (KindOf(o) != ObjectKind::Body)
    return static_cast<ColliderRecord*>(o->getUserPointer());
  const auto* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
  const int count = compound->getNumChildShapes();
  // An index outside the compound is resolved only when there is no ambiguity: -1 with one child
  // gives that child, -1 with three gives null. Callers must handle null.
  if (child < 0 || child >= count) {
    if (count != 1)
      return nullptr;
    child = 0;
  }
  return static_cast<ColliderRecord*>(compound->getChildShape(child)->getUserPointer());
}

namespace {

/// Takes `record` out of its object's watch, where it must be.
template <class Record>
void EraseWatched(std::vector<Record*>& records, const Record* record) {
  const auto it = std::find(records.begin(), records.end(), record);
  ENGINE_ASSERT(it != records.end(), "a registered record is in its object's watch");
  records.erase(it);
}

// Runs for candidate pairs of the simulated world's broadphase; a refused pair never reaches the
// pair cache. The layer test comes first, so MayInteract only sees pairs whose layers meet.
struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return LayersMeet(*p0, *p1) &&
           MayInteract(static_cast<const btCollisionObject*>(p0->m_clientObject),
                       static_cast<const btCollisionObject*>(p1->m_clientObject));
  }
};

}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene) {
  configuration_ = std::make_unique<btDefaultCollisionConfiguration>();
  // Bullet keeps raw pointers to the parts it is given, so each is built before the object that
  // takes it and must outlive that object.
  dispatcher_ = std::make_unique<btCollisionDispatcher>(configuration_.get());
  auto broadphase = std::make_unique<btDbvtBroadphase>();
  // Pairs are found once per step for every object that moved, not once per move: a crowd of
  // moving triggers would search the tree once each.
  broadphase->m_deferedcollide = true;
  broadphase_ = std::move(broadphase);
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                     solver_.get(), configuration_.get());
  filter_ = std::make_unique<PairFilter>();
  // The cache stores only the pointer; filter_ keeps the callback alive.
  broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
  world_->setGravity(ToBt(gravity_));
  queryBroadphase_ = std::make_unique<btDbvtBroadphase>();
  // The second world shares the dispatcher and configuration but has its own broadphase, so its
  // objects never form pairs with simulated ones, and PairFilter is not installed there.
  queryWorld_ = std::make_unique<btCollisionWorld>(dispatcher_.get(), queryBroadphase_.get(),
                                                   configuration_.get());
  queryWorld_->setForceUpdateAllAabbs(false);
  // Static colliders only move when code moves them; their bounds are updated then.
  world_->setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
  // Components outliving the world must not reach back into it.
  for (auto& j : joints_) {
    // Constraints refer to rigid bodies, so they go before any body leaves the world.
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
    // A registered body is not necessarily in the Bullet world yet; only those that are may be
    // removed from it.
    if (b->inWorld)
      world_->removeRigidBody(b->rigid.get());
    b->body->world_ = nullptr;
    b->body->record_ = nullptr;
  }
  for (MoveWatch& watch : watches_) {
    if (watch.object)
      scene_.UnwatchMoves(*watch.object);
  }
  joints_.clear();
  colliders_.clear();
  bodies_.clear();
}

void PhysicsWorld::SetGravity(Vec3 gravity) {
  gravity_ = gravity;
  world_->setGravity(ToBt(gravity));
  for (auto& b : bodies_) {
    // Each rigid body stores its own gravity, and Bullet's world setter passes over sleeping
    // bodies and those not added yet. This loop reaches them too, going by the settings last
    // applied.
    if (b->applied.useGravity && !b->applied.isKinematic)
      b->rigid->setGravity(ToBt(gravity));
  }
}

int PhysicsWorld::CollisionObjectCount() const {
  // Swept spheres live in rows outside both Bullet worlds, and a row with a null collider is
  // empty. With 5 simulated objects, 2 query objects and 3 rows, one of them empty, the result is
  // 9.
  const auto rows = std::count_if(sweptSpheres_.begin(), sweptSpheres_.end(),
                                  [](const SweptRow& row) { return row.collider != nullptr; });
  return world_->getNumCollisionObjects() + queryWorld_->getNumCollisionObjects() +
         static_cast<int>(rows);
}

int PhysicsWorld::ConstraintCount() const {
  return world_->getNumConstraints();
}

// Registration ------------------------------------------------------------------------------------

void PhysicsWorld::AddBody(Rigidbody& body) {
  ENGINE_ASSERT(!body.world_, "a body registers once, while enabled");
  auto record = std::make_unique<BodyRecord>();
  BodyRecord& b = *record;
  b.body = &body;
  b.id = nextBodyId_++;
  b.watch = Watch(body.Owner());
  watches_[b.watch].bodies.push_back(&b);
  b.compound = std::make_unique<btCompoundShape>();
  // No motion state is passed, so Bullet neither fetches nor reports poses by itself; the
  // transforms are set by hand below.
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b.compound.get());
  b.rigid = std::make_unique<btRigidBody>(info);
  b.rigid->setUserIndex(static_cast<int>(ObjectKind::Body));
  // BodyOf casts this pointer back to BodyRecord. The record is on the heap, so its address holds
  // when bodies_ grows.
  b.rigid->setUserPointer(&b);
  b.synced = WorldPose(body.Owner());
  b.rigid->setWorldTransform(ToBt(b.synced));
  // The interpolation transform is separate state and would otherwise keep the pose from
  // construction.
  b.rigid->setInterpolationWorldTransform(ToBt(b.synced));
  ConfigureBody(b);
  if (!body.IsKinematic()) {
    // The factor removes motion on locked axes: (3, 2, 0) with factor (1, 0, 1) becomes (3, 0, 0).
    // ConfigureBody therefore has to run first.
    b.rigid->setLinearVelocity(ToBt(body.velocity_) * b.rigid->getLinearFactor());
    b.rigid->setAngularVelocity(ToBt(body.angularVelocity_) * b.rigid->getAngularFactor());
  }
  body.world_ = this;
  body.record_ = &b;
  bodies_.push_back(std::move(record));
  // The body is not in the Bullet world yet; the flag marks that the set of objects has changed.
  structureDirty_ = true;
}

void PhysicsWorld::RemoveBody(Rigidbody& body) {
  BodyRecord* b = body.record_;
  // Removing a body that is not registered does nothing, so a second call has no effect.
  if (!b)
    return;
  const auto record =
      std::find_if(bodies_.begin(), bodies_.end(),
                   [b](const std::unique_ptr<BodyRecord>& r) { return r.get() == b; });
  ENGINE_ASSERT(record != bodies_.end() && b->body == &body, "a registered body has its record");
  // Constraints on either end must go while the rigid body still exists. The joint records stay
  // registered.
  for (auto& j : joints_) {
    if (j->own == b || j->other == b)
      DestroyConstraint(*j);
  }
  if (b->inWorld)
    world_->removeRigidBody(b->rigid.get());
  // Colliders outlive their body: they lose the link and are marked dirty. One that was a child of
  // the compound needs no Detach, while one with its own Bullet object does.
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
  // From here on, every remaining raw pointer to the record is cleared, since erasing it at the
  // end would leave them dangling.
  for (auto& other : bodies_) {
    if (other->parent == b)
      other->parent = nullptr;
  }
  bodyOrder_.erase(std::remove(bodyOrder_.begin(), bodyOrder_.end(), b), bodyOrder_.end());
  if (b->edited)
    std::erase(editedBodies_, b);
  // The record leaves the watch list before the watch is released, because the list is reached
  // through b->watch.
  EraseWatched(watches_[b->watch].bodies, b);
  ReleaseWatch(b->watch);
  std::erase_if(bodyByObject_, [b](const BodyOfObject& e) { return e.body == b; });
  // A body that comes back starts at rest.
  body.velocity_ = Vec3(0);
  body.angularVelocity_ = Vec3(0);
  body.world_ = nullptr;
  body.record_ = nullptr;
  // Destroys the record along with its rigid body and compound; `b` is invalid afterwards.
  bodies_.erase(record);
  structureDirty_ = true;
}

void PhysicsWorld::AddCollider(Collider& collider) {
  ENGINE_ASSERT(!collider.world_, "a collider registers once, while enabled");
  auto record = std::make_unique<ColliderRecord>();
  record->collider = &collider;
  record->id = nextColliderId_++;
  record->watch = Watch(collider.Owner());
  // Only the record is made here; the collider has no Bullet object or body yet.
  watches_[record->watch].colliders.push_back(record.get());
  collider.world_ = this;
  collider.record_ = record.get();
  colliders_.push_back(std::move(record));
  structureDirty_ = true;
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
  ColliderRecord* c = collider.record_;
  if (!c)
    return;
  const auto record =
      std::find_if(colliders_.begin(), colliders_.end(),
                   [c](const std::unique_ptr<ColliderRecord>& r) { return r.get() == c; });
  ENGINE_ASSERT(record != colliders_.end() && c->collider == &collider,
                "a registered collider has its record");
  // Detach needs the record intact, so it comes before the unlinking and the erase.
  Detach(*c);
  if (c->edited)
    std::erase(editedColliders_, c);
  EraseWatched(watches_[c->watch].colliders, c);
  ReleaseWatch(c->watch);
  collider.world_ = nullptr;
  collider.record_ = nullptr;
  colliders_.erase(record);
  structureDirty_ = true;
}

void PhysicsWorld::AddJoint(CharacterJoint& joint) {
  ENGINE_ASSERT(!joint.world_, "a joint registers once, while enabled");
  auto record = std::make_unique<JointRecord>();
  record->joint = &joint;
  joint.world_ = this;
  joint.record_ = record.get();
  // No constraint is built at registration, and unlike bodies and colliders a joint leaves
  // structureDirty_ alone.
  joints_.push_back(std::move(record));
}

void PhysicsWorld::RemoveJoint(CharacterJoint& joint) {
  JointRecord* j = joint.record_;
  if (!j)
    return;
  const auto record =
      std::find_if(joints_.begin(), joints_.end(),
                   [j](const std::unique_ptr<JointRecord>& r) { return r.get() == j; });
  ENGINE_ASSERT(record != joints_.end() && j->joint == &joint, "a registered joint has its record");
  // The constraint goes first, while the record that describes it still exists.
  DestroyConstraint(*j);
  joint.world_ = nullptr;
  joint.record_ = nullptr;
  joints_.erase(record);
}

void PhysicsWorld::ApplySettings(BodyRecord& b) {
  // Compares the component's present setting with the one last applied. On a mismatch the function
  // returns early, so other changed settings are not applied here either.
  if (b.body->IsKinematic() != b.applied.isKinematic) {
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
  // Forces a sleeping body awake, since Bullet does not simulate sleeping bodies. Velocities are
  // left as they were.
  rigid.activate(true);
  // Bounds of inactive objects are not refreshed automatically, so the box is updated here. A body
  // outside the world has no broadphase entry to update.
  if (b.inWorld)
    world_->updateSingleAabb(&rigid);
  // Recording the new pose as synced keeps the record in agreement with both the scene object and
  // the rigid body.
  b.synced = pose;
  b.seenWorld = kUnseen;
}

}  // namespace engine
