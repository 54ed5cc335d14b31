// Keeping Bullet in step with the scene, and stepping it.
//
// The scene lists the objects that moved; everything else the world notices by comparing what
// it saw last with what is there now:
//   - Scene::WatchMoves / TakeMoves: every object with a body or a collider is watched (Watch,
//     ReleaseWatch, by registration). The scene lists a watched object whenever its world pose
//     may have changed (a local transform write that changes a value, an ancestor's, SetParent);
//     PushPoses takes the list and looks only at the records of the objects on it.
//   - Scene::HierarchyChanges(): advanced by SetParent. A change marks the structure dirty
//     (which body each collider belongs to, the parents of bodies).
//   - SceneObject::TransformVersion(): advanced with the object's own local transform. The sum
//     over the objects between a compound child and its body (ChainVersion) tells whether the
//     child moved within its body.
//   - SceneObject::WorldVersion(): advanced when the object's world pose is recomputed after a
//     change on its chain. Each record keeps the version it last compared (`seenWorld`); an
//     equal version means the same pose without comparing it. PullBodies and Teleport set it.
//   - structureDirty_ (world): set by registration (AddBody, AddCollider, their removals), a
//     switch between kinematic and dynamic (ApplySettings), a collider edit found by CheckEdits
//     and a hierarchy change; cleared by ResolveStructure, after which every record is pushed.
//   - ColliderRecord::dirty, BodyRecord::dirty, JointRecord::dirty: the record must be built
//     again; set when it is made or detached and by CheckEdits, cleared by its Build function.
//   - editedColliders_, editedBodies_ (world), with ColliderRecord::edited, BodyRecord::edited:
//     the records whose component a setter (or the inspector) changed since the last step;
//     CheckEdits compares only these with what was built and empties the lists.
//   - Scene::LayerChanges(): advanced by SceneObject::SetLayer on a watched object;
//     Scene::layers.Version(): advanced by a new layer matrix. Either change puts every record
//     on the edit lists at the next step.

#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "engine/core/Assert.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

constexpr float kMinMass = 1e-4f;
constexpr float kSleepThreshold = 0.1f;

BodySettings SettingsOf(const Rigidbody& r) {
  BodySettings s;
  s.mass = r.Mass();
  s.drag = r.Drag();
  s.angularDrag = r.AngularDrag();
  s.useGravity = r.UseGravity();
  s.isKinematic = r.IsKinematic();
  s.continuousCollision = r.ContinuousCollision();
  s.constraints = r.Constraints();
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
      const float r = std::max(std::abs(s.radius) * std::max({k.x, k.y, k.z}), kMinColliderExtent);
      sweep = 0.5f * r;
      return std::make_unique<btSphereShape>(r);
    }
    case ColliderShape::Kind::Capsule: {
      const int axis = s.direction >= 0 && s.direction <= 2 ? s.direction : 1;
      const float radial = axis == 0   ? std::max(k.y, k.z)
                           : axis == 1 ? std::max(k.x, k.z)
                                       : std::max(k.x, k.y);
      const float r = std::max(std::abs(s.radius) * radial, kMinColliderExtent);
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
  const Vec3 half = glm::max(glm::abs(s.size) * k * 0.5f, Vec3(kMinColliderExtent));
  const float smallest = std::min({half.x, half.y, half.z});
  auto box = std::make_unique<btBoxShape>(ToBt(half));
  // Bullet keeps the margin inside the box; thin boxes need a thinner one.
  box->setMargin(std::min(box->getMargin(), 0.5f * smallest));
  sweep = 0.5f * smallest;
  return box;
}

