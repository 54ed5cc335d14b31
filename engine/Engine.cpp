#include "engine/Engine.h"

#include "engine/render/RenderTypes.h"
#include "engine/ui/UITypes.h"

namespace engine {

void RegisterEngineTypes() {
  RegisterRenderTypes();
  RegisterUITypes();
}

}  // namespace engine
