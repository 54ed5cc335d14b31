#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/core/Math.h"

namespace {

using engine::Quat;
using engine::Vec3;

struct EulerCase {
  const char* name;
  friend void PrintTo(const EulerCase& c, std::ostream* os) { *os << c.name; }
  Vec3 degrees;
};

class EulerDegreesTest : public ::testing::TestWithParam<EulerCase> {};

// Content gives rotations as Euler angles applied roll first, then pitch, then yaw: the
// rotation is yaw about Y times pitch about X times roll about Z.
TEST_P(EulerDegreesTest, IsYawTimesPitchTimesRoll) {
  const Vec3 d = GetParam().degrees;
  const Quat expected = engine::AngleAxis(d.y, engine::kUp) *
                        engine::AngleAxis(d.x, engine::kRight) *
                        engine::AngleAxis(d.z, engine::kForward);
  const Quat got = engine::EulerDegrees(d);
  EXPECT_NEAR(glm::length(got), 1, 1e-6f);
  // q and -q are the same rotation; compare where each turns the axes.
  for (const Vec3 axis : {engine::kRight, engine::kUp, engine::kForward}) {
    const Vec3 a = got * axis;
    const Vec3 b = expected * axis;
    EXPECT_NEAR(glm::distance(a, b), 0, 1e-5f) << "axis " << axis.x << axis.y << axis.z;
  }
}

TEST_P(EulerDegreesTest, ReadsBackAsTheSameRotation) {
  const Quat q = engine::EulerDegrees(GetParam().degrees);
  const Quat back = engine::EulerDegrees(engine::ToEulerDegrees(q));
  EXPECT_NEAR(std::abs(glm::dot(q, back)), 1, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Angles, EulerDegreesTest,
                         ::testing::Values(EulerCase{"None", Vec3(0)},
                                           EulerCase{"Yaw", Vec3(0, 90, 0)},
                                           EulerCase{"Pitch", Vec3(60, 0, 0)},
                                           EulerCase{"Roll", Vec3(0, 0, -45)},
                                           EulerCase{"All", Vec3(25, -130, 70)},
                                           EulerCase{"BeyondAFullTurn", Vec3(400, 725, -370)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EulerDegrees, HeadingIsExactlyTheReadBackYaw) {
  // A grid of rotations, the straight-up and straight-down pitches (another formula) among them,
  // and ones that are not quite unit.
  int checked = 0;
  for (float pitch = -90; pitch <= 90; pitch += 7.5f) {
    for (float yaw = -360; yaw <= 360; yaw += 37) {
      for (float roll : {0.0f, 15.0f, -100.0f, 179.0f}) {
        for (float scale : {1.0f, 1.0001f}) {
          const Quat q = engine::EulerDegrees(Vec3(pitch, yaw, roll)) * scale;
          ASSERT_EQ(engine::HeadingDegrees(q), engine::ToEulerDegrees(q).y)
              << "pitch " << pitch << " yaw " << yaw << " roll " << roll << " scale " << scale;
          ++checked;
        }
      }
    }
  }
  EXPECT_EQ(checked, 25 * 20 * 4 * 2);
}

TEST(EulerDegrees, YawTurnsForwardToTheRight) {
  const Vec3 turned = engine::EulerDegrees(Vec3(0, 90, 0)) * engine::kForward;
  EXPECT_NEAR(glm::distance(turned, engine::kRight), 0, 1e-6f);
}

}  // namespace
