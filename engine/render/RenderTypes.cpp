#include "engine/render/RenderTypes.h"

#include "engine/content/TypeBuilder.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace engine {

void RegisterRenderTypes() {
  TypeRegistry& r = TypeRegistry::Instance();
  r.Register<Renderer>("Renderer");
  r.Register<Camera>("Camera");
}

}  // namespace engine
