#include "engine/Engine.h"

#include "engine/render/RenderTypes.h"

namespace engine {

void RegisterEngineTypes() { RegisterRenderTypes(); }

}  // namespace engine