/// Collects everything a moving trigger's shape passes through.
struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
  SweepCallback(const btCollisionObject& trigger,
                std::vector<std::pair<const btCollisionObject*, int>>& out)
      : self(trigger), hits(out) {
    hits.clear();
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return other != &self && LayersMeet(*self.getBroadphaseHandle(), *proxy) &&
           MayInteract(&self, other);
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    hits.push_back({r.m_hitCollisionObject, child});
    return m_closestHitFraction;  // unchanged: keep collecting every hit
  }

  const btCollisionObject& self;
  std::vector<std::pair<const btCollisionObject*, int>>& hits;
};

/// The thread's CPU time in seconds: what a step costs, whatever else the machine runs.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace

// Stepping ----------------------------------------------------------------------------------------

void PhysicsWorld::Step(float dt) {
  const float fixed = scene_.time.fixedDeltaTime;
  ENGINE_ASSERT(fixed > 0 && std::isfinite(fixed),
                "the fixed step is a positive number of seconds");
  if (!(dt > 0) || !(fixed > 0) || !std::isfinite(fixed))
    return;
  // Reading the clock is a system call: only a benchmark that asked for timings pays for it.
  const double start = timingOn_ ? CpuSeconds() : 0;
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
  if (timingOn_)
    timings_.stepSeconds += CpuSeconds() - start;
}

