/*
 * Registers the material's fields with the type builder, pairing a name string with each member,
 * so renaming a member in code leaves its registered name unchanged.
 */
#include "engine/render/Material.h"

#include "engine/content/TypeBuilder.h"

namespace engine {

void Material::Describe(TypeBuilder<Material>& t) {
  t.Field("color", &Material::color);
  t.Field("mainTexture", &Material::mainTexture);
  t.Field("mainTextureScale", &Material::mainTextureScale);
  t.Field("emission", &Material::emission);
  t.Field("unlit", &Material::unlit);
  t.Field("transparent", &Material::transparent);
  t.Field("outlineWidth", &Material::outlineWidth);
  t.Field("outlineColor", &Material::outlineColor);
}

}  // namespace engine
