// Cost of one fixed physics step with four ragdoll characters on a floor and 200 charges
// flying through the arena, through the engine's world and through bare Bullet holding the
// same bodies. The difference is what the engine adds: syncing poses, sweeps, messages.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/fixtures/builders/Builders.h"

namespace {

using engine::Vec3;

constexpr int kRagdolls = 4;
constexpr int kCharges = 200;
constexpr float kStep = 1.0f / 60.0f;
// One simulated second, so the ragdolls have dropped and met the floor before timing starts.
constexpr int kWarmUpSteps = 60;

// Spreads the ragdolls 2 units apart along x: -3, -1, 1 and 3 for `i` from 0 to 3.
Vec3 RagdollPlace(int i) {
  return Vec3(-3.0f + 2.0f * static_cast<float>(i), 1.2f, 0);
}

/// Where charge `i` flies after `t` seconds: rings of different radii and heights, 5 units/s.
Vec3 ChargePosition(int i, double t) {
  // `i % 20` picks one of 20 radii from 2.0 to 7.7, and the integer division below picks one of
  // ten heights from 0.3 to 1.65. Charge 25 gets radius 3.5 and height 0.45.
  const float ring = 2.0f + 0.3f * static_cast<float>(i % 20);
  const float height = 0.3f + 0.15f * static_cast<float>(i / 20);
  // The start angle spreads the charges over a full turn, and odd and even ones circle in opposite
  // directions. Dividing by `ring` turns linear speed into angular speed: at radius 2 that is 2.5
  // rad/s.
  const double turn = 6.283185307179586 * i / kCharges + (i % 2 ? 1 : -1) * 5.0 / ring * t;
  return Vec3(ring * static_cast<float>(std::cos(turn)), height,
              ring * static_cast<float>(std::sin(turn)));
}

/// The scene as the game builds it.
struct EngineArena {
  EngineArena() {
    engine::RegisterEngineTypes();
    arena::builders::BuildFloor(scene);
    for (int i = 0; i < kRagdolls; ++i)
      arena::builders::BuildRagdollCharacter(scene, RagdollPlace(i));
    for (int i = 0; i < kCharges; ++i) {
      // Kept in creation order, so index `i` here is the same `i` that Step() passes to
      // ChargePosition().
      charges.emplace_back(&arena::builders::BuildCharge(scene, ChargePosition(i, 0)));
    }
    // Points into `scene`, which owns the system, so it is valid only as long as the scene is.
    world = &scene.GetSystem<engine::PhysicsWorld>();
  }

  void Step() {
    // Time advances first, so the step sees the charges where they are at its end.
    // BareArena::Step() keeps the same order, which gives both worlds the same paths.
    time += kStep;
    for (int i = 0; i < kCharges; ++i)
      charges[i]->SetPosition(ChargePosition(i, time));
    world->Step(kStep);
  }

