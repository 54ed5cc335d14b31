#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"

class btBroadphaseInterface;
struct btBroadphaseProxy;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionWorld;
class btConstraintSolver;
class btDiscreteDynamicsWorld;
struct btOverlapFilterCallback;
class btTransform;

namespace engine {

class CharacterJoint;
class Collider;
class Rigidbody;
struct BodyRecord;
struct ColliderRecord;
struct JointRecord;
struct RaycastHit;
struct SweptRow;

/// The scene's Bullet world. Rigidbody, Collider and CharacterJoint components add themselves
/// while enabled on active objects; the frame function steps it.
///
/// Step(dt) runs fixed steps of `time.fixedDeltaTime` (accumulated, at most
/// `time.maxFixedStepsPerFrame` per frame). Each fixed step:
///   1. applies component edits (new or removed components, trigger flags, shapes, body
///      settings) and pushes the poses of objects that code moved: dynamic bodies teleport,
///      kinematic bodies and triggers move there (moving triggers sweep their path);
///   2. steps Bullet;
///   3. pulls simulated bodies back to their objects, parents before children;
///   4. sweeps the swept spheres (below) from their last step's place to their new one;
///   5. sends OnCollisionEnter and OnTriggerEnter for pairs that began touching: Bullet's pairs
///      first, then those of the swept spheres by table row (registration order) and, within a
///      row, by the other collider's registration.
///
/// Swept spheres: a sphere trigger on a kinematic body (a charge) is not a Bullet object but a
/// row of the world's own table. Each step it is swept from where the last step left it to where
/// its object is now and tested against the colliders it may touch as they stood when the step
/// began, so a fast one cannot pass through a character between two steps. It sends and hears
/// the same OnTriggerEnter as any trigger, and ray casts see it as they see triggers.
class PhysicsWorld final : public SceneSystem {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// Runs the fixed steps that `dt` seconds of game time owe.
  void Step(float dt) override;
  /// Brings Bullet up to date with the scene without stepping (queries call it).
  void SyncTransforms();

  Vec3 Gravity() const { return gravity_; }
  void SetGravity(Vec3 gravity);
  /// Fixed steps taken so far.
  int64_t StepCount() const { return stepCount_; }
  /// Colliders with a place of their own in the world: bodies, triggers, static, query-only
  /// colliders and swept spheres.
  int CollisionObjectCount() const;
  /// Joint constraints in the Bullet world.
  int ConstraintCount() const;

