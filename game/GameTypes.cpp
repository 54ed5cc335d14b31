#include "game/GameTypes.h"

#include "game/events/EventTypes.h"
#include "game/hud/HudTypes.h"

void RegisterGameTypes() {
  Brenvik::Events::RegisterEventTypes();
  RegisterHudTypes();
}
