#include "game/GameTypes.h"

#include "game/events/EventTypes.h"
#include "game/hud/HudTypes.h"
#include "game/util/UtilTypes.h"

void RegisterGameTypes() {
  Brenvik::Events::RegisterEventTypes();
  RegisterUtilTypes();
  RegisterHudTypes();
}