  engine::Scene scene;
  std::vector<engine::Ref<engine::SceneObject>> charges;
  engine::PhysicsWorld* world = nullptr;
  double time = 0;
};

// Converts a collider description into a Bullet shape owned by the caller. Any kind other than
// sphere or capsule becomes a box.
std::unique_ptr<btCollisionShape> MakeShape(const engine::ColliderShape& s) {
  using Kind = engine::ColliderShape::Kind;
  if (s.kind == Kind::Sphere)
    return std::make_unique<btSphereShape>(s.radius);
  if (s.kind == Kind::Capsule) {
    // Bullet's capsule height excludes the round ends, while `s.height` includes them: height 2
    // with radius 0.5 leaves a cylinder of 1. The clamp keeps a capsule shorter than its own
    // diameter from going negative.
    const float cylinder = std::max(s.height - 2 * s.radius, 0.0f);
    if (s.direction == 0)
      return std::make_unique<btCapsuleShapeX>(s.radius, cylinder);
    if (s.direction == 2)
      return std::make_unique<btCapsuleShapeZ>(s.radius, cylinder);
    // Bullet's plain capsule runs along y, which serves every direction other than 0 and 2.
    return std::make_unique<btCapsuleShape>(s.radius, cylinder);
  }
  // btBoxShape takes half extents, hence the 0.5.
  return std::make_unique<btBoxShape>(btVector3(s.size.x, s.size.y, s.size.z) * 0.5f);
}

/// A cone-twist frame at a limb's joint with the limb's twist and swing axes.
btTransform JointFrame(const arena::builders::RagdollLimb& limb, btVector3 origin) {
  const btVector3 x = btVector3(limb.twistAxis.x, limb.twistAxis.y, limb.twistAxis.z).normalized();
  const btVector3 z = btVector3(limb.swingAxis.x, limb.swingAxis.y, limb.swingAxis.z).normalized();
  // z cross x completes a right-handed frame. The two limb axes must be non-zero and perpendicular
  // for the basis to be a pure rotation.
  const btVector3 y = z.cross(x);
  // The constructor reads row by row, so this order puts the axes in the columns: joint x becomes
  // the twist axis and joint z the swing axis.
  const btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
  btQuaternion rotation;
  basis.getRotation(rotation);
  // Twist limits -20..70 degrees: a span of 45 about a centre turned by 25.
  rotation *= btQuaternion(btVector3(1, 0, 0), btRadians(25));
  return btTransform(rotation, origin);
}

/// The same bodies, shapes and joints straight in a btDiscreteDynamicsWorld.
struct BareArena {
  BareArena()
      : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration) {
    world.setGravity(btVector3(0, -9.81f, 0));
    // Half extents: the box is 1 thick and centred at -0.5, so its top lies at y = 0.
    AddStatic(std::make_unique<btBoxShape>(btVector3(20, 0.5f, 20)), btVector3(0, -0.5f, 0));
    const auto& limbs = arena::builders::RagdollLimbs();
    for (int r = 0; r < kRagdolls; ++r) {
      // `bodies` and `origins` are indexed by limb number within one ragdoll, so a parent must
      // come before its children in `limbs`.
      std::vector<btRigidBody*> bodies;
      std::vector<btVector3> origins;
      for (const arena::builders::RagdollLimb& limb : limbs) {
        // A root limb starts at the ragdoll's place; any other adds its offset to the parent's
        // accumulated origin.
        const Vec3 p = limb.parent < 0 ? RagdollPlace(r) : limb.offset;
        const btVector3 origin = (limb.parent < 0 ? btVector3(0, 0, 0) : origins[limb.parent]) +
                                 btVector3(p.x, p.y, p.z);
        // The compound lets the shape sit at `limb.shape.center` while the body's origin stays at
        // the joint. It does not own its child, so both go into `shapes`.
        auto compound = std::make_unique<btCompoundShape>();
        shapes.push_back(MakeShape(limb.shape));
        compound->addChildShape(
            btTransform(btQuaternion::getIdentity(),
                        btVector3(limb.shape.center.x, limb.shape.center.y, limb.shape.center.z)),
            shapes.back().get());
        btVector3 inertia;
        compound->calculateLocalInertia(limb.mass, inertia);
        // With no motion state, the body takes its start pose from m_startWorldTransform, set
        // next.
        btRigidBody::btRigidBodyConstructionInfo info(limb.mass, nullptr, compound.get(), inertia);
        info.m_startWorldTransform.setOrigin(origin);
        // Bullet scales velocity by (1 - damping)^dt, so this value, about 0.049, gives a decay of
        // exp(-0.05 dt).
        info.m_angularDamping = 1 - std::exp(-0.05f);
        auto body = std::make_unique<btRigidBody>(info);
        // Clears Bullet's default body flags, which turns off its gyroscopic force term.
        body->setFlags(0);
        body->setSleepingThresholds(0.1f, 0.1f);
        world.addRigidBody(body.get());
        if (limb.parent >= 0) {
          // The joint sits at the limb's own origin and at `limb.offset` in the parent, which are
          // the same world point in the start pose.
          auto joint = std::make_unique<btConeTwistConstraint>(
              *body, *bodies[limb.parent], JointFrame(limb, btVector3(0, 0, 0)),
              JointFrame(limb, btVector3(limb.offset.x, limb.offset.y, limb.offset.z)));
          joint->setLimit(btRadians(40), btRadians(40), btRadians(45));
          // `true` turns off collisions between the two linked bodies, which may overlap at the
          // joint.
          world.addConstraint(joint.get(), true);
          joints.push_back(std::move(joint));
        }
        bodies.push_back(body.get());
        origins.push_back(origin);
        shapes.push_back(std::move(compound));
        rigidBodies.push_back(std::move(body));
      }
    }
    for (int i = 0; i < kCharges; ++i) {
      shapes.push_back(std::make_unique<btSphereShape>(0.2f));
      auto charge = std::make_unique<btCollisionObject>();
      charge->setCollisionShape(shapes.back().get());
      // Overlaps are still detected but push nothing. Setting the flags outright also drops the
      // static flag a new collision object starts with.
      charge->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
      charge->forceActivationState(DISABLE_DEACTIVATION);
      charge->getWorldTransform().setOrigin(Origin(ChargePosition(i, 0)));
      world.addCollisionObject(charge.get());
      charges.push_back(std::move(charge));
    }
  }

