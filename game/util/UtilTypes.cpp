/*
 * Enters five component classes in the shared type registry, each under a string equal to its
 * class name. Renaming a class in C++ leaves its registered name unchanged.
 */
#include "game/util/UtilTypes.h"

#include "engine/content/TypeBuilder.h"
#include "game/util/AutoDestroy.h"
#include "game/util/AutoEnable.h"
#include "game/util/EventsBaseCaller.h"
#include "game/util/RotateAround.h"
#include "game/util/SpriteShadowCaster.h"

void RegisterUtilTypes() {
  engine::TypeRegistry& r = engine::TypeRegistry::Instance();
  r.Register<EventsBaseCaller>("EventsBaseCaller");
  r.Register<AutoDestroy>("AutoDestroy");
  r.Register<AutoEnable>("AutoEnable");
  r.Register<RotateAround>("RotateAround");
  r.Register<SpriteShadowCaster>("SpriteShadowCaster");
}
