/*
 * Describes the two spawner settings records field by field and registers the hazard types under
 * their names. RegisterHazardTypes is the single entry point; the components describe themselves
 * in their own source files, while the records have no source file of their own and are described
 * here.
 */
#include "game/hazards/HazardTypes.h"

#include "engine/content/TypeBuilder.h"
#include "game/hazards/Cannon.h"
#include "game/hazards/CannonSpawner.h"
#include "game/hazards/CannonSpawnerSettings.h"
#include "game/hazards/EventSpawner.h"
#include "game/hazards/EventSpawnerSettings.h"
#include "game/hazards/SpawnPoint.h"
#include "game/hazards/WeaponCharge.h"

// Each string repeats the member's name, so renaming a member means deciding whether its described
// name changes too. Durations are marked with Seconds and the two group sizes with Count; the
// height carries no mark.
void CannonSpawnerSettings::Describe(engine::TypeBuilder<CannonSpawnerSettings>& t) {
  t.Field("prefab", &CannonSpawnerSettings::prefab);
  t.Field("spawnPointTag", &CannonSpawnerSettings::spawnPointTag);
  t.Field("spawnHeight", &CannonSpawnerSettings::spawnHeight);
  t.Field("lookAtCentr", &CannonSpawnerSettings::lookAtCentr);
  t.Field("startCannons", &CannonSpawnerSettings::startCannons).Count();
  t.Field("maxCannons", &CannonSpawnerSettings::maxCannons).Count();
  t.Field("upCannonsCountTime", &CannonSpawnerSettings::upCannonsCountTime).Seconds();
  t.Field("spawnDelayMax", &CannonSpawnerSettings::spawnDelayMax).Seconds();
  t.Field("spawnGroupDelayMin", &CannonSpawnerSettings::spawnGroupDelayMin).Seconds();
  t.Field("spawnGroupDelayMax", &CannonSpawnerSettings::spawnGroupDelayMax).Seconds();
  t.Field("spawnStartDelay", &CannonSpawnerSettings::spawnStartDelay).Seconds();
  t.Field("spawnTotalTime", &CannonSpawnerSettings::spawnTotalTime).Seconds();
}

// With the defaults, the start delay of 7 and the schedule of 53 add up to 60 seconds from the
// spawner's start to the end of its events.
void EventSpawnerSettings::Describe(engine::TypeBuilder<EventSpawnerSettings>& t) {
  t.Field("eventDelayMin", &EventSpawnerSettings::eventDelayMin).Seconds();
  t.Field("eventDelayMax", &EventSpawnerSettings::eventDelayMax).Seconds();
  t.Field("eventSignalTime", &EventSpawnerSettings::eventSignalTime).Seconds();
  t.Field("spawnStartDelay", &EventSpawnerSettings::spawnStartDelay).Seconds();
  t.Field("spawnTotalTime", &EventSpawnerSettings::spawnTotalTime).Seconds();
  t.Field("signalPrefab", &EventSpawnerSettings::signalPrefab);
  t.Field("freezeTimeOnCurrentEvent", &EventSpawnerSettings::freezeTimeOnCurrentEvent);
  t.Field("saw", &EventSpawnerSettings::saw);
  t.Field("laser", &EventSpawnerSettings::laser);
  t.Field("cannons", &EventSpawnerSettings::cannons);
  t.Field("spikes", &EventSpawnerSettings::spikes);
}

void RegisterHazardTypes() {
  engine::TypeRegistry& r = engine::TypeRegistry::Instance();
  // The numbers must match the values of the RemoveType enum, Disable 0 and Destroy 1. It is
  // registered ahead of WeaponCharge, which has a field of this type, just as each settings record
  // comes ahead of its spawner.
  r.RegisterEnum<RemoveType>("RemoveType", {{"Disable", 0}, {"Destroy", 1}});
  r.Register<SpawnPoint>("SpawnPoint");
  r.Register<WeaponCharge>("WeaponCharge");
  r.Register<Cannon>("Cannon");
  r.Register<CannonSpawnerSettings>("CannonSpawnerSettings");
  r.Register<CannonSpawner>("CannonSpawner");
  r.Register<EventSpawnerSettings>("EventSpawnerSettings");
  r.Register<EventSpawner>("EventSpawner");
}
