/*
 * Runs a timed schedule that places groups of cannons on the level's matching spawn points.
 * InitializeSpawner adopts a settings record, resets the timers and collects the points;
 * StartSpawner then lets Update count down. Each group starts one delayed routine per cannon, and
 * each routine picks its point only when its delay ends. A point's reference to its cannon is the
 * sole sign that it is taken, so it frees itself once that cannon is gone.
 */
#include "game/hazards/CannonSpawner.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "game/match/MatchStats.h"

void CannonSpawner::Describe(engine::TypeBuilder<CannonSpawner>& t) {
  t.Field("place", &CannonSpawner::place).Required();
  t.Field("settings", &CannonSpawner::settings);
  t.Method("ResetSpawner", &CannonSpawner::ResetSpawner);
  t.Method("StartSpawner", &CannonSpawner::StartSpawner);
  t.Method("StopSpawner", &CannonSpawner::StopSpawner);
  t.Method("ClearSpawnObjects", &CannonSpawner::ClearSpawnObjects);
  t.Method("UpCannonsCount", &CannonSpawner::UpCannonsCount);
  t.Method("SpawnCannons", &CannonSpawner::SpawnCannons);
  t.Method("SpawnCannon", &CannonSpawner::SpawnCannon);
}

void CannonSpawner::Awake() {
  // A freshly spawned level has its point data before any match (the cannons line reads it).
  if (!settingsIsNull())
    InitializeSpawner(settings);
}

bool CannonSpawner::settingsIsNull() const {
  return !settings || !settings->prefab;
}

void CannonSpawner::InitializeSpawner(std::shared_ptr<engine::Record> offered) {
  std::shared_ptr<CannonSpawnerSettings> own = ExactSettings<CannonSpawnerSettings>(offered);
  // A record that yields no cannon settings leaves the current settings, timers and points as they
  // were.
  if (!own)
    return;
  settings = std::move(own);
  // Must follow the assignment above, since the timers are filled from the new record.
  ResetSpawner();
  // These records are the only way ClearSpawnObjects reaches placed cannons, so call it before
  // initialising again if they should go.
  spawnPointsData_.clear();
  if (!place || !settings->prefab)
    return;
  for (SpawnPoint* point : place->GetComponentsInChildren<SpawnPoint>()) {
    // Points meant for another template are ignored, which lets several kinds share one parent
    // object.
    if (!(point->prefab == settings->prefab))
      continue;
    SpawnPointData data;
    data.position = point->Owner().Position() + engine::Vec3(0, settings->spawnHeight, 0);
    data.obj = point;
    spawnPointsData_.push_back(data);
  }
}

void CannonSpawner::ResetSpawner() {
  if (!settings)
    return;
  spawnTotalTimeLeft_ = settings->spawnTotalTime;
  cannonsToSpawnCount_ = settings->startCannons;
  upTimeLeft_ = settings->upCannonsCountTime;
  spawnGroupTimeLeft_ =
      engine::Random::Range(settings->spawnGroupDelayMin, settings->spawnGroupDelayMax);
}

void CannonSpawner::StartSpawner() {
  _isStarted = true;
}

void CannonSpawner::StopSpawner() {
  // Only the flag changes: the timers keep their values, so StartSpawner resumes the schedule
  // unless ResetSpawner runs in between.
  _isStarted = false;
}

void CannonSpawner::ClearSpawnObjects() {
  for (const SpawnPointData& data : spawnPointsData_) {
    if (data.spawnedObj)
      GetScene().Destroy(data.spawnedObj->Owner());
  }
}

void CannonSpawner::Update() {
  if (!_isStarted || settingsIsNull())
    return;
  // Once the total time is used up no further groups start until a reset refills it.
  if (spawnTotalTimeLeft_ <= 0)
    return;
  const float dt = GetScene().time.deltaTime;
  spawnTotalTimeLeft_ -= dt;
  // Tested before the group timer, so when both run out in the same frame the new group already
  // has the raised size.
  if (upTimeLeft_ <= 0) {
    UpCannonsCount();
    upTimeLeft_ = settings->upCannonsCountTime;
  }
  if (spawnGroupTimeLeft_ <= 0) {
    SpawnCannons();
    spawnGroupTimeLeft_ =
        engine::Random::Range(settings->spawnGroupDelayMin, settings->spawnGroupDelayMax);
  }
  // Timers are reduced after the tests, so one that reaches zero here takes effect on the next
  // update.
  upTimeLeft_ -= dt;
  spawnGroupTimeLeft_ -= dt;
}

void CannonSpawner::UpCannonsCount() {
  if (!settings)
    return;
  const int raised = cannonsToSpawnCount_ + 1;
  // With startCannons 2 and maxCannons 4, a count of 3 becomes 4, and a count of 4 gives 5, which
  // is cut back to 4.
  if (raised < settings->startCannons) {
    cannonsToSpawnCount_ = settings->startCannons;
  } else if (raised > settings->maxCannons) {
    cannonsToSpawnCount_ = settings->maxCannons;
  } else {
    cannonsToSpawnCount_ = raised;
  }
}

void CannonSpawner::SpawnCannons() {
  if (!settings)
    return;
  for (int i = 0; i < cannonsToSpawnCount_; ++i)
    StartRoutine(PlaceAfter(engine::Random::Range(0.0f, settings->spawnDelayMax)));
}

engine::Routine CannonSpawner::PlaceAfter(float delay) {
  co_await engine::WaitSeconds{delay};
  // Choosing the point now rather than when the group starts lets cannons placed earlier in the
  // group count as occupying theirs.
  SpawnCannon();
}

CannonSpawner::SpawnPointData* CannonSpawner::GetRandomFreeSpawnPoint() {
  std::vector<SpawnPointData*> free;
  for (SpawnPointData& data : spawnPointsData_) {
    if (!data.spawnedObj)
      free.push_back(&data);
  }
  if (free.empty())
    return nullptr;
  return free[engine::Random::Range(0, static_cast<int>(free.size()))];
}

void CannonSpawner::SpawnCannon() {
  SpawnPointData* point = GetRandomFreeSpawnPoint();
  if (!point) {
    engine::Log::Info("Не найдена свободная позиция для установки пушки");
    return;
  }
  if (!settings || !settings->prefab)
    return;
  Cannon* cannon = settings->prefab.Instantiate(GetScene());
  if (!cannon)
    return;
  engine::SceneObject& object = cannon->Owner();
  object.SetParent(&Owner(), true);
  object.SetPosition(point->position);
  if (settings->lookAtCentr) {
    if (place) {
      const engine::Vec3 centre = place->Position();
      // The target takes the cannon's own height, so the cannon turns only about the vertical axis
      // and does not tilt toward a higher or lower centre.
      const engine::Vec3 target(centre.x, object.Position().y, centre.z);
      object.SetRotation(engine::LookRotation(target - object.Position(), engine::kUp));
    }
  } else {
    object.SetLocalRotation(engine::QuatIdentity());
  }
  // Marks the point as taken; without this the next draw could put a second cannon on it.
  point->spawnedObj = cannon;
  MatchStats::Count(&MatchStats::cannons);
}
