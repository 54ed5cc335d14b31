/*
 * Describes the mesh renderer's shape field on top of those of Renderer.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/content/TypeBuilder.h"

namespace engine {

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) {
  t.Base<Renderer>();
  t.Field("mesh", &MeshRenderer::mesh);
}

}  // namespace engine
