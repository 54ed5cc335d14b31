/*
 * Evaluates keyed float, vector and rotation curves and reads them from JSON. All three find their
 * span by a binary search over key times, so the keys must be in increasing order; the readers
 * check this, while the constructors take the keys as given. Float and vector curves then blend
 * two keys, straight or by a Hermite cubic. A rotation curve does its costly work once, in its
 * constructor, where it samples rotations and slopes along the Euler path until the cubics between
 * them fit, so that Evaluate only picks a piece and blends it.
 */
#include "engine/anim/AnimationCurve.h"

#include <algorithm>
#include <optional>

#include "engine/content/FieldTraits.h"

namespace engine {

namespace {

// Cubic Hermite basis between two keys `span` apart, at the fraction `s` of the span.
template <class V>
V Hermite(V v0, V slope0, V v1, V slope1, float span, float s) {
  const float s2 = s * s;
  const float s3 = s2 * s;
  // Slopes are per unit of time while `s` runs from 0 to 1, hence the factor `span`. With flat
  // slopes, going from 0 to 1, s = 0.5 gives -0.25 + 0.75 = 0.5.
  return v0 * (2 * s3 - 3 * s2 + 1) + slope0 * (span * (s3 - 2 * s2 + s)) +
         v1 * (-2 * s3 + 3 * s2) + slope1 * (span * (s3 - s2));
}

// Index of the first key later than `time` (keys.size() when none is).
template <class Key>
size_t NextKey(const std::vector<Key>& keys, float time) {
  // A time equal to a key's counts as past it: with keys at 0, 1 and 2, time 1 gives index 2, and
  // time 2 gives 3, the size.
  return static_cast<size_t>(std::upper_bound(keys.begin(), keys.end(), time,
                                              [](float t, const Key& k) { return t < k.time; }) -
                             keys.begin());
}

// The slope through the neighbours of key i, flat at both ends.
template <class Key>
auto AutomaticSlope(const std::vector<Key>& keys, size_t i) {
  using V = decltype(keys[i].value);
  // The end keys lack a neighbour on one side, so this also keeps the indexing below in range.
  if (i == 0 || i + 1 >= keys.size())
    return V(0);
  // Keys (0, 0), (1, 4) and (3, 6) give the middle one a slope of 6 / 3 = 2; its own value plays
  // no part.
  return (keys[i + 1].value - keys[i - 1].value) / (keys[i + 1].time - keys[i - 1].time);
}

// Reads a curve given as a list of keys or as { "interpolation", "keys" }; `readKey` reads one
// key.
template <class ReadKey>
void ReadCurve(const Json& v, CurveInterpolation& mode, LoadContext& ctx, ReadKey readKey) {
  // Set first, so a bare list or an object without "interpolation" is linear whatever `mode` held
  // before.
  mode = CurveInterpolation::Linear;
  // Declared out here so that the "keys" scope, once opened, lasts through the loop over the keys.
  std::optional<LoadContext::Scope> inKeys;
  const Json* list = &v;
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (it.key() != "keys" && it.key() != "interpolation") {
        LoadContext::Scope at(ctx, it.key());
        ctx.Fail("unknown key " + QuoteText(it.key()) + " of a curve");
      }
    }
    if (v.contains("interpolation")) {
      LoadContext::Scope at(ctx, "interpolation");
      FieldTraits<CurveInterpolation>::Read(v["interpolation"], mode, ctx);
    }
    // The constant lookup of "keys" below needs the key to exist, so this relies on Fail not
    // returning.
    if (!v.contains("keys"))
      ctx.Fail("a curve needs a list \"keys\"");
    inKeys.emplace(ctx, "keys");
    list = &v["keys"];
  }
  if (!list->is_array())
    ctx.Fail("expected a list of keys, found " + detail::JsonTypeName(*list));
  for (size_t i = 0; i < list->size(); ++i) {
    LoadContext::Scope at(ctx, i);
    readKey((*list)[i]);
  }
}

template <class Key>
void CheckTimeOrder(const std::vector<Key>& keys, LoadContext& ctx) {
  // Comparing the last two keys is enough because the readers call this after each key they add.
  // Equal times fail too: 0, 1, 1 is refused at the third key.
  if (keys.size() >= 2 && keys.back().time <= keys[keys.size() - 2].time) {
    ctx.Fail("key times must increase");
  }
}

std::string DescribeCurve(size_t keyCount, CurveInterpolation mode) {
  return std::to_string(keyCount) + " keys, " +
         (mode == CurveInterpolation::Smooth ? "smooth" : "linear");
}

