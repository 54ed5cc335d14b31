#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace {

using engine::Scene;
using engine::SceneObject;

struct FixedStepCase {
  const char* name;
  friend void PrintTo(const FixedStepCase& c, std::ostream* os) { *os << c.name; }
  float fixedStep;
};

class BrokenFixedStepTest : public ::testing::TestWithParam<FixedStepCase> {};

// With a fixed step of no positive length the world would step forever or fill its clock with
// NaN: the check stops the frame that meets it, naming the fault.
TEST_P(BrokenFixedStepTest, StopsTheFirstFrameThatStepsTheWorld) {
#ifdef NDEBUG
  GTEST_SKIP() << "invariant checks are compiled out of this build";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Scene scene;
        SceneObject& ball = scene.CreateObject("Ball");
        ball.AddComponent<engine::SphereCollider>();
        ball.AddComponent<engine::Rigidbody>();
        scene.Step(1.0f / 60);
        scene.time.fixedDeltaTime = GetParam().fixedStep;
        scene.Step(1.0f / 60);
      },
      "invariant broken: the fixed step is a positive number of seconds");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenFixedStepTest,
    ::testing::Values(FixedStepCase{"Zero", 0}, FixedStepCase{"Negative", -1.0f / 60},
                      FixedStepCase{"NotANumber", std::numeric_limits<float>::quiet_NaN()},
                      FixedStepCase{"Infinite", std::numeric_limits<float>::infinity()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
