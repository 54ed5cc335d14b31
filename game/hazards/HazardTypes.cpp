#include "game/hazards/HazardTypes.h"

#include "engine/content/TypeBuilder.h"
#include "game/hazards/SpawnPoint.h"

void RegisterHazardTypes() {
  engine::TypeRegistry::Instance().Register<SpawnPoint>("SpawnPoint");
}