// The rotation the per-angle path of Euler angles gives at `time`.
Quat PathRotation(const VectorCurve& angles, float time) {
  return EulerDegrees(angles.Evaluate(time));
}

Vec4 Components(Quat q) {
  return Vec4(q.x, q.y, q.z, q.w);
}

// `q` or its negation (the same rotation), whichever lies on the side of `near`.
Quat Aligned(Quat q, Quat near) {
  // Blending components across opposite signs would pass close to zero instead of along the short
  // turn.
  return glm::dot(q, near) < 0 ? -q : q;
}

// The rate of change of the path's rotation at `time` (with the sign of `at`, its rotation
// there), from a second-order difference inside the authored segment [begin, end] alone: the
// path may turn a corner at a key.
Quat PathSlope(const VectorCurve& angles, float time, float begin, float end, Quat at) {
  const float h = (end - begin) * 1e-3f;
  if (!(h > 0))
    return Quat(0, 0, 0, 0);  // keys at one time: no span to turn in
  // Steps backwards where two forward steps would leave the segment, as at its end. The negative
  // step also corrects the sign below: for a value equal to time, at 1 with step -0.001, (-3 +
  // 3.996 - 0.998) / -0.002 = 1.
  const float step = time + 2 * h <= end ? h : -h;
  const Quat q1 = Aligned(PathRotation(angles, time + step), at);
  const Quat q2 = Aligned(PathRotation(angles, time + 2 * step), at);
  return (at * -3.0f + q1 * 4.0f - q2) / (2 * step);
}

}  // namespace

float AnimationCurve::Evaluate(float time) const {
  if (keys.empty())
    return 0;
  const size_t next = NextKey(keys, time);
  if (next == 0)
    return keys.front().value;
  if (next == keys.size())
    return keys.back().value;
  const Keyframe& a = keys[next - 1];
  const Keyframe& b = keys[next];
  // Above zero, since NextKey leaves `time` at or after `a` and before `b`.
  const float span = b.time - a.time;
  const float s = (time - a.time) / span;
  if (interpolation == CurveInterpolation::Linear)
    return a.value + (b.value - a.value) * s;
  return Hermite(a.value, a.outTangent, b.value, b.inTangent, span, s);
}

void AnimationCurve::AddKey(Keyframe key) {
  // Finds the first key not earlier than the new one, so a key at the same time is met and
  // replaced, and times stay strictly increasing.
  auto at = std::lower_bound(keys.begin(), keys.end(), key.time,
                             [](const Keyframe& k, float t) { return k.time < t; });
  if (at != keys.end() && at->time == key.time) {
    *at = key;
  } else {
    keys.insert(at, key);
  }
}

void AnimationCurve::SetAutomaticTangents() {
  std::vector<float> slopes(keys.size());
  for (size_t i = 0; i < keys.size(); ++i)
    slopes[i] = AutomaticSlope(keys, i);
  // The same slope on both sides leaves no corner at a key.
  for (size_t i = 0; i < keys.size(); ++i)
    keys[i].inTangent = keys[i].outTangent = slopes[i];
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd,
                                      float valueEnd) {
  // The keys are stored in the order given, so timeStart must be less than timeEnd.
  return AnimationCurve({{timeStart, valueStart}, {timeEnd, valueEnd}}, CurveInterpolation::Linear);
}

AnimationCurve AnimationCurve::Constant(float value) {
  // One key is enough: Evaluate returns its value both before and after its time.
  return AnimationCurve({{0, value}}, CurveInterpolation::Linear);
}

Vec3 VectorCurve::Evaluate(float time) const {
  if (keys.empty())
    return Vec3(0);
  const size_t next = NextKey(keys, time);
  if (next == 0)
    return keys.front().value;
  if (next == keys.size())
    return keys.back().value;
  const VectorKey& a = keys[next - 1];
  const VectorKey& b = keys[next];
  const float span = b.time - a.time;
  const float s = (time - a.time) / span;
  if (interpolation == CurveInterpolation::Linear)
    return a.value + (b.value - a.value) * s;
  // Vector keys store no tangents, so the slopes are worked out on each call and can depend on the
  // keys just outside this span.
  return Hermite(a.value, AutomaticSlope(keys, next - 1), b.value, AutomaticSlope(keys, next), span,
                 s);
}

