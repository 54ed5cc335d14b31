#include "engine/render/Camera.h"

#include <cmath>

#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"

namespace engine {

Vec3 Camera::WorldToScreenPoint(Vec3 world, Vec2 screenSize) const {
  const SceneObject& o = Owner();
  const Vec3 local = glm::inverse(o.Rotation()) * (world - o.Position());
  const float depth = local.z;
  const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
  const float aspect = screenSize.x / screenSize.y;
  const float safeDepth = std::abs(depth) < 1e-6f ? 1e-6f : depth;
  const float ndcX = local.x / (safeDepth * tanHalf * aspect);
  const float ndcY = local.y / (safeDepth * tanHalf);
  return Vec3((ndcX + 1) * 0.5f * screenSize.x, (ndcY + 1) * 0.5f * screenSize.y, depth);
}

Camera* Camera::Main(const Scene& scene) {
  for (Camera* c : scene.FindAll<Camera>()) {
    if (c->Enabled())
      return c;
  }
  return nullptr;
}

void Camera::Describe(TypeBuilder<Camera>& t) {
  t.Field("fieldOfView", &Camera::fieldOfView);
  t.Field("nearClipPlane", &Camera::nearClipPlane);
  t.Field("farClipPlane", &Camera::farClipPlane);
  t.Field("backgroundColor", &Camera::backgroundColor);
}

}  // namespace engine
