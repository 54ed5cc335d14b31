#pragma once

// The Bullet side of the physics components, shared by the sources of engine/physics only.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class CharacterJoint;
class Rigidbody;
struct BodyRecord;

inline btVector3 ToBt(Vec3 v) {
  return btVector3(v.x, v.y, v.z);
}
inline btQuaternion ToBt(Quat q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Vec3 FromBt(const btVector3& v) {
  return Vec3(v.x(), v.y(), v.z());
}
inline Quat FromBt(const btQuaternion& q) {
  return Quat(q.w(), q.x(), q.y(), q.z());
}

/// Gives `list` room for at least `count` entries, doubling its room when it grows, so a list
/// sized again on every registration grows a few times, not once per registration.
template <class List>
void ReserveAtLeast(List& list, size_t count) {
  if (list.capacity() < count)
    list.reserve(std::max(count, 2 * list.capacity()));
}

/// A world position and rotation.
struct Pose {
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
};

inline btTransform ToBt(const Pose& p) {
  return btTransform(ToBt(p.rotation), ToBt(p.position));
}
inline Pose FromBt(const btTransform& t) {
  return {FromBt(t.getOrigin()), FromBt(t.getRotation())};
}

/// The world pose of a scene object.
inline Pose WorldPose(const SceneObject& o) {
  return {o.Position(), o.Rotation()};
}

/// Whether two poses are the same up to float noise of a round trip through the hierarchy.
bool SamePose(const Pose& a, const Pose& b);

/// What a collision object stands for; kept in its user index, the record in its user pointer.
enum class ObjectKind : int {
  Body = 1,     // a btRigidBody; user pointer: BodyRecord
  Trigger = 2,  // a trigger's own object; user pointer: ColliderRecord
  Static = 3,   // a static collider's own object; user pointer: ColliderRecord
  Query = 4,    // a query-only collider's object in the query world; user pointer: ColliderRecord
  Swept = 5,    // a row of the world's swept-sphere table (see IsSweptSphere); no Bullet object
};

/// The broadphase group of an object on `layer` (none for a layer out of range).
inline int LayerGroup(int layer) {
  return layer >= 0 && layer < 32 ? static_cast<int>(uint32_t{1} << layer) : 0;
}

/// Whether a layer's group and mask meet another's (both ways, as the broadphase asks).
inline bool LayersMeet(int groupA, int maskA, int groupB, int maskB) {
  return (groupA & maskB) != 0 && (groupB & maskA) != 0;
}

/// The settings of a Rigidbody as last given to Bullet.
struct BodySettings {
  float mass = 1;
  float drag = 0;
  float angularDrag = 0;
  bool useGravity = true;
  bool isKinematic = false;
  bool continuousCollision = false;
  int constraints = 0;
  friend bool operator==(const BodySettings&, const BodySettings&) = default;
};

/// A registered collider. Its shape belongs to its body's compound (kind Body), to a collision
/// object of its own (kinds Trigger, Static and Query) or to a row of the swept-sphere table
/// (kind Swept, where the shape only keeps the radius). The shape's user pointer is the record,
/// so compound children resolve to their colliders.
struct ColliderRecord {
  Collider* collider = nullptr;
  uint32_t id = 0;  // unique per registration; names the collider in pair keys
  ObjectKind kind = ObjectKind::Static;
  BodyRecord* body = nullptr;  // the compound owner, or the body a trigger belongs to
  bool dirty = true;
  bool placed = false;  // in its compound, or its own object in the world
  ColliderShape builtShape;
  bool builtTrigger = false;
  bool builtQueryOnly = false;
  int builtLayer = 0;
  Vec3 builtScale{1};
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;
  int childIndex = -1;
  uint64_t chainVersion = 0;          // transform versions between the collider and its body
  Pose synced;                        // the scene object's pose last pushed
  uint64_t seenWorld = ~uint64_t{0};  // its world version when last compared with `synced`
  Pose stepPose;                      // collision object pose at the last step (sweeps start here)
  float sweepDistance = 0;            // moves longer than this are swept
  size_t sweptRow = 0;                // its row in the swept-sphere table (kind Swept)
  uint32_t watch = 0;                 // its object's key in the world's move watches
  bool moved = false;                 // listed among this push's moved own objects
  bool edited = false;                // listed among the edited colliders
};

/// The pose of a collider's shape: its object's pose moved by the scaled centre offset.
inline Pose ShapePose(const ColliderRecord& c, const Pose& object) {
  return {object.position + object.rotation * (c.builtShape.center * c.builtScale),
          object.rotation};
}

/// A registered rigid body with its compound shape.
struct BodyRecord {
  Rigidbody* body = nullptr;
  uint32_t id = 0;  // unique per registration, rising: bodies are pushed in this order
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> rigid;
  // Where the colliders of its compound stand in the world's list of them (registration order),
  // set with the structure.
  size_t firstChild = 0;
  size_t childCount = 0;
  BodyRecord* parent = nullptr;  // nearest registered body above
  int depth = 0;
  bool dirty = true;
  bool inWorld = false;
  bool pulled = false;
  BodySettings applied;
  int builtLayer = 0;
  Pose synced;                        // the scene object's pose last pushed or pulled
  uint64_t seenWorld = ~uint64_t{0};  // its world version when last compared with `synced`
  Vec3 preStepVelocity{0};
  btTransform preStepPose;  // where the step found it: what swept spheres are tested against
  uint32_t watch = 0;       // its object's key in the world's move watches
  bool moved = false;       // listed among this push's moved bodies
  bool edited = false;      // listed among the edited bodies
};

/// Whether a collider is one of the world's own swept spheres rather than a Bullet object: a
/// sphere trigger, not query-only, whose body (`above`, the nearest one above it) is kinematic.
/// Charges are such spheres: moved by code every frame, pushing nothing, many at a time.
bool IsSweptSphere(const Collider& collider, const BodyRecord* above);

/// A row of the swept-sphere table: the sphere's centre at the last step and now, its radius
/// and its layer's broadphase group and mask. Rows are in the order of the colliders'
/// registration; a removed collider leaves a row without a collider until the structure is
/// resolved again.
struct SweptRow {
  ColliderRecord* collider = nullptr;
  Vec3 from{0};
  Vec3 to{0};
  float radius = 0;
  int group = 0;
  int mask = 0;
};

/// How a CharacterJoint was built.
struct JointSettings {
  Ref<Rigidbody> connected;
  Vec3 anchor{0};
  Vec3 axis{0};
  Vec3 swingAxis{0};
  float lowTwist = 0;
  float highTwist = 0;
  float swing1 = 0;
  float swing2 = 0;
  friend bool operator==(const JointSettings&, const JointSettings&) = default;
};

/// A registered joint and its constraint (none while a body it needs is missing).
struct JointRecord {
  CharacterJoint* joint = nullptr;
  std::unique_ptr<btConeTwistConstraint> constraint;
  BodyRecord* own = nullptr;
  BodyRecord* other = nullptr;
  JointSettings built;
  bool dirty = true;
};

/// A world version no object has: the next look compares poses.
inline constexpr uint64_t kUnseen = ~uint64_t{0};

/// What a collision object stands for.
inline ObjectKind KindOf(const btCollisionObject* o) {
  return static_cast<ObjectKind>(o->getUserIndex());
}

/// The body a collision object belongs to: its own, a trigger's, or none for static colliders.
BodyRecord* BodyOf(const btCollisionObject* o);

/// The number of colliders in a body's compound.
inline int ChildCount(const btCollisionObject* o) {
  return static_cast<const btCompoundShape*>(o->getCollisionShape())->getNumChildShapes();
}

/// Whether a pair of collision objects can push each other or report a message: some side has
/// a body, the sides belong to different bodies, and solid pairs need a dynamic body.
bool MayInteract(const btCollisionObject* a, const btCollisionObject* b);

/// Whether the layer matrix lets two broadphase entries touch (their groups are their layers'
/// bits, their masks the layers those may touch).
inline bool LayersMeet(const btBroadphaseProxy& a, const btBroadphaseProxy& b) {
  return LayersMeet(a.m_collisionFilterGroup, a.m_collisionFilterMask, b.m_collisionFilterGroup,
                    b.m_collisionFilterMask);
}

/// The collider behind a collision object; `child` picks the child of a compound.
ColliderRecord* ColliderOf(const btCollisionObject* o, int child);

/// A pair of colliders that began touching in a step, waiting to be delivered.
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

}  // namespace engine
