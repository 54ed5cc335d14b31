#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// World convention: +X right, +Y up, +Z forward; a positive turn about +Y takes +Z toward +X.
namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

/// A colour as red, green, blue and alpha in 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};

/// Identity rotation.
inline Quat QuatIdentity() {
  return Quat(1, 0, 0, 0);
}

/// Rotation from Euler angles in degrees, applied about Z, then X, then Y.
Quat EulerDegrees(Vec3 degrees);
/// Euler angles in degrees (Z, then X, then Y) of a rotation; each in [0, 360).
Vec3 ToEulerDegrees(Quat q);
/// The turn about Y of a rotation in degrees, in [0, 360): exactly ToEulerDegrees(q).y, without
/// working out the other two angles.
float HeadingDegrees(Quat q);
/// Rotation of `degrees` about `axis` (normalised here).
Quat AngleAxis(float degrees, Vec3 axis);
/// Rotation whose forward is `forward` and whose up is as close to `up` as possible; the
/// identity for a zero `forward`.
Quat LookRotation(Vec3 forward, Vec3 up = kUp);
/// Unsigned angle in degrees between two vectors (0 when either has zero length).
float AngleDegrees(Vec3 a, Vec3 b);
/// Unsigned angle in degrees between two planar vectors (0 when either has zero length).
float AngleDegrees(Vec2 a, Vec2 b);
/// The vector scaled to length 1, or zero when it is (nearly) zero.
Vec3 SafeNormalize(Vec3 v);
Vec2 SafeNormalize(Vec2 v);
/// Linear interpolation with the factor clamped to [0, 1].
Vec3 Lerp(Vec3 a, Vec3 b, float t);
float Lerp(float a, float b, float t);
/// Normalised linear interpolation of rotations along the shorter arc, factor clamped to [0, 1].
Quat Nlerp(Quat a, Quat b, float t);
float Clamp01(float v);

}  // namespace engine
