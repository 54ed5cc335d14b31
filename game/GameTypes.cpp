#include "game/GameTypes.h"

#include "game/ai/AITypes.h"
#include "game/character/CharacterTypes.h"
#include "game/events/EventTypes.h"
#include "game/hazards/HazardTypes.h"
#include "game/match/MatchTypes.h"

void RegisterGameTypes() {
  Brenvik::Events::RegisterEventTypes();
  RegisterCharacterTypes();
  RegisterAITypes();
  RegisterHazardTypes();
  RegisterMatchTypes();
}
