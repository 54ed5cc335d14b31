#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace arena::testing {
namespace {

using engine::SceneObject;
using engine::Vec3;

constexpr float kStep = 1.0f / 60;
constexpr int kFrames = 240;

/// FNV-1a over raw bytes: the bit patterns of the state, not rounded values.
struct Fnv {
  uint64_t value = 0xcbf29ce484222325ULL;
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      value ^= p[i];
      value *= 0x100000001b3ULL;
    }
  }
  void Vector(Vec3 v) { Bytes(&v.x, 3 * sizeof(float)); }
};

/// What a run of the pile came to.
struct PileOutcome {
  std::string hash;
  size_t entries = 0;  // trigger entries the charges heard
};

/// A physics-only scene: four ragdolls dropped in a pile on a floor and six charges flying
/// through it while it falls and settles. The hash covers every limb's pose and velocities
/// after the last step and every entry a charge heard (which ragdoll, which limb, which step).
PileOutcome RunPile() {
  engine::Scene scene;
  builders::BuildFloor(scene);
  std::vector<builders::Ragdoll> pile;
  for (int i = 0; i < 4; ++i) {
    const float f = static_cast<float>(i);
    pile.push_back(builders::BuildRagdollCharacter(
        scene, Vec3(0.15f * f - 0.2f, 1.1f + 0.8f * f, 0.1f * static_cast<float>(i % 2))));
  }
  struct Flight {
    SceneObject* charge;
    Vec3 move;  // each frame
  };
  std::vector<Flight> flights;
  for (int i = 0; i < 6; ++i) {
    const float f = static_cast<float>(i);
    const bool alongX = i % 2 == 0;
    const Vec3 start =
        alongX ? Vec3(-3, 0.3f + 0.25f * f, 0.05f * f) : Vec3(0.1f * f, 0.2f * f, -3);
    SceneObject& charge = builders::BuildCharge(scene, start, 0.15f);
    PhysicsTest::Probe(charge);
    flights.push_back({&charge, alongX ? Vec3(0.1f, 0, 0) : Vec3(0, 0, 0.08f)});
  }
  for (int frame = 0; frame < kFrames; ++frame) {
    for (const Flight& f : flights)
      f.charge->SetPosition(f.charge->Position() + f.move);
    scene.Step(kStep);
  }
  Fnv hash;
  for (const builders::Ragdoll& ragdoll : pile) {
    for (const engine::Ref<engine::Rigidbody>& body : ragdoll.bodies) {
      hash.Vector(body->Position());
      const engine::Quat q = body->Rotation();
      const float rotation[4] = {q.x, q.y, q.z, q.w};
      hash.Bytes(rotation, sizeof rotation);
      hash.Vector(body->Velocity());
      hash.Vector(body->AngularVelocity());
    }
  }
  PileOutcome outcome;
  for (const Flight& f : flights) {
    for (const PhysicsProbe::Trigger& entry : PhysicsTest::Probe(*f.charge).triggers) {
      ++outcome.entries;
      int owner = -1;
      for (size_t r = 0; r < pile.size(); ++r)
        owner = &entry.other->Owner().Root() == pile[r].root.Get() ? static_cast<int>(r) : owner;
      hash.Bytes(&owner, sizeof owner);
      hash.Bytes(entry.other->Owner().name.data(), entry.other->Owner().name.size());
      hash.Bytes(&entry.step, sizeof entry.step);
    }
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016" PRIx64, hash.value);
  outcome.hash = hex;
  return outcome;
}

// The determinism tests compare runs with each other; this one also pins what the runs come to,
// so a change of step order or pose syncing that stays self-consistent is still seen.
TEST(PinnedPhysicsHash, APileOfRagdollsAndChargesComesToItsPinnedState) {
  const PileOutcome first = RunPile();
  EXPECT_GE(first.entries, 6u) << "the charges fly through the pile";
  EXPECT_EQ(RunPile().hash, first.hash) << "two runs of one scene differ";
#ifdef ARENA_PINNED_PHYSICS_HASH
  // Pinned for the native build: g++ on x86-64 against Debian's Bullet. Other compilers and
  // maths libraries (the portable clang and libc++ build, the browser build) may round
  // differently and check only that their runs agree. Re-pin only for a deliberate change of
  // physics behaviour, named as such in the commit that changes this value.
  EXPECT_EQ(first.hash, "34c2b62bfba794f0");
#endif
}

}  // namespace
}  // namespace arena::testing
