#include "engine/render/DirectionalLight.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"

namespace engine {

Vec3 DirectionalLight::Direction() const {
  return Owner().Forward();
}

DirectionalLight* DirectionalLight::Main(const Scene& scene) {
  return scene.FindFirstWhere<DirectionalLight>(
      [](const DirectionalLight& light) { return light.Enabled(); });
}

void DirectionalLight::Describe(TypeBuilder<DirectionalLight>& t) {
  t.Field("color", &DirectionalLight::color);
  t.Field("intensity", &DirectionalLight::intensity);
  t.Field("shadowStrength", &DirectionalLight::shadowStrength);
  t.Field("ambientColor", &DirectionalLight::ambientColor);
}

}  // namespace engine
