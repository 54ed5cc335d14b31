#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/ai/DangerTest.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using engine::Vec3;

class PathEntersSphereTest : public arena::testing::SceneFixture {};

// The closed form answers as the ray query it replaces, for random sensors and charges: rays
// from outside and inside, toward and away, short and long directions. Cases within a hair of a
// boundary (2 cm of the surface, a tangent, the end of the reach) are left out: there the ray
// query's answer is its solver's tolerance.
TEST_F(PathEntersSphereTest, AnswersAsTheRayQueryOverRandomCases) {
  engine::SceneObject& sensorObject = scene->CreateObject("Sensor");
  auto* sensor = sensorObject.AddComponent<engine::SphereCollider>();
  sensor->SetTrigger(true);
  engine::RandomGenerator random(7);
  int compared = 0;
  int entering = 0;
  for (int i = 0; i < 4000; ++i) {
    const Vec3 centre(random.Range(-5.0f, 5.0f), random.Range(0.0f, 2.0f),
                      random.Range(-5.0f, 5.0f));
    const float radius = random.Range(0.3f, 2.0f);
    sensorObject.SetPosition(centre);
    sensor->SetRadius(radius);
    Step();  // the world takes the new radius
    const Vec3 from(random.Range(-8.0f, 8.0f), random.Range(0.0f, 2.0f), random.Range(-8.0f, 8.0f));
    // Aim near the sphere half the time, anywhere the other half.
    const Vec3 aim = i % 2 ? centre + Vec3(random.Range(-2.5f, 2.5f), random.Range(-1.0f, 1.0f),
                                           random.Range(-2.5f, 2.5f))
                           : Vec3(random.Range(-8.0f, 8.0f), 0, random.Range(-8.0f, 8.0f));
    const Vec3 direction = (aim - from) * random.Range(0.05f, 3.0f);
    // The target stands off the sphere's centre, so the reach sometimes ends short of it.
    const Vec3 target = centre + Vec3(random.Range(-1.0f, 1.0f), 0, random.Range(-1.0f, 1.0f));
    const float reach = 2 * glm::length(target - from);

    const Vec3 unit = engine::SafeNormalize(direction);
    const Vec3 toCentre = centre - from;
    const float along = glm::dot(toCentre, unit);
    const float miss = glm::length(toCentre - unit * along);
    const float distance = glm::length(toCentre);
    const float entry = along - std::sqrt(std::max(radius * radius - miss * miss, 0.0f));
    constexpr float kHair = 2e-2f;
    if (std::abs(distance - radius) < kHair || std::abs(miss - radius) < kHair ||
        std::abs(entry - reach) < kHair) {
      continue;
    }
    const bool query = engine::Physics::RayHitsCollider(*scene, *sensor, from, direction, reach,
                                                        engine::Physics::kDefaultRaycastLayers,
                                                        engine::QueryTriggerInteraction::Collide);
    ASSERT_EQ(PathEntersSphere(from, direction, reach, centre, radius), query)
        << "case " << i << ": from " << from.x << "," << from.y << "," << from.z << " centre "
        << centre.x << "," << centre.y << "," << centre.z << " radius " << radius;
    ++compared;
    entering += query;
  }
  EXPECT_GT(compared, 3500);
  EXPECT_GT(entering, 500);  // both answers are well represented
  EXPECT_LT(entering, compared - 500);
}

TEST_F(PathEntersSphereTest, ZeroDirectionOrReachMeetsNothing) {
  EXPECT_FALSE(PathEntersSphere(Vec3(5, 0, 0), Vec3(0), 10, Vec3(0), 1));
  EXPECT_FALSE(PathEntersSphere(Vec3(5, 0, 0), Vec3(-1, 0, 0), 0, Vec3(0), 1));
  EXPECT_TRUE(PathEntersSphere(Vec3(5, 0, 0), Vec3(-1, 0, 0), 10, Vec3(0), 1));
}

}  // namespace