RotationCurve::RotationCurve(VectorCurve eulerDegrees) : angles_(std::move(eulerDegrees)) {
  const std::vector<VectorKey>& keys = angles_.keys;
  // A single key makes no segment; Evaluate returns this one sample for every time.
  if (keys.size() == 1)
    samples_.push_back({PathRotation(angles_, keys[0].time), Quat(0, 0, 0, 0)});
  for (size_t k = 0; k + 1 < keys.size(); ++k) {
    const float begin = keys[k].time;
    const float end = keys[k + 1].time;
    const size_t first = samples_.size();
    // The fewest even pieces (a power of two) whose cubics all follow the path.
    for (uint32_t pieces = 1;; pieces *= 2) {
      // Drops the samples of the attempt that did not fit, but keeps those of earlier segments.
      samples_.resize(first);
      const float step = (end - begin) / static_cast<float>(pieces);
      for (uint32_t j = 0; j <= pieces; ++j) {
        // The last sample takes `end` itself, free of rounding in the multiplied steps.
        const float t = j == pieces ? end : begin + step * static_cast<float>(j);
        Quat q = PathRotation(angles_, t);
        // Aligning with the sample before, even across a key, keeps one sign along the whole
        // curve.
        if (!samples_.empty())
          q = Aligned(q, samples_.back().value);
        // An inner key is sampled twice, once for each segment, since the slopes on its two sides
        // can differ. Segments of 1 and 2 pieces thus hold 2 + 3 = 5 samples, the second starting
        // at index 2.
        samples_.push_back({q, PathSlope(angles_, t, begin, end, q)});
      }
      bool follows = true;
      for (uint32_t j = 0; j < pieces && follows; ++j) {
        follows = Follows(samples_[first + j], samples_[first + j + 1],
                          begin + step * static_cast<float>(j), step);
      }
      // At kMostPieces the cubics are kept even if they miss the tolerance, which guarantees that
      // the loop ends.
      if (follows || pieces >= kMostPieces) {
        segments_.push_back({step, static_cast<uint32_t>(first), pieces});
        break;
      }
    }
  }
}

bool RotationCurve::Follows(const Sample& a, const Sample& b, float t0, float span) const {
  // Less than a quarter turn apart, so the sign of each sample follows the path's.
  if (!(glm::dot(a.value, b.value) >= 0.7071f))
    return false;
  // Eighths, not only quarters: the slopes come from differences, and their error peaks between
  // the quarters.
  for (const float s : {0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f}) {
    // Taken on the side of `a`, because the same rotation with the opposite sign would measure a
    // distance of about 2.
    const Quat path = Aligned(PathRotation(angles_, t0 + span * s), a.value);
    // The chord between two unit rotations is half the angle between them, near zero.
    if (!(glm::length(Between(a, b, span, s) - path) <= kTolerance / 2))
      return false;
  }
  return true;
}

Quat RotationCurve::Between(const Sample& a, const Sample& b, float span, float s) {
  // The cubic over the rotations' components as four-vectors, which the compiler keeps in
  // registers, then back to a unit rotation.
  const Vec4 q = Hermite(Components(a.value), Components(a.slope), Components(b.value),
                         Components(b.slope), span, s);
  // A cubic between unit rotations strays from unit length, so it is scaled back.
  const Vec4 unit = q * glm::inversesqrt(glm::dot(q, q));
  return Quat(unit.w, unit.x, unit.y, unit.z);
}

Quat RotationCurve::Evaluate(float time) const {
  if (samples_.empty())
    return QuatIdentity();
  const size_t next = NextKey(angles_.keys, time);
  if (next == 0)
    return samples_.front().value;
  if (next == angles_.keys.size())
    return samples_.back().value;
  const Segment& segment = segments_[next - 1];
  // Counted in pieces: for a key at 1, a step of 0.25 and a time of 1.6, `along` is 2.4, which is
  // piece 2 at the fraction 0.4.
  const float along = (time - angles_.keys[next - 1].time) / segment.step;
  // Just before the next key, rounding can bring `along` up to the number of pieces; the limit
  // keeps the sample after the piece inside this segment.
  const uint32_t piece = std::min(static_cast<uint32_t>(along), segment.pieces - 1);
  return Between(samples_[segment.first + piece], samples_[segment.first + piece + 1], segment.step,
                 along - static_cast<float>(piece));
}