  /// Every hit along a ray, nearest first; see Physics::RaycastAll.
  std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                                     bool hitTriggers);
  /// RaycastAll into `hits`, which is emptied first and keeps its storage.
  void RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, int layerMask, bool hitTriggers,
                  std::vector<RaycastHit>& hits);
  /// The nearest hit of the ray on `collider` alone, exactly as RaycastAll would list it.
  std::optional<RaycastHit> RaycastCollider(const Collider& collider, Vec3 origin, Vec3 direction,
                                            float maxDistance, int layerMask, bool hitTriggers);

  /// Whether RaycastCollider would report a hit, answered without Bullet's shape test when the
  /// geometry leaves no doubt.
  bool RayHitsCollider(const Collider& collider, Vec3 origin, Vec3 direction, float maxDistance,
                       int layerMask, bool hitTriggers);

  /// Whether the ray meets a collider whose object has `tag`; see Physics::RayHitsTagged.
  bool RayHitsTagged(Vec3 origin, Vec3 direction, float maxDistance, std::string_view tag,
                     int layerMask, bool hitTriggers);

  /// CPU time the world has spent stepping while timing was on, for benchmarks.
  struct Timings {
    /// Seconds inside Step: edits, pose syncs, sweeps, Bullet's step, pulls and messages.
    double stepSeconds = 0;
    /// Seconds inside Bullet's own step of the world.
    double bulletSeconds = 0;
  };
  /// The time spent so far.
  const Timings& Timing() const { return timings_; }
  /// Starts or stops timing the steps (off at first: reading the clock costs a system call).
  void SetTiming(bool on) { timingOn_ = on; }

  /// One hit of a ray as Bullet reports it, before it becomes a RaycastHit.
  struct RayHit {
    ColliderRecord* collider;
    float fraction;
    Vec3 normal;
  };

 private:
  friend class Rigidbody;
  friend class Collider;
  friend class CharacterJoint;
  struct Message;

  void AddBody(Rigidbody& body);
  void RemoveBody(Rigidbody& body);
  void AddCollider(Collider& collider);
  void RemoveCollider(Collider& collider);
  void AddJoint(CharacterJoint& joint);
  void RemoveJoint(CharacterJoint& joint);
  void ApplySettings(BodyRecord& body);
  /// Lists a record whose component changed, for the next step's CheckEdits.
  void NoteColliderEdit(ColliderRecord& collider);
  void NoteBodyEdit(BodyRecord& body);
  void Teleport(BodyRecord& body);

  void FixedStep(float step);
  void CheckEdits();
  void ResolveStructure();
  void Detach(ColliderRecord& collider);
  /// The Bullet world a collider's own object lives in.
  btCollisionWorld& WorldOf(const ColliderRecord& collider);
  void BuildCollider(ColliderRecord& collider);
  void BuildBody(BodyRecord& body);
  void ConfigureBody(BodyRecord& body);
  /// Pushes the poses of the records whose objects moved (all of them with `all`).
  void PushPoses(bool all);
  void PushBody(BodyRecord& body);
  void PushOwnObject(ColliderRecord& collider);
  void PushSweptSphere(ColliderRecord& collider);
  /// The key of `object` in the move watches, watching it first if no record did.
  uint32_t Watch(SceneObject& object);
  /// Ends the watch of a key no record uses any more.
  void ReleaseWatch(uint32_t key);
  void BuildJoints();
  void BuildJoint(JointRecord& joint);
  void DestroyConstraint(JointRecord& joint);
  void SweepMovedTriggers();
  void PullBodies();
  /// The swept-sphere table: rows rebuilt with the structure, centres updated with the poses,
  /// and the sweep of one step that finds the pairs it touches.
  void ResolveSweptSpheres();
  void SweepSpheres();
  void SweepAgainstWorld(size_t row);
  void SweepAgainstTable();
  /// The hit of a ray on a swept sphere, as Bullet's ray tests report hits.
  std::optional<RayHit> RaySweptSphere(const SweptRow& row, Vec3 origin, Vec3 unit,
                                       float reach) const;
  /// Takes the room the pair lists and messages of the registered colliders may need.
  void ReserveMessages();
  void GatherMessages();
  bool WasTouching(uint64_t key) const;
  /// Adds the message of a pair that began touching (once per pair); returns its index.
  size_t AddMessage(uint64_t key, ColliderRecord& a, ColliderRecord& b, bool trigger);
  void SendMessages();
  static RaycastHit MakeHit(const RayHit& h, Vec3 origin, Vec3 unit, float reach);
  /// A collider as the closed-form ray test sees it.
  struct SphereTarget {
    bool isSphere = false;     // a sphere shape with a collision object of its own
    bool filteredOut = false;  // skipped by the ray's layer mask or trigger choice
    float radius = 0;
    Vec3 centre{0};
  };
  SphereTarget SphereOf(const Collider& collider, int layerMask, bool hitTriggers) const;
  /// RayHitsCollider once the world is in sync; `length` is the direction's.
  bool RayHitsSynced(const Collider& collider, const SphereTarget& sphere, Vec3 origin,
                     Vec3 direction, float length, float maxDistance, int layerMask,
                     bool hitTriggers);
  /// The pose of a collider's own collision object once its object's move is pushed.
  btTransform PushedPose(const ColliderRecord& collider) const;
  /// The registered colliders on objects with one tag, listed again with the structure.
  struct TaggedColliders {
    std::string tag;
    std::vector<ColliderRecord*> colliders;
  };
  void ListTagged(TaggedColliders& list) const;
  BodyRecord* BodyOn(const SceneObject* object) const;
  BodyRecord* BodyAbove(const SceneObject* object) const;

  Scene& scene_;
  Vec3 gravity_{0, -9.81f, 0};
  std::unique_ptr<btCollisionConfiguration> configuration_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::unique_ptr<btOverlapFilterCallback> filter_;
  // Query-only colliders: a world of their own that rays search and nothing steps.
  std::unique_ptr<btBroadphaseInterface> queryBroadphase_;
  std::unique_ptr<btCollisionWorld> queryWorld_;

  std::vector<std::unique_ptr<BodyRecord>> bodies_;  // in registration order
  std::vector<BodyRecord*> bodyOrder_;               // parents before children
  // The objects of the records, watched for moves (Scene::WatchMoves) under their index here;
  // the index of an object no record uses any more is given again.
  struct MoveWatch {
    SceneObject* object = nullptr;
    std::vector<BodyRecord*> bodies;
    std::vector<ColliderRecord*> colliders;
  };
  std::vector<MoveWatch> watches_;
  std::vector<uint32_t> freeWatches_;
  // One push's moved objects (their keys) and the records they move, in registration order.
  std::vector<uint32_t> movedKeys_;
  std::vector<BodyRecord*> movedBodies_;
  std::vector<ColliderRecord*> movedOwnObjects_;
  std::vector<std::unique_ptr<ColliderRecord>> colliders_;
  std::vector<std::unique_ptr<JointRecord>> joints_;
  // Records whose components changed since the last step, each once (see CheckEdits).
  std::vector<ColliderRecord*> editedColliders_;
  std::vector<BodyRecord*> editedBodies_;
  // The body registered first on each object, sorted by object, rebuilt with the structure.
  struct BodyOfObject {
    const SceneObject* object;
    size_t order;  // registration order among bodies on one object
    BodyRecord* body;
  };
  std::vector<BodyOfObject> bodyByObject_;
  // The colliders of every compound, body by body, rebuilt with the structure.
  std::vector<ColliderRecord*> compoundChildren_;

  // Touching collider pairs after the last step (sorted keys), those of this step, and the
  // pairs that began touching in it with the index of their message. Lists keep their storage
  // from step to step, so steady contact allocates nothing.
  std::vector<uint64_t> touching_;
  std::vector<uint64_t> touchingNext_;
  std::vector<std::pair<uint64_t, size_t>> newPairs_;
  std::vector<Message> messages_;  // the first messageCount_ are this step's
  size_t messageCount_ = 0;
  Collision collision_;                         // the message being delivered
  std::vector<Ref<Component>> deliverTargets_;  // the components it goes to
  // Colliders a moving trigger swept through this step, with the trigger.
  std::vector<std::pair<ColliderRecord*, ColliderRecord*>> triggerSweeps_;
  // Colliders with collision objects of their own (triggers, static and query-only colliders),
  // rebuilt with the structure.
  std::vector<ColliderRecord*> ownObjects_;
  // The swept-sphere table, whether any two of its layers meet (then rows are tested against
  // each other too), and the pairs of this step's sweep: the row, the other collider.
  std::vector<SweptRow> sweptSpheres_;
  bool sweptLayersMeet_ = false;
  struct SweptHit {
    size_t row;
    ColliderRecord* other;
  };
  std::vector<SweptHit> sweptHits_;
  // The tags rays have asked for, with their colliders.
  std::vector<TaggedColliders> tagged_;
  std::vector<const btBroadphaseProxy*> sweptCandidates_;  // broadphase entries near one row
  std::vector<size_t> sweptOrder_;                         // rows by the low x of their path
  // Reused buffers of ray and sweep queries.
  std::vector<RayHit> rayHits_;
  std::vector<std::pair<const btCollisionObject*, int>> sweepHits_;
  Timings timings_;
  bool timingOn_ = false;

  double accumulator_ = 0;
  int64_t stepCount_ = 0;
  uint32_t nextColliderId_ = 1;
  uint32_t nextBodyId_ = 1;
  uint64_t seenHierarchyChanges_ = ~uint64_t{0};
  uint64_t seenLayerVersion_ = 0;
  uint64_t seenLayerChanges_ = 0;
  bool structureDirty_ = true;
};

}  // namespace engine
