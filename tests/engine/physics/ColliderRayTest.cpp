/*
 * Checks the queries that test a ray against one collider, RaycastCollider and RayHitsCollider, by
 * holding them to what RaycastAll reports for the same ray. The sweep sends thousands of rays
 * through one scene under several layer masks and trigger settings and asks for identical hits,
 * not merely close ones. Two smaller tests cover a collider that moves or is switched off, and
 * rays without direction or length. No test here calls Step, so the queries have to see the
 * colliders where the scene objects stand now.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace arena::testing {
namespace {

using engine::Collider;
using engine::QueryTriggerInteraction;
using engine::RaycastHit;
using engine::SceneObject;
using engine::Vec3;
namespace Physics = engine::Physics;

/// A sensor sphere (a trigger under a moving character root), a static box, a box that is one
/// child of a two-box body, a sphere on the ignore-raycast layer and a small static sphere.
class ColliderRayTest : public PhysicsTest {
 protected:
  ColliderRayTest() {
    SceneObject& character = Object("Character", Vec3(1, 0.58f, -1));
    // As a child of the character, the sensor is taken along by the move at the end of the
    // constructor, to (0.5, 0.58, -0.5).
    SceneObject& sensorObject = Object("Sensor", Vec3(1, 0.58f, -1), &character);
    auto* sphere = sensorObject.AddComponent<engine::SphereCollider>();
    sphere->SetTrigger(true);
    sphere->SetRadius(1);
    sensor = sphere;
    wall = Box("Wall", Vec3(-3, 0.5f, 2), Vec3(0.5f, 1, 3)).GetComponent<Collider>();
    // The raft carries the body and the planks carry the colliders, so a hit's rigidbody and its
    // collider sit on different objects, and two colliders share one body.
    SceneObject& raft = Object("Raft", Vec3(3, 0.5f, 3));
    raft.AddComponent<engine::Rigidbody>()->SetUseGravity(false);
    SceneObject& plank = Box("Plank", Vec3(3, 0.5f, 2.5f), Vec3(1, 0.2f, 0.6f));
    plank.SetParent(&raft);
    // Not kept in a field: RaycastAll may list this sibling, and a lookup for the first plank must
    // pass over it.
    Box("Other plank", Vec3(3, 0.5f, 3.5f), Vec3(1, 0.2f, 0.6f)).SetParent(&raft);
    plankCollider = plank.GetComponent<Collider>();
    SceneObject& hiddenObject = Object("Hidden", Vec3(-1, 0.5f, -3));
    hiddenObject.AddComponent<engine::SphereCollider>()->SetRadius(0.7f);
    // Rays reach this sphere when their mask includes its layer, which is what the mask cases
    // vary.
    hiddenObject.SetLayer(engine::Layers::kIgnoreRaycast);
    hidden = hiddenObject.GetComponent<Collider>();
    SceneObject& pebbleObject = Object("Pebble", Vec3(0, 0.3f, 3));
    pebbleObject.AddComponent<engine::SphereCollider>()->SetRadius(0.2f);
    pebble = pebbleObject.GetComponent<Collider>();
    character.SetPosition(Vec3(0.5f, 0.58f, -0.5f));  // moved this frame, before any step
  }

  /// The hit RaycastAll lists for `collider`, if any.
  std::optional<RaycastHit> FromRaycastAll(const Collider& collider, Vec3 from, Vec3 direction,
                                           float length, int mask, QueryTriggerInteraction q) {
    // Compares addresses, so a sibling on the same body is no match. The first match in list order
    // is returned.
    for (const RaycastHit& hit : Physics::RaycastAll(*scene, from, direction, length, mask, q)) {
      if (hit.collider == &collider)
        return hit;
    }
    return std::nullopt;
  }

  std::vector<const Collider*> Colliders() const {
    // The same five serve as aims and as colliders under test, so a ray aimed at one is also
    // checked against the other four.
    return {sensor, wall, plankCollider, hidden, pebble};
  }

  Collider* sensor;
  Collider* wall;
  Collider* plankCollider;
  Collider* hidden;
  Collider* pebble;
};

struct QueryCase {
  const char* name;
  friend void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }
  int mask;
  QueryTriggerInteraction query;
};

class ColliderRayQueryTest : public ColliderRayTest,
                             public ::testing::WithParamInterface<QueryCase> {};

// Rays from a ring around the arena toward points scattered over every collider, many of them
// grazing the spheres' surfaces, give the same answers one collider at a time as RaycastAll.
TEST_P(ColliderRayQueryTest, AgreesWithRaycastAllOnEveryCollider) {
  const QueryCase& c = GetParam();
  int hits = 0;
  int grazing = 0;
  for (int from = 0; from < 24; ++from) {
    // 24 steps of 0.2618 radians, or 15 degrees, close a circle of radius 7. The height cycles
    // through nine values from 0.2 to 0.6.
    const float a = 0.2618f * static_cast<float>(from);
    const Vec3 origin(7 * std::cos(a), 0.2f + 0.05f * static_cast<float>(from % 9),
                      7 * std::sin(a));
    for (const Collider* target : Colliders()) {
      const Vec3 centre = target->Owner().Position();
      for (int k = 0; k < 40; ++k) {
        // Aim at points around the centre at distances from 0 to 1.6 radii of the sensor,
        // with a ring of them close to a sphere's surface.
        const float spread = k < 20 ? 0.08f * static_cast<float>(k) : 0.98f + 0.002f * k;
        // Turns the aim by about 137.5 degrees from one k to the next, so neighbours do not line
        // up. The spread above reaches 1.52 at k = 19, then runs from 1.02 at k = 20 to 1.058 at k
        // = 39.
        const float b = 2.3999f * static_cast<float>(k);
        const Vec3 aim = centre + spread * Vec3(std::cos(b), 0.6f * std::sin(b), std::sin(b));
        const Vec3 direction = aim - origin;
        // Every third ray ends at 90 percent of the way to its aim and may stop short of the
        // collider; the others, 20 long, cross the whole ring, which is 14 wide.
        const float length = k % 3 == 0 ? glm::length(direction) * 0.9f : 20.0f;
        for (const Collider* tested : Colliders()) {
          SCOPED_TRACE(tested->Owner().name + " from " + std::to_string(from) + " aim " +
                       std::to_string(k));
          const std::optional<RaycastHit> expected =
              FromRaycastAll(*tested, origin, direction, length, c.mask, c.query);
          const std::optional<RaycastHit> one =
              Physics::RaycastCollider(*scene, *tested, origin, direction, length, c.mask, c.query);
          // Fatal on a mismatch, because the comparisons below read both optionals and rely on one
          // being filled exactly when the other is.
          ASSERT_EQ(one.has_value(), expected.has_value())
              << origin.x << " " << origin.y << " " << origin.z << " dir " << direction.x << " "
              << direction.y << " " << direction.z << " len " << length << " target "
              << target->Owner().name << " d " << (one ? one->distance : -1);
          EXPECT_EQ(
              Physics::RayHitsCollider(*scene, *tested, origin, direction, length, c.mask, c.query),
              expected.has_value());
          if (!expected)
            continue;
          ++hits;
          grazing += k >= 20 ? 1 : 0;
          // Floats are compared exactly: a single-collider query that rounds differently from
          // RaycastAll fails here, even if the hit is nearly the same.
          EXPECT_EQ(one->distance, expected->distance);
          EXPECT_EQ(one->point, expected->point);
          EXPECT_EQ(one->normal, expected->normal);
          EXPECT_EQ(one->rigidbody, expected->rigidbody);
        }
      }
    }
  }
  // Two empty answers also agree, so without these minimums the sweep would succeed even if no ray
  // hit anything. `grazing` counts the hits from the ring with k of 20 and above.
  EXPECT_GT(hits, 100);
  EXPECT_GT(grazing, 10);
}

// The second case takes the sensor out, as it is a trigger. The fixture puts just the hidden
// sphere on the ignore-raycast layer, so the last mask singles it out.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColliderRayQueryTest,
    ::testing::Values(QueryCase{"DefaultLayersWithTriggers", Physics::kDefaultRaycastLayers,
                                QueryTriggerInteraction::Collide},
                      QueryCase{"TriggersIgnored", Physics::kDefaultRaycastLayers,
                                QueryTriggerInteraction::Ignore},
                      QueryCase{"AllLayers", Physics::kAllLayers, QueryTriggerInteraction::Collide},
                      QueryCase{"OnlyIgnoreRaycastLayer", 1 << engine::Layers::kIgnoreRaycast,
                                QueryTriggerInteraction::Collide}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ColliderRayTest, FollowsTheColliderAsItMovesAndLeavesTheWorld) {
  // Level with the sensor's centre after the constructor's move, so the ray runs straight through
  // the sphere.
  const Vec3 origin(-6, 0.58f, -0.5f);
  const Vec3 east(1, 0, 0);
  EXPECT_TRUE(Physics::RayHitsCollider(*scene, *sensor, origin, east, 20, ~0,
                                       QueryTriggerInteraction::Collide));
  // Moves the parent, not the sensor itself. The sphere of radius 1 now spans z = 3 to 5, so the
  // ray at z = -0.5 misses and the one at z = 4 hits.
  sensor->Owner().Parent()->SetPosition(Vec3(0.5f, 0.58f, 4));
  EXPECT_FALSE(Physics::RayHitsCollider(*scene, *sensor, origin, east, 20, ~0,
                                        QueryTriggerInteraction::Collide));
  EXPECT_TRUE(Physics::RayHitsCollider(*scene, *sensor, Vec3(-6, 0.58f, 4), east, 20, ~0,
                                       QueryTriggerInteraction::Collide));
  // The ray at z = 4 has just hit, so the misses below come from the object being inactive.
  sensor->Owner().SetActive(false);
  EXPECT_FALSE(Physics::RaycastCollider(*scene, *sensor, Vec3(-6, 0.58f, 4), east, 20, ~0,
                                        QueryTriggerInteraction::Collide));
  EXPECT_FALSE(Physics::RayHitsCollider(*scene, *sensor, Vec3(-6, 0.58f, 4), east, 20, ~0,
                                        QueryTriggerInteraction::Collide));
}

TEST_F(ColliderRayTest, ZeroDirectionsAndLengthsHitNothing) {
  // The wall's near face is at x = -3.25, only 2.75 from the origin along +x, so a proper ray of
  // length 20 would hit. The zero direction or zero length is what makes these miss.
  EXPECT_FALSE(Physics::RayHitsCollider(*scene, *wall, Vec3(-6, 0.5f, 2), Vec3(0), 20));
  EXPECT_FALSE(Physics::RayHitsCollider(*scene, *wall, Vec3(-6, 0.5f, 2), Vec3(1, 0, 0), 0));
  EXPECT_FALSE(Physics::RaycastCollider(*scene, *wall, Vec3(-6, 0.5f, 2), Vec3(1, 0, 0), 0));
}

}  // namespace
}  // namespace arena::testing