void FieldTraits<AnimationCurve, void>::Read(const Json& v, AnimationCurve& out, LoadContext& ctx) {
  // Filled apart from `out`, which is assigned only once the whole curve has been read.
  AnimationCurve curve;
  std::vector<bool> hasTangents;
  ReadCurve(v, curve.interpolation, ctx, [&](const Json& k) {
    Keyframe key;
    bool tangents = false;
    if (k.is_array()) {
      // Three numbers are refused: a key in list form gives both tangents or neither.
      if (k.size() != 2 && k.size() != 4) {
        ctx.Fail("expected a key [time, value] or [time, value, inTangent, outTangent]");
      }
      float f[4] = {0, 0, 0, 0};
      detail::ReadFloats(k, f, 4, 2, ctx);
      key = Keyframe{f[0], f[1], f[2], f[3]};
      tangents = k.size() == 4;
    } else if (k.is_object()) {
      for (auto it = k.begin(); it != k.end(); ++it) {
        LoadContext::Scope at(ctx, it.key());
        if (it.key() == "time") {
          key.time = detail::ReadFloat(it.value(), ctx);
        } else if (it.key() == "value") {
          key.value = detail::ReadFloat(it.value(), ctx);
        } else if (it.key() == "inTangent") {
          key.inTangent = detail::ReadFloat(it.value(), ctx);
          // One tangent is enough to count as given; the other then stays 0 and gets no automatic
          // slope.
          tangents = true;
        } else if (it.key() == "outTangent") {
          key.outTangent = detail::ReadFloat(it.value(), ctx);
          tangents = true;
        } else {
          ctx.Fail("unknown key " + QuoteText(it.key()) + " of a curve key");
        }
      }
      if (!k.contains("time") || !k.contains("value"))
        ctx.Fail("a key needs \"time\" and \"value\"");
    } else {
      ctx.Fail("expected a key, found " + detail::JsonTypeName(k));
    }
    curve.keys.push_back(key);
    hasTangents.push_back(tangents);
    CheckTimeOrder(curve.keys, ctx);
  });
  // Waits until all keys are read, because a slope needs the key after it. Smooth keys [0, 0], [1,
  // 3], [2, 4] give the middle one a slope of 4 / 2 = 2, while keys with their own tangents keep
  // them.
  if (curve.interpolation == CurveInterpolation::Smooth) {
    AnimationCurve automatic = curve;
    automatic.SetAutomaticTangents();
    for (size_t i = 0; i < curve.keys.size(); ++i) {
      if (!hasTangents[i])
        curve.keys[i] = automatic.keys[i];
    }
  }
  out = std::move(curve);
}

std::string FieldTraits<AnimationCurve, void>::Describe(const AnimationCurve& v) {
  return DescribeCurve(v.keys.size(), v.interpolation);
}

void FieldTraits<VectorCurve, void>::Read(const Json& v, VectorCurve& out, LoadContext& ctx) {
  VectorCurve curve;
  ReadCurve(v, curve.interpolation, ctx, [&](const Json& k) {
    VectorKey key;
    if (k.is_array()) {
      float f[4] = {0, 0, 0, 0};
      detail::ReadFloats(k, f, 4, 4, ctx);
      key = VectorKey{f[0], Vec3(f[1], f[2], f[3])};
    } else if (k.is_object()) {
      for (auto it = k.begin(); it != k.end(); ++it) {
        LoadContext::Scope at(ctx, it.key());
        if (it.key() == "time") {
          key.time = detail::ReadFloat(it.value(), ctx);
        } else if (it.key() == "value") {
          FieldTraits<Vec3>::Read(it.value(), key.value, ctx);
        } else {
          // Tangents end up here too, since vector curves accept none.
          ctx.Fail("unknown key " + QuoteText(it.key()) + " of a curve key");
        }
      }
      if (!k.contains("time") || !k.contains("value"))
        ctx.Fail("a key needs \"time\" and \"value\"");
    } else {
      ctx.Fail("expected a key [time, x, y, z], found " + detail::JsonTypeName(k));
    }
    curve.keys.push_back(key);
    CheckTimeOrder(curve.keys, ctx);
  });
  out = std::move(curve);
}

std::string FieldTraits<VectorCurve, void>::Describe(const VectorCurve& v) {
  return DescribeCurve(v.keys.size(), v.interpolation);
}

void FieldTraits<RotationCurve, void>::Read(const Json& v, RotationCurve& out, LoadContext& ctx) {
  VectorCurve angles;
  FieldTraits<VectorCurve>::Read(v, angles, ctx);
  // The sampling happens here, after the vector reader has checked the order of the key times.
  out = RotationCurve(std::move(angles));
}

std::string FieldTraits<RotationCurve, void>::Describe(const RotationCurve& v) {
  // Counts the authored keys, not the samples made from them.
  return DescribeCurve(v.Angles().keys.size(), v.Angles().interpolation);
}

}  // namespace engine