void PhysicsWorld::FixedStep(float step) {
  CheckEdits();
  SyncTransforms();
  SweepMovedTriggers();
  for (BodyRecord* b : bodyOrder_) {
    if (!b->inWorld)
      continue;
    b->preStepVelocity = FromBt(b->rigid->getLinearVelocity());
    b->preStepPose = b->rigid->getWorldTransform();
  }
  const double start = timingOn_ ? CpuSeconds() : 0;
  world_->stepSimulation(step, 0, step);
  if (timingOn_)
    timings_.bulletSeconds += CpuSeconds() - start;
  ++stepCount_;
  PullBodies();
  SweepSpheres();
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

void PhysicsWorld::NoteColliderEdit(ColliderRecord& c) {
  if (c.edited)
    return;
  c.edited = true;
  editedColliders_.push_back(&c);
}

void PhysicsWorld::NoteBodyEdit(BodyRecord& b) {
  if (b.edited)
    return;
  b.edited = true;
  editedBodies_.push_back(&b);
}

void PhysicsWorld::CheckEdits() {
  // A new layer matrix refilters everything: every object enters the broadphase again. Objects
  // change layers rarely: then every record is looked at.
  const bool relayered = scene_.layers.Version() != seenLayerVersion_;
  seenLayerVersion_ = scene_.layers.Version();
  if (relayered || scene_.LayerChanges() != seenLayerChanges_) {
    seenLayerChanges_ = scene_.LayerChanges();
    for (auto& c : colliders_)
      NoteColliderEdit(*c);
    for (auto& b : bodies_)
      NoteBodyEdit(*b);
  }
  for (ColliderRecord* c : editedColliders_) {
    c->edited = false;
    const Collider& collider = *c->collider;
    if (c->dirty) {
      structureDirty_ = true;
    } else if (relayered || collider.IsTrigger() != c->builtTrigger ||
               collider.QueryOnly() != c->builtQueryOnly ||
               collider.Owner().Layer() != c->builtLayer || !(collider.Shape() == c->builtShape)) {
      c->dirty = true;
      structureDirty_ = true;
    }
  }
  editedColliders_.clear();
  for (BodyRecord* b : editedBodies_) {
    b->edited = false;
    if (relayered || b->body->Owner().Layer() != b->builtLayer) {
      b->dirty = true;
      structureDirty_ = true;
    }
    if (!(SettingsOf(*b->body) == b->applied))
      ApplySettings(*b);
  }
  editedBodies_.clear();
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
    const ObjectKind kind = c->collider->QueryOnly()             ? ObjectKind::Query
                            : IsSweptSphere(*c->collider, above) ? ObjectKind::Swept
                            : c->collider->IsTrigger()           ? ObjectKind::Trigger
                            : above                              ? ObjectKind::Body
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
  for (auto& b : bodies_)
    b->childCount = 0;
  for (auto& c : colliders_) {
    if (c->dirty)
      BuildCollider(*c);
    if (c->kind == ObjectKind::Body)
      ++c->body->childCount;
  }
  size_t children = 0;
  for (auto& b : bodies_) {
    b->firstChild = children;
    children += b->childCount;
    b->childCount = 0;
  }
  compoundChildren_.resize(children);
  for (auto& c : colliders_) {
    if (c->kind == ObjectKind::Body)
      compoundChildren_[c->body->firstChild + c->body->childCount++] = c.get();
  }
  for (auto& b : bodies_) {
    if (b->dirty)
      BuildBody(*b);
  }
  ownObjects_.clear();
  for (auto& c : colliders_) {
    if (c->placed && c->object && c->kind != ObjectKind::Body)
      ownObjects_.push_back(c.get());
  }
  ResolveSweptSpheres();
  for (TaggedColliders& list : tagged_)
    ListTagged(list);
  // A push lists at most every body and own object, a step's edits every record: room taken
  // now, not in the middle of play.
  ReserveAtLeast(movedBodies_, bodies_.size());
  ReserveAtLeast(movedOwnObjects_, ownObjects_.size());
  ReserveAtLeast(editedBodies_, bodies_.size());
  ReserveAtLeast(editedColliders_, colliders_.size());
}

void PhysicsWorld::Detach(ColliderRecord& c) {
  if (!c.placed)
    return;
  if (c.kind == ObjectKind::Body) {
    if (c.body) {
      c.body->compound->removeChildShape(c.shape.get());
      c.body->dirty = true;
    }
  } else if (c.kind == ObjectKind::Swept) {
    ENGINE_ASSERT(c.sweptRow < sweptSpheres_.size() && sweptSpheres_[c.sweptRow].collider == &c,
                  "a placed swept sphere has its row");
    sweptSpheres_[c.sweptRow].collider = nullptr;  // the row goes when the structure is resolved
  } else if (c.object) {
    WorldOf(c).removeCollisionObject(c.object.get());
  }
  c.placed = false;
}

btCollisionWorld& PhysicsWorld::WorldOf(const ColliderRecord& c) {
  return c.kind == ObjectKind::Query ? *queryWorld_ : *world_;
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
  c.builtTrigger = collider.IsTrigger();
  c.builtQueryOnly = collider.QueryOnly();
  c.builtLayer = owner.Layer();
  c.dirty = false;
  if (c.kind == ObjectKind::Body)
    return;  // placed by its body's rebuild
  if (c.kind == ObjectKind::Swept) {
    // A row of the world's own table (made when the structure is resolved), no Bullet object.
    c.object.reset();
    c.synced = WorldPose(owner);
    c.seenWorld = kUnseen;
    c.stepPose = ShapePose(c, c.synced);
    c.placed = true;
    return;
  }

  if (!c.object)
    c.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *c.object;
  o.setCollisionShape(c.shape.get());
  o.setUserIndex(static_cast<int>(c.kind));
  o.setUserPointer(&c);
  if (c.kind == ObjectKind::Trigger || c.kind == ObjectKind::Query) {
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
  WorldOf(c).addCollisionObject(&o, LayerGroup(c.builtLayer),
                                static_cast<int>(scene_.layers.CollisionMask(c.builtLayer)));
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
  for (size_t i = 0; i < b.childCount; ++i) {
    ColliderRecord* c = compoundChildren_[b.firstChild + i];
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
  b.builtLayer = owner.Layer();
  // A kinematic body without colliders has nothing to do in the world.
  if (compound.getNumChildShapes() == 0 && b.applied.isKinematic)
    return;
  world_->addRigidBody(&rigid, LayerGroup(b.builtLayer),
                       static_cast<int>(scene_.layers.CollisionMask(b.builtLayer)));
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

void PhysicsWorld::PushPoses(bool all) {
  ENGINE_ASSERT(!structureDirty_, "poses are pushed to records of a resolved structure");
  scene_.TakeMoves(movedKeys_);
  if (all) {
    for (auto& b : bodies_)
      PushBody(*b);
    for (ColliderRecord* c : ownObjects_)
      PushOwnObject(*c);
    for (SweptRow& row : sweptSpheres_) {
      if (row.collider)
        PushSweptSphere(*row.collider);
    }
    return;
  }
  // A body is looked at when its own object moved or one of its compound's colliders did.
  const auto listBody = [this](BodyRecord& b) {
    if (!b.moved) {
      b.moved = true;
      movedBodies_.push_back(&b);
    }
  };
  for (const uint32_t key : movedKeys_) {
    const MoveWatch& watch = watches_[key];
    for (BodyRecord* b : watch.bodies)
      listBody(*b);
    for (ColliderRecord* c : watch.colliders) {
      switch (c->kind) {
        case ObjectKind::Body:
          if (c->body)
            listBody(*c->body);
          break;
        case ObjectKind::Swept:
          if (c->placed)
            PushSweptSphere(*c);
          break;
        case ObjectKind::Trigger:
        case ObjectKind::Static:
        case ObjectKind::Query:
          if (c->placed && c->object && !c->moved) {
            c->moved = true;
            movedOwnObjects_.push_back(c);
          }
          break;
      }
    }
  }
  // Bullet's broadphase tree and pair list depend on the order of updates: the one of
  // registration, as a walk over every record would give.
  std::sort(movedBodies_.begin(), movedBodies_.end(),
            [](const BodyRecord* x, const BodyRecord* y) { return x->id < y->id; });
  for (BodyRecord* b : movedBodies_) {
    b->moved = false;
    PushBody(*b);
  }
  movedBodies_.clear();
  std::sort(movedOwnObjects_.begin(), movedOwnObjects_.end(),
            [](const ColliderRecord* x, const ColliderRecord* y) { return x->id < y->id; });
  for (ColliderRecord* c : movedOwnObjects_) {
    c->moved = false;
    PushOwnObject(*c);
  }
  movedOwnObjects_.clear();
}

void PhysicsWorld::PushBody(BodyRecord& b) {
  if (!b.inWorld)
    return;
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

void PhysicsWorld::PushOwnObject(ColliderRecord& c) {
  const SceneObject& owner = c.collider->Owner();
  const uint64_t seen = owner.WorldVersion();
  if (seen == c.seenWorld)
    return;
  c.seenWorld = seen;
  const Pose pose = WorldPose(owner);
  if (SamePose(pose, c.synced))
    return;
  c.synced = pose;
  c.object->setWorldTransform(ToBt(ShapePose(c, pose)));
  WorldOf(c).updateSingleAabb(c.object.get());
}

uint32_t PhysicsWorld::Watch(SceneObject& object) {
  if (const uint32_t key = object.MoveWatchKey(); key != SceneObject::kNotWatched)
    return key;
  uint32_t key = 0;
  if (freeWatches_.empty()) {
    key = static_cast<uint32_t>(watches_.size());
    watches_.emplace_back();
  } else {
    key = freeWatches_.back();
    freeWatches_.pop_back();
  }
  watches_[key].object = &object;
  scene_.WatchMoves(object, key);
  return key;
}

void PhysicsWorld::ReleaseWatch(uint32_t key) {
  MoveWatch& watch = watches_[key];
  if (!watch.bodies.empty() || !watch.colliders.empty())
    return;
  scene_.UnwatchMoves(*watch.object);
  watch.object = nullptr;
  freeWatches_.push_back(key);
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
  triggerSweeps_.clear();
  for (ColliderRecord* entry : ownObjects_) {
    ColliderRecord& c = *entry;
    if (c.kind != ObjectKind::Trigger)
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
        triggerSweeps_.emplace_back(&c, other);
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

}  // namespace engine
