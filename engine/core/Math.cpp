#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

namespace engine {

Quat EulerDegrees(Vec3 degrees) {
  // Ry * Rx * Rz multiplied out, without the products of zeros: animation calls this for every
  // animated joint every frame.
  const Vec3 half = glm::radians(degrees) * 0.5f;
  const float cx = std::cos(half.x), sx = std::sin(half.x);
  const float cy = std::cos(half.y), sy = std::sin(half.y);
  const float cz = std::cos(half.z), sz = std::sin(half.z);
  // Ry * Rx first.
  const float w = cy * cx;
  const float x = cy * sx;
  const float y = sy * cx;
  const float z = -(sy * sx);
  return Quat(w * cz - z * sz, x * cz + y * sz, y * cz - x * sz, w * sz + z * cz);
}

namespace {

// An angle in degrees brought into [0, 360).
float WrappedDegrees(float degrees) {
  const float d = std::fmod(degrees, 360.0f);
  return d < 0 ? d + 360.0f : d;
}

// The turn about Y of the rotation matrix `m` of q = Ry * Rx * Rz, given -m[2][1] (the sine of
// the pitch, clamped).
float HeadingRadians(const glm::mat3& m, float sinPitch) {
  return std::abs(sinPitch) < 0.9999f ? std::atan2(m[2][0], m[2][2])
                                      : std::atan2(-m[0][2], m[0][0]);
}

}  // namespace

Vec3 ToEulerDegrees(Quat q) {
  // Inverse of EulerDegrees: q = Ry * Rx * Rz.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  const float x = std::asin(sx);
  const float y = HeadingRadians(m, sx);
  const float z = std::abs(sx) < 0.9999f ? std::atan2(m[0][1], m[1][1]) : 0.0f;
  const Vec3 d = glm::degrees(Vec3(x, y, z));
  return Vec3(WrappedDegrees(d.x), WrappedDegrees(d.y), WrappedDegrees(d.z));
}

float HeadingDegrees(Quat q) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  return WrappedDegrees(glm::degrees(HeadingRadians(m, std::clamp(-m[2][1], -1.0f, 1.0f))));
}

Quat AngleAxis(float degrees, Vec3 axis) {
  return glm::angleAxis(glm::radians(degrees), SafeNormalize(axis));
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  const Vec3 f = SafeNormalize(forward);
  if (f == Vec3(0))
    return QuatIdentity();
  Vec3 r = glm::cross(up, f);
  if (glm::dot(r, r) < 1e-12f) {
    // Forward parallel to up: any right vector perpendicular to forward serves.
    r = glm::cross(std::abs(f.x) < 0.9f ? kRight : kForward, f);
  }
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

float AngleDegrees(Vec3 a, Vec3 b) {
  const float denom = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
  if (denom < 1e-15f)
    return 0;
  return glm::degrees(std::acos(std::clamp(glm::dot(a, b) / denom, -1.0f, 1.0f)));
}

float AngleDegrees(Vec2 a, Vec2 b) {
  return AngleDegrees(Vec3(a, 0), Vec3(b, 0));
}

Vec3 SafeNormalize(Vec3 v) {
  const float len = glm::length(v);
  return len > 1e-5f ? v / len : Vec3(0);
}

Vec2 SafeNormalize(Vec2 v) {
  const float len = glm::length(v);
  return len > 1e-5f ? v / len : Vec2(0);
}

float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

Vec3 Lerp(Vec3 a, Vec3 b, float t) {
  return a + (b - a) * Clamp01(t);
}

float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}

Quat Nlerp(Quat a, Quat b, float t) {
  t = Clamp01(t);
  if (glm::dot(a, b) < 0)
    b = -b;
  const Quat q(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
               a.z + (b.z - a.z) * t);
  return glm::normalize(q);
}

}  // namespace engine
