/*
 * Gathers the registration calls of the game's modules in one place; a new module's types are
 * reached by adding its call here.
 */
#include "game/GameTypes.h"

#include "game/ai/AITypes.h"
#include "game/character/CharacterTypes.h"
#include "game/events/EventTypes.h"
#include "game/hazards/HazardTypes.h"
#include "game/hud/HudTypes.h"
#include "game/match/MatchTypes.h"
#include "game/sound/SoundTypes.h"
#include "game/util/UtilTypes.h"

// Keeps no run-once guard, so a second call repeats each registration below.
void RegisterGameTypes() {
  Brenvik::Events::RegisterEventTypes();
  RegisterUtilTypes();
  RegisterCharacterTypes();
  RegisterAITypes();
  RegisterHazardTypes();
  RegisterMatchTypes();
  RegisterHudTypes();
  RegisterSoundTypes();
}
