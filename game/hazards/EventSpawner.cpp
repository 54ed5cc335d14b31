/*
 * Runs a level's event timeline from a settings record. InitializeSpawner takes the record and
 * collects the permitted points; once started, Update counts down the start delay, then the
 * schedule and the time to the next event. PrepareToNextEvent draws a point and shows signals, and
 * SpawnNextEvent later uses the same stored index, so the event appears where it was announced.
 * The list of spawned instances feeds back into Update, which can hold the countdown until they
 * are gone.
 */
#include "game/hazards/EventSpawner.h"

#include <string_view>

#include "engine/content/TypeBuilder.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "game/hazards/IEventSignalPoint.h"
#include "game/match/MatchStats.h"
#include "game/util/GameTags.h"

namespace {

// The tag of a point's template root, which names the point's event kind.
std::string_view KindOf(const SpawnPoint& point) {
  // The returned view borrows the tag of the prototype root, so it must not outlive that object.
  const engine::SceneObject* root = point.prefab.PrototypeRoot();
  return root ? std::string_view(root->tag) : std::string_view();
}

}  // namespace

void EventSpawner::Describe(engine::TypeBuilder<EventSpawner>& t) {
  t.Field("settings", &EventSpawner::settings);
  t.Method("ResetSpawner", &EventSpawner::ResetSpawner);
  t.Method("StartSpawner", &EventSpawner::StartSpawner);
  t.Method("StopSpawner", &EventSpawner::StopSpawner);
  t.Method("ClearSpawnObjects", &EventSpawner::ClearSpawnObjects);
  t.Method("ClearAllActiveEvents", &EventSpawner::ClearAllActiveEvents);
  t.Method("PrepareToNextEvent", &EventSpawner::PrepareToNextEvent);
  t.Method("SpawnNextEvent", &EventSpawner::SpawnNextEvent);
}

void EventSpawner::Awake() {
  currentEvents_.clear();
  if (!settingsIsNull())
    InitializeSpawner(settings);
}

bool EventSpawner::settingsIsNull() const {
  return !settings || !settings->signalPrefab;
}

float EventSpawner::DrawEventDelay() const {
  return engine::Random::Range(settings->eventDelayMin, settings->eventDelayMax);
}

void EventSpawner::InitializeSpawner(std::shared_ptr<engine::Record> offered) {
  std::shared_ptr<EventSpawnerSettings> own = ExactSettings<EventSpawnerSettings>(offered);
  if (!own)
    return;
  // The new record must be in place before ClearAllActiveEvents below, which draws the first
  // countdown from it.
  settings = std::move(own);
  spawnTotalTimeLeft_ = settings->spawnTotalTime;
  spawnStartDelayLeft_ = settings->spawnStartDelay;
  // A match that ended between a signal and its event must not leave the next match's first
  // event unannounced.
  _signalCurrentEvent = false;
  ClearAllActiveEvents(true);

  spawnPoints_.clear();
  for (SpawnPoint* point : Owner().GetComponentsInChildren<SpawnPoint>()) {
    if (point->Owner().tag == GameTags::Event)
      spawnPoints_.emplace_back(point);
  }
  const std::pair<bool, std::string_view> switches[] = {
      {settings->saw, GameTags::Obstacle_saw},
      {settings->cannons, GameTags::Obstacle_cannons},
      {settings->laser, GameTags::Obstacle_laser},
      {settings->spikes, GameTags::Obstacle_spikes}};
  for (const auto& [allowed, kind] : switches) {
    if (allowed)
      continue;
    // Only points whose kind matches a switched-off entry go; a kind outside this table cannot be
    // switched off here. References that are already empty stay in the list, so later users check
    // them.
    std::erase_if(spawnPoints_, [kind = kind](const engine::Ref<SpawnPoint>& point) {
      return point && KindOf(*point) == kind;
    });
  }
}

// Re-arms the start delay and the schedule length only; the countdown, the point list and the
// spawned events stay as they are.
void EventSpawner::ResetSpawner() {
  if (!settings)
    return;
  spawnTotalTimeLeft_ = settings->spawnTotalTime;
  spawnStartDelayLeft_ = settings->spawnStartDelay;
}

void EventSpawner::StartSpawner() {
  _isStarted = true;
}

void EventSpawner::StopSpawner() {
  _isStarted = false;
}

void EventSpawner::ClearSpawnObjects() {
  ClearAllActiveEvents(true);
}

