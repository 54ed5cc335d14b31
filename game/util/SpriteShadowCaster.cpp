/*
 * Copies two flags onto the renderer of the same object at start, after an inspector edit, and on
 * each UpdateRenderer call. Changing a flag from code has no effect until one of these runs.
 */
#include "game/util/SpriteShadowCaster.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Renderer.h"

void SpriteShadowCaster::Describe(engine::TypeBuilder<SpriteShadowCaster>& t) {
  t.Field("castShadow", &SpriteShadowCaster::castShadow);
  t.Field("receiveShadow", &SpriteShadowCaster::receiveShadow);
  t.Method("UpdateRenderer", &SpriteShadowCaster::UpdateRenderer);
}

void SpriteShadowCaster::UpdateRenderer() {
  engine::Renderer* renderer = Owner().GetComponent<engine::Renderer>();
  if (!renderer)
    return;
  renderer->castShadows = castShadow;
  renderer->receiveShadows = receiveShadow;
}

void SpriteShadowCaster::OnValidate() {
  UpdateRenderer();
}

void SpriteShadowCaster::Start() {
  UpdateRenderer();
}
