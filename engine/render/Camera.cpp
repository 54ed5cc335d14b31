/*
 * Turns the owning object's pose and the lens settings into a viewpoint, matrices and screen
 * points. ViewPosition feeds both ViewMatrix and WorldToScreenPoint, so a view offset shifts the
 * picture and the projected points alike. Enabling and disabling maintain the set that Main takes
 * its camera from.
 */
#include "engine/render/Camera.h"

#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "engine/content/TypeBuilder.h"
#include "engine/core/EnabledSet.h"
#include "engine/core/Scene.h"

namespace engine {

Vec3 Camera::ViewPosition() const {
  const SceneObject& o = Owner();
  return viewOffset == Vec3(0) ? o.Position() : o.Position() + o.Rotation() * viewOffset;
}

Vec3 Camera::WorldToScreenPoint(Vec3 world, Vec2 screenSize) const {
  const SceneObject& o = Owner();
  const Vec3 local = glm::inverse(o.Rotation()) * (world - ViewPosition());
  const float depth = local.z;
  const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
  const float aspect = screenSize.x / screenSize.y;
  // Keeps the divisions finite at the camera plane; the returned z is still the real depth. Behind
  // the camera the negative depth mirrors x and y.
  const float safeDepth = std::abs(depth) < 1e-6f ? 1e-6f : depth;
  const float ndcX = local.x / (safeDepth * tanHalf * aspect);
  // With a 90 degree field of view, a point 5 up and 10 ahead gives 0.5, which is pixel 810 of
  // 1080.
  const float ndcY = local.y / (safeDepth * tanHalf);
  return Vec3((ndcX + 1) * 0.5f * screenSize.x, (ndcY + 1) * 0.5f * screenSize.y, depth);
}

Mat4 Camera::ViewMatrix() const {
  const SceneObject& o = Owner();
  const Mat4 cameraToWorld = glm::translate(Mat4(1), ViewPosition()) * glm::mat4_cast(o.Rotation());
  return glm::inverse(cameraToWorld);
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
  // Camera space looks along +z, so the projection is the left-handed one.
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClipPlane, farClipPlane);
}

Mat4 Camera::ProjectionMatrix(Vec2 viewport, Vec2 screenOffset, Vec2 screenSize) const {
  // The negated test also sends NaN sizes to the fallback.
  if (!(viewport.x > 0 && viewport.y > 0 && screenSize.x > 0 && screenSize.y > 0))
    return ProjectionMatrix(viewport.y > 0 ? viewport.x / viewport.y : 1);
  // The screen's own projection, then its -1..1 square moved onto the screen's place in the
  // viewport (in clip space, so the translation scales with w).
  Mat4 place(1);
  // A screen 800 wide at offset 100 in a viewport 1000 wide gets scale 0.8 and shift 0; at offset
  // 0 the shift is -0.2, so its left edge lands on -1.
  place[0][0] = screenSize.x / viewport.x;
  place[1][1] = screenSize.y / viewport.y;
  place[3][0] = (2 * screenOffset.x + screenSize.x) / viewport.x - 1;
  place[3][1] = (2 * screenOffset.y + screenSize.y) / viewport.y - 1;
  return place * ProjectionMatrix(screenSize.x / screenSize.y);
}

Camera* Camera::Main(const Scene& scene) {
  return EnabledSet<Camera>::First(scene);
}

void Camera::OnEnable() {
  EnabledSet<Camera>::Join(*this);
}

void Camera::OnDisable() {
  EnabledSet<Camera>::Leave(*this);
}

void Camera::Describe(TypeBuilder<Camera>& t) {
  t.Field("fieldOfView", &Camera::fieldOfView);
  t.Field("nearClipPlane", &Camera::nearClipPlane);
  t.Field("farClipPlane", &Camera::farClipPlane);
  t.Field("backgroundColor", &Camera::backgroundColor);
}

}  // namespace engine