void EventSpawner::ClearAllActiveEvents(bool resetTimeToNext) {
  for (const engine::Ref<engine::SceneObject>& instance : currentEvents_) {
    if (instance)
      GetScene().Destroy(*instance);
  }
  currentEvents_.clear();
  if (resetTimeToNext && settings)
    timeToNextEvent_ = DrawEventDelay();
}

// An empty list counts as ended, so the countdown is free to run before the first event.
bool EventSpawner::allEventsIsEnd() const {
  for (const engine::Ref<engine::SceneObject>& instance : currentEvents_) {
    if (instance)
      return false;
  }
  return true;
}

void EventSpawner::Update() {
  if (!_isStarted || settingsIsNull())
    return;
  const float dt = GetScene().time.deltaTime;
  // While the start delay runs, neither the schedule nor the countdown moves.
  if (spawnStartDelayLeft_ > 0) {
    spawnStartDelayLeft_ -= dt;
    return;
  }
  if (spawnTotalTimeLeft_ <= 0)
    return;
  // Taken off before the freeze check, so a long event uses up schedule time even while the
  // countdown stands still.
  spawnTotalTimeLeft_ -= dt;
  if (settings->freezeTimeOnCurrentEvent && !allEventsIsEnd())
    return;
  // The flag limits the signals to one showing per event. With a delay of 3 and a signal time of 3
  // they appear on the first frame of the countdown; with a delay of 5 they would appear after 2
  // seconds.
  if (timeToNextEvent_ <= settings->eventSignalTime && !_signalCurrentEvent) {
    _signalCurrentEvent = true;
    PrepareToNextEvent();
  }
  if (timeToNextEvent_ <= 0) {
    // Drops references to destroyed instances before the next one is added, so the list does not
    // grow with every event; living ones stay when freezing is off.
    std::erase_if(currentEvents_,
                  [](const engine::Ref<engine::SceneObject>& instance) { return !instance; });
    SpawnNextEvent();
    timeToNextEvent_ = DrawEventDelay();
  }
  timeToNextEvent_ -= dt;
}

void EventSpawner::PrepareToNextEvent() {
  if (spawnPoints_.empty())
    return;
  // The index is kept in a member because SpawnNextEvent needs the same point when the countdown
  // ends.
  nextSpawnPointIndex_ = engine::Random::Range(0, static_cast<int>(spawnPoints_.size()));
  const SpawnPoint* point = spawnPoints_[nextSpawnPointIndex_].Get();
  if (!point)
    return;
  const engine::SceneObject* root = point->prefab.PrototypeRoot();
  if (!root)
    return;
  // Each mark's offset is added to this origin: a point at (2, 0, 1) with a mark at (0, 1, 0)
  // gives a signal at (2, 1, 1).
  const engine::Vec3 origin = point->Owner().Position();
  // Template data: inactive charges mark their places too.
  for (const IEventSignalPoint* mark : root->GetComponentsInChildren<IEventSignalPoint>(true))
    ShowEventSignal(origin + mark->position());
}

void EventSpawner::ShowEventSignal(engine::Vec3 position) {
  if (!settings || !settings->signalPrefab)
    return;
  engine::SceneObject* signal = settings->signalPrefab.Instantiate(GetScene());
  if (!signal)
    return;
  signal->SetPosition(position);
  // The lifetime does not depend on the drawn delay: with a delay of 2 and a signal time of 3, the
  // signal outlasts the start of its event by about a second.
  GetScene().Destroy(*signal, settings->eventSignalTime);
  MatchStats::Count(&MatchStats::signals);
}

void EventSpawner::SpawnNextEvent() {
  if (spawnPoints_.empty())
    return;
  // The point list may have been rebuilt shorter since the index was drawn.
  if (nextSpawnPointIndex_ < 0 || nextSpawnPointIndex_ >= static_cast<int>(spawnPoints_.size()))
    return;
  const SpawnPoint* point = spawnPoints_[nextSpawnPointIndex_].Get();
  if (!point || !point->prefab)
    return;
  engine::SceneObject* instance = point->prefab.Instantiate(GetScene());
  // Parent first, then position: the instance ends up at the point's world position whatever the
  // spawner's own transform is.
  instance->SetParent(&Owner(), true);
  instance->SetPosition(point->Owner().Position());
  currentEvents_.emplace_back(instance);
  _signalCurrentEvent = false;
  MatchStats::Count(&MatchStats::events);
}
