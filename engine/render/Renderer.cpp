#include "engine/render/Renderer.h"

#include "engine/content/TypeBuilder.h"

namespace engine {

void Renderer::Describe(TypeBuilder<Renderer>& t) {
  t.Field("castShadows", &Renderer::castShadows);
  t.Field("receiveShadows", &Renderer::receiveShadows);
}

}  // namespace engine
