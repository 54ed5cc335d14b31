#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Math.h"

namespace engine {

class LoadContext;
class CloneContext;

/// How a curve passes between its keys.
enum class CurveInterpolation {
  /// Straight lines between keys.
  Linear,
  /// Cubic Hermite segments through the keys, shaped by each key's tangents.
  Smooth
};

/// One key of a curve: a value at a time, with the slopes (value per unit of time) arriving at
/// and leaving the key, used by smooth curves.
struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
};

/// A float function of time given by keys in increasing time order; before the first key it
/// holds the first value, after the last key the last value, and an empty curve reads 0.
class AnimationCurve {
 public:
  AnimationCurve() = default;
  AnimationCurve(std::vector<Keyframe> keyframes, CurveInterpolation mode)
      : keys(std::move(keyframes)), interpolation(mode) {}

  /// The keys, in strictly increasing time order.
  std::vector<Keyframe> keys;
  /// How values pass between keys.
  CurveInterpolation interpolation = CurveInterpolation::Linear;

  /// The curve's value at `time`.
  float Evaluate(float time) const;
  /// Inserts a key at its place in time order (replacing a key at the same time).
  void AddKey(Keyframe key);
  /// Gives every key the slope of the line through its two neighbours (flat at both ends), so a
  /// smooth curve passes through its keys without overshooting between evenly spaced ones.
  void SetAutomaticTangents();

  /// A straight line from (timeStart, valueStart) to (timeEnd, valueEnd).
  static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
  /// A constant curve.
  static AnimationCurve Constant(float value);
};

/// One key of a vector curve.
struct VectorKey {
  float time = 0;
  Vec3 value{0};
};

/// A Vec3 function of time given by keys in increasing time order, held constant outside them
/// (an empty curve reads zero). Smooth curves take automatic tangents: each key the slope
/// through its two neighbours, flat at both ends.
class VectorCurve {
 public:
  VectorCurve() = default;
  VectorCurve(std::vector<VectorKey> keyframes, CurveInterpolation mode)
      : keys(std::move(keyframes)), interpolation(mode) {}

  /// The keys, in strictly increasing time order.
  std::vector<VectorKey> keys;
  /// How values pass between keys.
  CurveInterpolation interpolation = CurveInterpolation::Linear;

  /// The curve's value at `time`.
  Vec3 Evaluate(float time) const;
  bool Empty() const { return keys.empty(); }
  /// Time of the last key (0 when empty).
  float EndTime() const { return keys.empty() ? 0 : keys.back().time; }
};

/// Rotation keys authored as Euler angles in degrees (as EulerDegrees reads them) and
/// interpolated per angle, so a key of 360 after one of 0 turns a full circle. The angle curve is
/// turned into rotations when the curve is made (at load, for content): each span between two keys
/// is cut into as few even pieces as keep a cubic through the rotations and rates of turn at their
/// ends within kTolerance of the per-angle path. Playing it is then a blend of two samples found
/// by arithmetic, with no trigonometry.
class RotationCurve {
 public:
  /// Largest angle, in radians, between a played rotation and the per-angle one (0.006 degrees).
  static constexpr float kTolerance = 1e-4f;
  /// Most even pieces one segment between two keys is cut into.
  static constexpr uint32_t kMostPieces = 4096;

  RotationCurve() = default;
  /// Implicit, so clips built in code give their rotation keys as Euler angle curves.
  RotationCurve(VectorCurve eulerDegrees);

  /// The keys as authored.
  const VectorCurve& Angles() const { return angles_; }
  /// The rotation at `time`; held outside the keys, the identity for an empty curve.
  Quat Evaluate(float time) const;
  bool Empty() const { return angles_.Empty(); }
  /// Time of the last key (0 when empty).
  float EndTime() const { return angles_.EndTime(); }
  /// Number of sampled rotations.
  size_t SampleCount() const { return samples_.size(); }

 private:
  struct Sample {
    Quat value;
    Quat slope;  // rate of change of the rotation's components, per second
  };
  // The span between two keys, cut into even pieces: samples first .. first + pieces, the first
  // and last at the keys with this span's own rate of turn.
  struct Segment {
    float step = 0;
    uint32_t first = 0;
    uint32_t pieces = 1;
  };

  /// Whether the cubic from `a` to `b`, `span` seconds from `t0`, stays within the tolerance of
  /// the path.
  bool Follows(const Sample& a, const Sample& b, float t0, float span) const;
  /// The rotation at the fraction `s` of the way between two samples `span` apart.
  static Quat Between(const Sample& a, const Sample& b, float span, float s);

  VectorCurve angles_;
  std::vector<Segment> segments_;  // one per pair of neighbouring keys
  std::vector<Sample> samples_;
};

template <class V, class Enable>
struct FieldTraits;

/// Curves in content: a list of keys, or { "interpolation": "Linear" | "Smooth", "keys": [...] }.
/// A key is [time, value], [time, value, inTangent, outTangent] or { "time", "value",
/// "inTangent"?, "outTangent"? }. Keys of a smooth curve that give no tangents get automatic
/// ones (see SetAutomaticTangents). Key times must increase.
template <>
struct FieldTraits<AnimationCurve, void> {
  static constexpr FieldKind kKind = FieldKind::Other;
  static void Read(const nlohmann::json& v, AnimationCurve& out, LoadContext& ctx);
  static void Copy(const AnimationCurve& s, AnimationCurve& d, CloneContext&) { d = s; }
  /// A curve without keys counts as none.
  static bool IsSet(const AnimationCurve& v) { return !v.keys.empty(); }
  static std::string Describe(const AnimationCurve& v);
};

/// Vector curves in content: a list of keys, or { "interpolation", "keys" } as for curves. A key
/// is [time, x, y, z] or { "time", "value": [x, y, z] }. Key times must increase.
template <>
struct FieldTraits<VectorCurve, void> {
  static constexpr FieldKind kKind = FieldKind::Other;
  static void Read(const nlohmann::json& v, VectorCurve& out, LoadContext& ctx);
  static void Copy(const VectorCurve& s, VectorCurve& d, CloneContext&) { d = s; }
  static bool IsSet(const VectorCurve& v) { return !v.keys.empty(); }
  static std::string Describe(const VectorCurve& v);
};

/// Rotation curves in content: a vector curve of Euler angles in degrees.
template <>
struct FieldTraits<RotationCurve, void> {
  static constexpr FieldKind kKind = FieldKind::Other;
  static void Read(const nlohmann::json& v, RotationCurve& out, LoadContext& ctx);
  static void Copy(const RotationCurve& s, RotationCurve& d, CloneContext&) { d = s; }
  static bool IsSet(const RotationCurve& v) { return !v.Empty(); }
  static std::string Describe(const RotationCurve& v);
};

}  // namespace engine
