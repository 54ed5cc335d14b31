/*
 * Enters the sound components in the type registry, each under a string name equal to its class
 * name.
 */
#include "game/sound/SoundTypes.h"

#include "engine/content/TypeBuilder.h"
#include "game/sound/CountdownSound.h"
#include "game/sound/MatchSounds.h"
#include "game/sound/SoundToggle.h"

void RegisterSoundTypes() {
  engine::TypeRegistry& r = engine::TypeRegistry::Instance();
  r.Register<MatchSounds>("MatchSounds");
  r.Register<CountdownSound>("CountdownSound");
  r.Register<SoundToggle>("SoundToggle");
}
