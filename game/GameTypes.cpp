#include "game/GameTypes.h"

#include "game/events/EventTypes.h"

void RegisterGameTypes() {
  Brenvik::Events::RegisterEventTypes();
}
