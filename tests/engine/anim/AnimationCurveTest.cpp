/*
 * Checks curves in two ways: built in code and evaluated at given times, and read from JSON
 * through the field traits. The evaluation cases are a table of curve, time and expected value run
 * by one parameterised test. The content tests share a fixture that either returns the curve read
 * or turns the load error into one string to compare.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationCurve.h"
#include "engine/content/ContentError.h"
#include "engine/content/FieldTraits.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using engine::AnimationCurve;
using engine::CurveInterpolation;
using engine::Keyframe;

// One row of the evaluation table. The name becomes part of the test name, so it must be unique
// and made of letters, digits or underscores.
struct CurveCase {
  const char* name;
  AnimationCurve curve;
  float time;
  float expected;
};

// Climbs 2 per second to the key at 1 s, then falls 2 per second, crossing zero at 2 s.
AnimationCurve Zigzag() {
  return AnimationCurve({{0, 0}, {1, 2}, {3, -2}}, CurveInterpolation::Linear);
}
// The last two numbers of a key are its in and out tangents. With both ends flat the cubic is 3t²
// - 2t³, so t = 0.25 gives 0.1875 - 0.03125 = 0.15625.
AnimationCurve Ease() {
  return AnimationCurve({{0, 0, 0, 0}, {1, 1, 0, 0}}, CurveInterpolation::Smooth);
}
// Slope 2 at both ends adds 2 * (0.140625 - 0.046875) = 0.1875 to the flat-ended value at t =
// 0.25, giving 0.34375.
AnimationCurve SteepEnds() {
  return AnimationCurve({{0, 0, 0, 2}, {1, 1, 2, 0}}, CurveInterpolation::Smooth);
}

class CurveEvaluation : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveEvaluation, GivesTheValueAtTheTime) {
  const CurveCase& c = GetParam();
  EXPECT_FLOAT_EQ(c.curve.Evaluate(c.time), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Curves, CurveEvaluation,
    ::testing::Values(CurveCase{"EmptyReadsZero", AnimationCurve(), 0.5f, 0},
                      CurveCase{"OneKeyIsConstant", AnimationCurve::Constant(3), -5, 3},
                      CurveCase{"BeforeFirstKeyHoldsFirst", Zigzag(), -1, 0},
                      CurveCase{"AtFirstKey", Zigzag(), 0, 0},
                      CurveCase{"LinearMidSegment", Zigzag(), 0.5f, 1},
                      CurveCase{"AtInnerKey", Zigzag(), 1, 2},
                      CurveCase{"LinearSecondSegment", Zigzag(), 2, 0},
                      CurveCase{"AtLastKey", Zigzag(), 3, -2},
                      CurveCase{"AfterLastKeyHoldsLast", Zigzag(), 10, -2},
                      CurveCase{"FlatTangentsEaseHalfway", Ease(), 0.5f, 0.5f},
                      CurveCase{"FlatTangentsEaseQuarter", Ease(), 0.25f, 0.15625f},
                      CurveCase{"SteepTangentsOvershootQuarter", SteepEnds(), 0.25f, 0.34375f},
                      CurveCase{"SmoothHitsItsKeys", SteepEnds(), 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnimationCurve, AddKeyKeepsTimeOrderAndReplacesEqualTimes) {
  AnimationCurve c;
  c.AddKey({2, 20});
  // Keys arrive out of order on purpose, and the second key at time 1 must overwrite the value 10
  // instead of adding a fourth key.
  c.AddKey({0, 0});
  c.AddKey({1, 10});
  c.AddKey({1, 15});
  ASSERT_EQ(c.keys.size(), 3u);
  EXPECT_EQ(c.keys[0].time, 0);
  EXPECT_EQ(c.keys[1].value, 15);
  EXPECT_EQ(c.keys[2].time, 2);
}

// Curves read from content with a load context of a fixture database.
class CurveContent : public arena::testing::SceneFixture {
 protected:
  // The JSON comes from the argument, while the context carries the asset database and the place
  // used in errors. A fault leaves as a ContentError.
  AnimationCurve Read(const char* json) {
    engine::LoadContext ctx(Assets(), "assets/curve.json");
    AnimationCurve c;
    engine::FieldTraits<AnimationCurve>::Read(nlohmann::json::parse(json), c, ctx);
    return c;
  }
  // Joins the place and the problem so a single comparison covers both. Malformed JSON raises a
  // different exception type, which is not caught here.
  std::string Fault(const char* json) {
    try {
      Read(json);
    } catch (const engine::ContentError& e) {
      return e.Pointer() + ": " + e.Problem();
    }
    return "no fault";
  }
};

TEST_F(CurveContent, ListOfPairsIsLinear) {
  const AnimationCurve c = Read("[[0, 0], [1, 4]]");
  EXPECT_EQ(c.interpolation, CurveInterpolation::Linear);
  EXPECT_FLOAT_EQ(c.Evaluate(0.25f), 1);
}

TEST_F(CurveContent, ObjectFormTakesInterpolationAndKeyObjects) {
  const AnimationCurve c = Read(
      R"({"interpolation": "Smooth", "keys": [{"time": 0, "value": 0, "outTangent": 2},
                                              {"time": 1, "value": 1, "inTangent": 2}]})");
  EXPECT_EQ(c.interpolation, CurveInterpolation::Smooth);
  // Same keys and tangents as SteepEnds, hence the same value.
  EXPECT_FLOAT_EQ(c.Evaluate(0.25f), 0.34375f);
}

TEST_F(CurveContent, SmoothKeysWithoutTangentsGetAutomaticOnes) {
  const AnimationCurve c =
      Read(R"({"interpolation": "Smooth", "keys": [[0, 0], [1, 1], [2, 4], [3, 0, 5, 5]]})");
  EXPECT_FLOAT_EQ(c.keys[0].outTangent, 0);  // flat at the start
  EXPECT_FLOAT_EQ(c.keys[1].inTangent, 2);   // (4 - 0) / (2 - 0)
  // The slope between the neighbours at 1 s and 3 s: (0 - 1) / (3 - 1).
  EXPECT_FLOAT_EQ(c.keys[2].outTangent, -0.5f);
  EXPECT_FLOAT_EQ(c.keys[3].inTangent, 5);  // authored tangents stay
}

TEST_F(CurveContent, FaultsNameThePlace) {
  // Content rejects equal times, unlike AddKey, which replaces the earlier key. The place is that
  // of the later key.
  EXPECT_EQ(Fault("[[0, 0], [0, 1]]"), "/1: key times must increase");
  // A key list has two or four numbers; three would leave one tangent unset.
  EXPECT_EQ(Fault("[[0, 0, 1]]"),
            "/0: expected a key [time, value] or [time, value, inTangent, outTangent]");
  EXPECT_EQ(Fault(R"({"keys": [{"time": 0}]})"), "/keys/0: a key needs \"time\" and \"value\"");
  EXPECT_EQ(Fault(R"({"keys": [], "wrap": true})"), "/wrap: unknown key \"wrap\" of a curve");
  EXPECT_EQ(Fault(R"({"interpolation": "Cubic", "keys": []})"),
            "/interpolation: unknown value \"Cubic\" of CurveInterpolation");
}

}  // namespace
