/*
 * Describes the sprite renderer's fields on top of those of Renderer; each name is a separate
 * string, so renaming a member does not change it.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/content/TypeBuilder.h"

namespace engine {

void SpriteRenderer::Describe(TypeBuilder<SpriteRenderer>& t) {
  t.Base<Renderer>();
  t.Field("sprite", &SpriteRenderer::sprite);
  t.Field("color", &SpriteRenderer::color);
  t.Field("size", &SpriteRenderer::size);
  t.Field("facing", &SpriteRenderer::facing);
  t.Field("groundHeight", &SpriteRenderer::groundHeight);
  t.Field("sortByDistance", &SpriteRenderer::sortByDistance);
}

}  // namespace engine
