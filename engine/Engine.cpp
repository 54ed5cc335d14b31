#include "engine/Engine.h"

#include "engine/anim/AnimTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UITypes.h"

namespace engine {

void RegisterEngineTypes() {
  RegisterAnimTypes();
  RegisterRenderTypes();
  RegisterUITypes();
}

}  // namespace engine
