/*
 * Derives the light's direction from its object's orientation and keeps enabled lights in a set,
 * joined on enable and left on disable, from which Main takes the first.
 */
#include "engine/render/DirectionalLight.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/EnabledSet.h"
#include "engine/core/Scene.h"

namespace engine {

Vec3 DirectionalLight::Direction() const {
  // Read from the owner on each call, so turning the object turns the light.
  return Owner().Forward();
}

DirectionalLight* DirectionalLight::Main(const Scene& scene) {
  return EnabledSet<DirectionalLight>::First(scene);
}

void DirectionalLight::OnEnable() {
  EnabledSet<DirectionalLight>::Join(*this);
}

void DirectionalLight::OnDisable() {
  EnabledSet<DirectionalLight>::Leave(*this);
}

void DirectionalLight::Describe(TypeBuilder<DirectionalLight>& t) {
  t.Field("color", &DirectionalLight::color);
  t.Field("intensity", &DirectionalLight::intensity);
  t.Field("shadowStrength", &DirectionalLight::shadowStrength);
  t.Field("ambientColor", &DirectionalLight::ambientColor);
}

}  // namespace engine