  // The member vectors are destroyed before `world`, so everything is taken out here first;
  // otherwise the world would be left with pointers to freed objects. Joints go before the bodies
  // they refer to.
  ~BareArena() {
    for (auto& j : joints)
      world.removeConstraint(j.get());
    for (auto& b : rigidBodies)
      world.removeRigidBody(b.get());
    for (auto& o : objects)
      world.removeCollisionObject(o.get());
    for (auto& c : charges)
      world.removeCollisionObject(c.get());
  }

  static btVector3 Origin(Vec3 v) { return btVector3(v.x, v.y, v.z); }

  void AddStatic(std::unique_ptr<btCollisionShape> shape, btVector3 origin) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shape.get());
    o->getWorldTransform().setOrigin(origin);
    world.addCollisionObject(o.get());
    shapes.push_back(std::move(shape));
    objects.push_back(std::move(o));
  }

  void Step() {
    time += kStep;
    for (int i = 0; i < kCharges; ++i) {
      charges[i]->getWorldTransform().setOrigin(Origin(ChargePosition(i, time)));
    }
    // Zero substeps makes Bullet advance by exactly the given time in one step, with no
    // accumulator or interpolation.
    world.stepSimulation(kStep, 0, kStep);
  }

  // Declaration order matters: `world` is built from the four members above it and must be
  // destroyed before them.
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<std::unique_ptr<btCollisionObject>> charges;
  std::vector<std::unique_ptr<btRigidBody>> rigidBodies;
  std::vector<std::unique_ptr<btConeTwistConstraint>> joints;
  double time = 0;
};

// `Arena` needs a default constructor and Step(). Building and warming up stay outside the timed
// loop, and the simulation carries on from one iteration to the next.
template <class Arena>
void FixedStep(benchmark::State& state) {
  Arena arena;
  for (int i = 0; i < kWarmUpSteps; ++i)
    arena.Step();
  for (auto _ : state)
    arena.Step();
}

void EngineFixedStep(benchmark::State& state) {
  FixedStep<EngineArena>(state);
}
void BareBulletStep(benchmark::State& state) {
  FixedStep<BareArena>(state);
}

// The summary prints "us", and the adjusted time it stores is in the unit set here, so the two
// must agree.
BENCHMARK(EngineFixedStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareBulletStep)->Unit(benchmark::kMicrosecond);

/// Prints the usual table, then both figures side by side.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Failed runs leave no entry; a repeated name keeps its latest time.
      if (!run.error_occurred)
        microseconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto engineStep = microseconds_.find("EngineFixedStep");
    const auto bareStep = microseconds_.find("BareBulletStep");
    // When a filter or an error leaves out either benchmark, there is nothing to compare and no
    // summary line is printed.
    if (engineStep == microseconds_.end() || bareStep == microseconds_.end())
      return;
    std::printf("fixed step, %d ragdolls + %d charges: engine %.1f us, bare Bullet %.1f us\n",
                kRagdolls, kCharges, engineStep->second, bareStep->second);
  }

 private:
  std::map<std::string, double> microseconds_;
};

}  // namespace

int main(int argc, char** argv) {
  // Removes the library's own flags from `argv`, so whatever the next check finds is unknown and
  // ends the program with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
