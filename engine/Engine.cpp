/*
 * Calls the registration function of each engine module in turn, from physics to audio, and keeps
 * no state of its own.
 */
#include "engine/Engine.h"

#include "engine/anim/AnimTypes.h"
#include "engine/audio/AudioTypes.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UITypes.h"

namespace engine {

void RegisterEngineTypes() {
  RegisterPhysicsTypes();
  RegisterAnimTypes();
  RegisterRenderTypes();
  RegisterUITypes();
  RegisterAudioTypes();
}

}  // namespace engine
