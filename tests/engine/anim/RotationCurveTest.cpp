/*
 * Measures how closely a rotation curve follows the Euler angles it was built from. AngleBetween
 * gives the distance between two rotations, and LargestError scans a whole curve with it and keeps
 * the worst value. That scan is run over hand-made curves chosen to be hard to follow, then over
 * the rotation tracks of the clips in the content folder. Both are held to
 * RotationCurve::kTolerance, which is therefore an angle in radians. Two small tests cover the
 * empty curve and the number of samples a still one keeps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/anim/AnimationClip.h"
#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentSource.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using engine::CurveInterpolation;
using engine::Quat;
using engine::RotationCurve;
using engine::VectorCurve;

// Angle in radians between two rotations (either sign of each), from the chord between them in
// double precision: near zero, an arc cosine of a float dot product cannot tell 1e-4 from 0.
double AngleBetween(Quat a, Quat b) {
  const glm::dquat da = glm::normalize(glm::dquat(a));
  glm::dquat db = glm::normalize(glm::dquat(b));
  // A quaternion and its negative are the same rotation. Without the flip such a pair would be a
  // chord of 2 apart and read as a full turn instead of 0.
  if (glm::dot(da, db) < 0)
    db = -db;
  // Rotations an angle A apart are unit quaternions with a chord of 2 sin(A/4), which this
  // inverts. For a half turn the chord is 1.4142, the arc sine of 0.7071 is pi/4, and four times
  // that is pi.
  return 4 * std::asin(std::min(1.0, glm::length(da - db) / 2));
}

// The largest angle between the curve's rotations and those of its Euler angles, composed as
// EulerDegrees composes them, over 2,000 evenly spaced times from before its first key to after
// its last.
double LargestError(const RotationCurve& curve) {
  const VectorCurve& angles = curve.Angles();
  // The curve needs at least one key, as front() has no meaning on an empty list.
  const float first = angles.keys.front().time;
  const float last = angles.EndTime();
  double worst = 0;
  for (int i = 0; i <= 2000; ++i) {
    // For keys from 0 to 0.6 this runs from -0.1 through 0.3 (i = 1000) to 0.7, so the held poses
    // outside the keys are compared too. A single key at 0.5 is read from 0.4 to 0.6.
    const float t = first - 0.1f + (last - first + 0.2f) * static_cast<float>(i) / 2000;
    worst =
        std::max(worst, AngleBetween(curve.Evaluate(t), engine::EulerDegrees(angles.Evaluate(t))));
  }
  return worst;
}

// The name also becomes part of the test's name, so it must be unique and valid there.
struct PathCase {
  const char* name;
  VectorCurve angles;
};

class RotationPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(RotationPath, FollowsThePerAngleRotationsWithinTheTolerance) {
  const RotationCurve curve(GetParam().angles);
  EXPECT_LE(LargestError(curve), RotationCurve::kTolerance);
  // The authored keys themselves are met (to rounding).
  for (const engine::VectorKey& key : curve.Angles().keys)
    EXPECT_LE(AngleBetween(curve.Evaluate(key.time), engine::EulerDegrees(key.value)), 1e-6);
}

// In the full-turn cases both keys are the same rotation, so blending only the key rotations would
// stand still; the curve must follow the angles in between. Other cases turn several axes at once,
// change direction sharply at a key, or put a 0.05 s span beside one of 0.85 s.
INSTANTIATE_TEST_SUITE_P(
    Curves, RotationPath,
    ::testing::Values(
        PathCase{"OneKey", VectorCurve({{0.5f, {10, 20, 30}}}, CurveInterpolation::Linear)},
        PathCase{"Constant",
                 VectorCurve({{0, {10, 0, 0}}, {0.6f, {10, 0, 0}}}, CurveInterpolation::Smooth)},
        PathCase{"FullTurnAboutUp",
                 VectorCurve({{0, {0, 0, 0}}, {1, {0, 360, 0}}}, CurveInterpolation::Linear)},
        PathCase{"FullTurnBackwardsAboutForward",
                 VectorCurve({{0, {0, 0, 0}}, {0.4f, {0, 0, -360}}}, CurveInterpolation::Linear)},
        PathCase{"ATurnAboutUpInThirds", VectorCurve({{0, {0, 0, 0}},
                                                      {0.2f, {0, -120, 0}},
                                                      {0.4f, {0, -240, 0}},
                                                      {0.6f, {0, -360, 0}}},
                                                     CurveInterpolation::Linear)},
        PathCase{"TumbleOnEveryAxis", VectorCurve({{0, {0, 0, 0}}, {0.6f, {-360, 180, 90}}},
                                                  CurveInterpolation::Linear)},
        PathCase{"TwoTurnsAndAHalf",
                 VectorCurve({{0, {0, 0, 0}}, {1.5f, {0, -720, 180}}}, CurveInterpolation::Smooth)},
        PathCase{"SwingOnTwoAxes",
                 VectorCurve({{0, {-40, 0, -5}}, {0.3f, {40, 0, -5}}, {0.6f, {-40, 0, -5}}},
                             CurveInterpolation::Smooth)},
        PathCase{
            "CornersAtItsKeys",
            VectorCurve({{0, {0, 0, 0}}, {0.2f, {90, 0, 0}}, {0.3f, {90, 45, 0}}, {1, {0, 0, 170}}},
                        CurveInterpolation::Linear)},
        PathCase{"UnevenSmoothKeys",
                 VectorCurve(
                     {{0, {0, 0, 0}}, {0.05f, {60, -30, 10}}, {0.9f, {-20, 90, 0}}, {1, {0, 0, 0}}},
                     CurveInterpolation::Smooth)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RotationCurve, AnEmptyCurveReadsTheIdentity) {
  const RotationCurve curve;
  EXPECT_TRUE(curve.Empty());
  // With no key to read, any time would do; the answer is no rotation.
  EXPECT_EQ(curve.Evaluate(1), engine::QuatIdentity());
}

TEST(RotationCurve, AStillCurveNeedsNoSamplesBetweenItsKeys) {
  const RotationCurve curve(
      VectorCurve({{0, {10, 0, 0}}, {0.6f, {10, 0, 0}}}, CurveInterpolation::Smooth));
  // One sample for each key: more are added only where the rotation between keys calls for them.
  EXPECT_EQ(curve.SampleCount(), 2u);
}

// Every clip the game ships is played within the tolerance of its authored angles.
class ShippedClips : public arena::testing::SceneFixture {};

TEST_F(ShippedClips, FollowTheirAnglesWithinTheTolerance) {
  engine::AssetDatabase shipped(std::make_unique<engine::DirectorySource>(ARENA_CONTENT_DIR));
  int rotationTracks = 0;
  for (const std::string& path : shipped.Source().List("assets")) {
    if (path.find("/clips/") == std::string::npos)
      continue;
    // An asset of another type casts to null and is passed over.
    const auto clip = std::dynamic_pointer_cast<engine::AnimationClip>(shipped.LoadAsset(path));
    if (!clip)
      continue;
    for (const engine::ClipTrack& track : clip->tracks) {
      if (track.rotation.Empty())
        continue;
      // Names the file and track in a failure, since one test covers them all.
      SCOPED_TRACE(path + " " + track.path);
      ++rotationTracks;
      EXPECT_LE(LargestError(track.rotation), RotationCurve::kTolerance);
    }
  }
  // Without this the test would pass having compared nothing, for instance if no path matched.
  EXPECT_GT(rotationTracks, 0);
}

}  // namespace
