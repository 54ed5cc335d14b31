/*
 * Checks which overlapping colliders are paired, as decided by the scene's layer matrix and by a
 * collider's query-only flag. The tests place kinematic trigger spheres, step the world so that
 * pairs can form, then count the trigger messages each sphere's probe has recorded. Some tests
 * change the matrix, a layer or the flag between steps, to show that objects already in the world
 * are filtered anew. Rays check the one case where a collider must be seen yet touch nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

using arena::testing::PhysicsTest;
using engine::Collider;
using engine::Vec3;

constexpr int kCharge = 8;
constexpr int kSensor = 9;

// Kinematic sphere triggers on a layer, as charges and sensors are.
engine::SceneObject& SphereTrigger(PhysicsTest& t, const char* name, Vec3 position, int layer) {
  engine::SceneObject& o = t.Object(name, position);
  o.SetLayer(layer);
  o.AddComponent<engine::Rigidbody>()->SetKinematic(true);
  auto* sphere = o.AddComponent<engine::SphereCollider>();
  sphere->SetTrigger(true);
  // With this radius two spheres overlap while their centres are less than 1 apart: the tests use
  // 0.3 for touching and 5 for well clear.
  sphere->SetRadius(0.5f);
  PhysicsTest::Probe(o);
  return o;
}

struct LayerCase {
  const char* name;
  int layerA;
  int layerB;
  bool keptApart;  // the matrix keeps the two layers apart
};

class LayerMatrix : public PhysicsTest, public ::testing::WithParamInterface<LayerCase> {};

// Two overlapping triggers: a pair whose layers the matrix keeps apart is never made (no
// message either way), any other pair delivers its entry to both sides.
TEST_P(LayerMatrix, PairsOnlyTheLayersItLetsTouch) {
  const LayerCase& c = GetParam();
  // One call covers both orders of a pair: the ChargeSensor and SensorCharge cases both rest on
  // the single charge and sensor entry. Layer 0 is left alone, so it still meets both.
  scene->layers.SetCollide(kCharge, kCharge, false);
  scene->layers.SetCollide(kCharge, kSensor, false);
  scene->layers.SetCollide(kSensor, kSensor, false);
  engine::SceneObject& a = SphereTrigger(*this, "A", Vec3(0, 1, 0), c.layerA);
  engine::SceneObject& b = SphereTrigger(*this, "B", Vec3(0.3f, 1, 0), c.layerB);
  Step(2);
  // Two steps of steady overlap must still give one entry per side, not one per step.
  const size_t expected = c.keptApart ? 0 : 1;
  EXPECT_EQ(Probe(a).triggers.size(), expected);
  EXPECT_EQ(Probe(b).triggers.size(), expected);
  if (!c.keptApart) {
    EXPECT_EQ(Probe(a).triggers[0].other, b.GetComponent<Collider>());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LayerMatrix,
                         ::testing::Values(LayerCase{"ChargeCharge", kCharge, kCharge, true},
                                           LayerCase{"ChargeSensor", kCharge, kSensor, true},
                                           LayerCase{"SensorCharge", kSensor, kCharge, true},
                                           LayerCase{"SensorSensor", kSensor, kSensor, true},
                                           LayerCase{"ChargeDefault", kCharge, 0, false},
                                           LayerCase{"DefaultDefault", 0, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class LayerTest : public PhysicsTest {};

TEST_F(LayerTest, TheDefaultMatrixDeliversEveryPair) {
  engine::SceneObject& a = SphereTrigger(*this, "A", Vec3(0, 1, 0), kCharge);
  engine::SceneObject& b = SphereTrigger(*this, "B", Vec3(0.3f, 1, 0), kCharge);
  Step(2);
  EXPECT_EQ(Probe(a).triggers.size(), 1u);
  EXPECT_EQ(Probe(b).triggers.size(), 1u);
}

// The spheres start 5 apart, so no entry is recorded before the matrix changes. Both are already
// in the world by then, so the filter has to reach existing objects, not just new ones.
TEST_F(LayerTest, ANewMatrixRefiltersPairsAlreadyInTheWorld) {
  engine::SceneObject& a = SphereTrigger(*this, "A", Vec3(0, 1, 0), kCharge);
  engine::SceneObject& b = SphereTrigger(*this, "B", Vec3(5, 1, 0), kCharge);
  Step(2);
  scene->layers.SetCollide(kCharge, kCharge, false);
  b.SetPosition(Vec3(0.3f, 1, 0));
  Step(2);
  EXPECT_TRUE(Probe(a).triggers.empty());
  // Moving one of them to another layer lets them meet again.
  b.SetLayer(0);
  Step(2);
  EXPECT_EQ(Probe(a).triggers.size(), 1u);
}

TEST_F(LayerTest, AQueryOnlySensorIsSeenByRaysAndTouchesNothing) {
  engine::SceneObject& charge = SphereTrigger(*this, "Charge", Vec3(0, 1, 0), 0);
  engine::SceneObject& sensor = SphereTrigger(*this, "Sensor", Vec3(0.3f, 1, 0), 0);
  auto& sphere = Get<engine::SphereCollider>(sensor);
  sphere.SetQueryOnly(true);
  Box("Floor", Vec3(0, 0, 0), Vec3(10, 0.2f, 10));
  Step(2);
  EXPECT_TRUE(Probe(charge).triggers.empty());
  EXPECT_TRUE(Probe(sensor).triggers.empty());
  // At x = 0.3 the ray meets the sensor's top at y = 1.5 (distance 3.5), the charge's sphere off
  // centre at y = 1.4 (3.6) and the floor at y = 0.1 (4.9). The sensor therefore comes first in a
  // nearest-first list.
  const auto hits = engine::Physics::RaycastAll(*scene, Vec3(0.3f, 5, 0), -engine::kUp, 10);
  ASSERT_EQ(hits.size(), 3u);  // the charge's sphere, the sensor's, the floor
  EXPECT_EQ(hits[0].collider, &sphere);
  // The charge's sphere lies in front of the sensor on this ray, but the query asks about one
  // collider, so it does not block the hit.
  EXPECT_TRUE(engine::Physics::RayHitsCollider(*scene, sphere, Vec3(-3, 1, 0), engine::kRight, 10));
  // Rays that skip triggers skip it.
  EXPECT_FALSE(engine::Physics::RayHitsCollider(*scene, sphere, Vec3(-3, 1, 0), engine::kRight, 10,
                                                engine::Physics::kDefaultRaycastLayers,
                                                engine::QueryTriggerInteraction::Ignore));
  // Switched back, it touches again.
  sphere.SetQueryOnly(false);
  // Neither sphere has moved, so the entry comes from the flag change alone.
  Step(2);
  EXPECT_EQ(Probe(charge).triggers.size(), 1u);
}

}  // namespace
