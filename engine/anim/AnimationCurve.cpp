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
  return v0 * (2 * s3 - 3 * s2 + 1) + slope0 * (span * (s3 - 2 * s2 + s)) +
         v1 * (-2 * s3 + 3 * s2) + slope1 * (span * (s3 - s2));
}

// Index of the first key later than `time` (keys.size() when none is).
template <class Key>
size_t NextKey(const std::vector<Key>& keys, float time) {
  return static_cast<size_t>(std::upper_bound(keys.begin(), keys.end(), time,
                                              [](float t, const Key& k) { return t < k.time; }) -
                             keys.begin());
}

// The slope through the neighbours of key i, flat at both ends.
template <class Key>
auto AutomaticSlope(const std::vector<Key>& keys, size_t i) {
  using V = decltype(keys[i].value);
  if (i == 0 || i + 1 >= keys.size())
    return V(0);
  return (keys[i + 1].value - keys[i - 1].value) / (keys[i + 1].time - keys[i - 1].time);
}

// Reads a curve given as a list of keys or as { "interpolation", "keys" }; `readKey` reads one
// key.
template <class ReadKey>
void ReadCurve(const Json& v, CurveInterpolation& mode, LoadContext& ctx, ReadKey readKey) {
  mode = CurveInterpolation::Linear;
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
  if (keys.size() >= 2 && keys.back().time <= keys[keys.size() - 2].time) {
    ctx.Fail("key times must increase");
  }
}

std::string DescribeCurve(size_t keyCount, CurveInterpolation mode) {
  return std::to_string(keyCount) + " keys, " +
         (mode == CurveInterpolation::Smooth ? "smooth" : "linear");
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
  const float span = b.time - a.time;
  const float s = (time - a.time) / span;
  if (interpolation == CurveInterpolation::Linear)
    return a.value + (b.value - a.value) * s;
  return Hermite(a.value, a.outTangent, b.value, b.inTangent, span, s);
}

void AnimationCurve::AddKey(Keyframe key) {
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
  for (size_t i = 0; i < keys.size(); ++i)
    keys[i].inTangent = keys[i].outTangent = slopes[i];
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd,
                                      float valueEnd) {
  return AnimationCurve({{timeStart, valueStart}, {timeEnd, valueEnd}}, CurveInterpolation::Linear);
}

AnimationCurve AnimationCurve::Constant(float value) {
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
  return Hermite(a.value, AutomaticSlope(keys, next - 1), b.value, AutomaticSlope(keys, next), span,
                 s);
}

void FieldTraits<AnimationCurve, void>::Read(const Json& v, AnimationCurve& out, LoadContext& ctx) {
  AnimationCurve curve;
  std::vector<bool> hasTangents;
  ReadCurve(v, curve.interpolation, ctx, [&](const Json& k) {
    Keyframe key;
    bool tangents = false;
    if (k.is_array()) {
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

}  // namespace engine
