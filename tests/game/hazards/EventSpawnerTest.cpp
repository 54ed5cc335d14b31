/*
 * Checks the EventSpawner's timeline: a start delay, signals at offsets taken from an event's
 * charges, the event itself 3 s later, and a countdown that stands still while an event exists.
 * The constructor writes the event templates into the content, and AddPoint puts points under the
 * level, which has to happen before InitializeSpawner collects them. StartSpawner then sets the
 * timers going and the tests step the scene. Signals are found among the scene's roots, and events
 * through the spawner's currentEvents.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "game/hazards/CannonSpawnerSettings.h"
#include "game/hazards/EventSpawner.h"
#include "game/hazards/SpawnPoint.h"
#include "tests/fixtures/SceneFixture.h"
#include "tests/fixtures/builders/HazardBuilders.h"

namespace {

using engine::Vec3;

constexpr const char* kSaw = "templates/test/events/saw.json";
constexpr const char* kLaser = "templates/test/events/laser.json";
constexpr const char* kCannons = "templates/test/events/cannons.json";
constexpr const char* kSpikes = "templates/test/events/spikes.json";
// The odd one out: its template has no kind tag and no charge, so none of the switches removes it
// and it brings no signals.
constexpr const char* kPlain = "templates/test/events/plain.json";

class DerivedEventSettings : public EventSpawnerSettings {};

// A level root with an event spawner; event templates of every kind whose charges stand still
// and never go, so an event lasts until the test ends it.
class EventSpawnerTest : public arena::testing::SceneFixture {
 protected:
  EventSpawnerTest() {
    dt = 1.0f / 64;  // exact in binary, so the timers reach 0 on known frames
    arena::builders::AddHazardTemplates(*content);
    const char* still = R"({ "type": "WeaponCharge", "moving": false, "autoDestroy": false })";
    // Holds three charges that matter to the signals: one directly below the root, one inactive
    // and one nested under Group. The root's 30 degree turn helps to show that the offsets ignore
    // rotation.
    AddContent(kSaw, std::string(R"({
      "name": "Saw", "tag": "Obstacle_saw", "rotation": [0, 30, 0],
      "children": [
        { "name": "A", "position": [1, 0, 2], "components": [)") +
                         still + R"(] },
        { "name": "Off", "position": [-1, 0, 0], "active": false, "components": [)" +
                         still + R"(] },
        { "name": "Group", "position": [5, 0, 0], "children": [
          { "name": "Deep", "position": [0, 0, 1], "components": [)" +
                         still + R"(] }] }
      ]})");
    // These three carry one charge on the root itself, so each event gives one signal, standing on
    // its point.
    for (const auto& [path, tag] :
         {std::pair{kLaser, "Obstacle_laser"}, std::pair{kCannons, "Obstacle_cannons"},
          std::pair{kSpikes, "Obstacle_spikes"}}) {
      AddContent(path, std::string(R"({ "name": "Event", "tag": ")") + tag +
                           R"(", "components": [)" + still + "] }");
    }
    AddContent(kPlain, R"({ "name": "Plain" })");
    level = &scene->CreateObject("Level");
    spawner = level->AddComponent<EventSpawner>();
  }

  // Sets the signal template, without which the spawner's schedule does not run; the other fields
  // keep their defaults.
  std::shared_ptr<EventSpawnerSettings> Record() const {
    auto record = std::make_shared<EventSpawnerSettings>();
    record->signalPrefab = engine::TemplateRef<engine::SceneObject>(
        assets->LoadTemplate(arena::builders::kSignalTemplate));
    return record;
  }

  // A point is collected only if its object has the tag "Event", so the default matters.
  SpawnPoint& AddPoint(const std::string& name, const char* prefab, Vec3 position = Vec3(0),
                       const char* tag = "Event") {
    engine::SceneObject& o = scene->CreateObject(name, level);
    o.tag = tag;
    o.SetPosition(position);
    auto* point = o.AddComponent<SpawnPoint>();
    point->prefab = engine::TemplateRef<engine::SceneObject>(Assets().LoadTemplate(prefab));
    return *point;
  }

  std::vector<Vec3> Signals() const {
    std::vector<Vec3> out;
    // Signals have no parent. Those already being destroyed are skipped, so an old signal on its
    // way out is not counted with new ones. The order is that of the roots, which the offset test
    // relies on.
    for (engine::SceneObject* root : scene->Roots()) {
      if (root->name == "Signal" && !root->IsDestroying())
        out.push_back(root->Position());
    }
    return out;
  }

  std::vector<engine::SceneObject*> LiveEvents() const {
    std::vector<engine::SceneObject*> out;
    // The list may still hold a destroyed event until the spawner drops it, so the reference and
    // the object's state are both checked.
    for (const engine::Ref<engine::SceneObject>& e : spawner->currentEvents()) {
      if (e && !e->IsDestroying())
        out.push_back(e.Get());
    }
    return out;
  }

  std::vector<std::string> PointNames() const {
    std::vector<std::string> names;
    for (const engine::Ref<SpawnPoint>& p : spawner->spawnPoints())
      names.push_back(p->Owner().name);
    return names;
  }

  // Steps until the signal count changes (or `limit` seconds pass); returns the frame time.
  double StepUntilSignalsChange(double limit = 100) {
    // A fall in the count ends the wait as well as a rise, and running into the limit returns
    // normally, so callers check the count themselves.
    const size_t before = Signals().size();
    const double end = scene->time.time + limit;
    while (Signals().size() == before && scene->time.time < end)
      Step();
    return scene->time.time;
  }

  engine::SceneObject* level = nullptr;
  EventSpawner* spawner = nullptr;
};

TEST_F(EventSpawnerTest, DefaultTimelineAnnouncesEachEventThreeSecondsAheadAndWaitsForItsEnd) {
  AddPoint("Point", kSaw, Vec3(2, 0, 3));
  spawner->InitializeSpawner(Record());
  spawner->StartSpawner();

  // The countdown drawn at initialisation is within the signal time at once.
  EXPECT_EQ(StepUntilSignalsChange(), 7 + dt);
  EXPECT_EQ(Signals().size(), 3u);
  EXPECT_TRUE(spawner->currentEvents().empty());
  // Ends one frame short of the event: 7 + dt plus 3 - dt is 10 s, and the single step after it
  // reaches 10 + dt.
  StepSeconds(3 - dt);
  EXPECT_TRUE(spawner->currentEvents().empty());
  Step();
  EXPECT_EQ(scene->time.time, 10 + dt);
  ASSERT_EQ(LiveEvents().size(), 1u);
  engine::SceneObject& event = *LiveEvents().front();
  EXPECT_EQ(event.Parent(), level);
  EXPECT_EQ(event.Position(), Vec3(2, 0, 3));
  EXPECT_TRUE(Signals().empty());  // each signal lives for the signal time

  // While the event exists the countdown stands still; the schedule's time runs on.
  const float countdown = spawner->timeToNextEvent();
  StepSeconds(10);
  EXPECT_EQ(spawner->timeToNextEvent(), countdown);
  EXPECT_TRUE(Signals().empty());
  // The total of 53 s starts to run after the 7 s start delay. Here the time is 20 + dt, so 13 +
  // dt have been used.
  EXPECT_FLOAT_EQ(spawner->spawnTotalTimeLeft(), 53 - static_cast<float>(scene->time.time - 7));

  // On the first frame after the event is gone the next signals appear; the countdown left
  // when it froze runs out 3 s after the frame of its end.
  scene->Destroy(event);
  Step();
  const double gone = scene->time.time;
  Step();
  EXPECT_EQ(Signals().size(), 3u);
  // One frame went to the signals, so after 3 - 2 dt the event is one step away: dt + (3 - 2 dt) +
  // dt = 3 s after `gone`.
  StepSeconds(3 - 2 * dt);
  EXPECT_TRUE(LiveEvents().empty());
  Step();
  EXPECT_EQ(LiveEvents().size(), 1u);
  EXPECT_EQ(scene->time.time, gone + 3);
  EXPECT_EQ(spawner->currentEvents().size(), 1u);  // the destroyed one was dropped
}

TEST_F(EventSpawnerTest, AnEventThatNeverEndsStopsEveryLaterEventOfTheMatch) {
  AddPoint("Point", kLaser);
  spawner->InitializeSpawner(Record());
  spawner->StartSpawner();
  // 61 s is past the start delay and the whole total, 7 + 53 = 60 s, so the schedule ran out while
  // it waited for the one event.
  StepSeconds(61);
  EXPECT_EQ(spawner->currentEvents().size(), 1u);
  EXPECT_LE(spawner->spawnTotalTimeLeft(), 0);
}

TEST_F(EventSpawnerTest, WithoutTheFreezeEventsOverlapEveryThreeSeconds) {
  AddPoint("Point", kLaser);
  auto record = Record();
  record->freezeTimeOnCurrentEvent = false;
  spawner->InitializeSpawner(record);
  spawner->StartSpawner();
  std::vector<double> events;
  std::vector<double> signals;
  size_t lastEvents = 0;
  size_t lastSignals = 0;
  while (scene->time.time < 20) {
    Step();
    if (spawner->currentEvents().size() > lastEvents)
      events.push_back(scene->time.time);
    // Works because the old signal goes in the event's frame and the new one comes a frame later:
    // the count falls to 0 and then rises.
    if (Signals().size() > lastSignals)
      signals.push_back(scene->time.time);
    lastEvents = spawner->currentEvents().size();
    lastSignals = Signals().size();
  }
  EXPECT_EQ(events, (std::vector<double>{10 + dt, 13 + dt, 16 + dt, 19 + dt}));
  // The next signal comes on the frame after each event (the old one goes in that frame).
  ASSERT_GE(signals.size(), 2u);
  EXPECT_EQ(signals[0], 7 + dt);
  EXPECT_EQ(signals[1], 10 + 2 * dt);
}

struct KindCase {
  const char* name;
  bool saw, laser, cannons, spikes;
  std::vector<std::string> points;
};

class EventKinds : public EventSpawnerTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(EventKinds, ASwitchedOffKindLosesItsPoints) {
  AddPoint("Saw", kSaw);
  AddPoint("Laser", kLaser);
  AddPoint("Cannons", kCannons);
  AddPoint("Spikes", kSpikes);
  AddPoint("Plain", kPlain);
  // This point and the next are in none of the expected lists: one lacks the event tag, the other
  // is inactive.
  AddPoint("NotAnEventPoint", kSaw, Vec3(0), "Untagged");
  AddPoint("Inactive", kLaser).Owner().SetActive(false);
  auto record = Record();
  record->saw = GetParam().saw;
  record->laser = GetParam().laser;
  record->cannons = GetParam().cannons;
  record->spikes = GetParam().spikes;
  spawner->InitializeSpawner(record);
  EXPECT_EQ(PointNames(), GetParam().points);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventKinds,
    ::testing::Values(
        KindCase{"AllOn", true, true, true, true, {"Saw", "Laser", "Cannons", "Spikes", "Plain"}},
        KindCase{"NoSaw", false, true, true, true, {"Laser", "Cannons", "Spikes", "Plain"}},
        KindCase{"NoLaser", true, false, true, true, {"Saw", "Cannons", "Spikes", "Plain"}},
        KindCase{"NoCannons", true, true, false, true, {"Saw", "Laser", "Spikes", "Plain"}},
        KindCase{"NoSpikes", true, true, true, false, {"Saw", "Laser", "Cannons", "Plain"}},
        KindCase{"AllOff", false, false, false, false, {"Plain"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventSpawnerTest, WithEveryKindOffAndNoOtherPointNothingEverSpawns) {
  AddPoint("Saw", kSaw);
  auto record = Record();
  record->saw = false;
  spawner->InitializeSpawner(record);
  spawner->StartSpawner();
  StepSeconds(20);
  EXPECT_TRUE(spawner->currentEvents().empty());
  EXPECT_TRUE(Signals().empty());
}

TEST_F(EventSpawnerTest, SignalsStandAtThePointPlusEachChargesUnrotatedOffset) {
  // The level, the point and the template's root each have a turn of their own; the expected
  // signals use none of them.
  level->SetRotation(engine::EulerDegrees(Vec3(0, -45, 0)));
  engine::SceneObject& point = AddPoint("Point", kSaw, Vec3(10, 0, 10)).Owner();
  point.SetRotation(engine::EulerDegrees(Vec3(0, 90, 0)));
  spawner->InitializeSpawner(Record());
  spawner->StartSpawner();
  StepUntilSignalsChange();
  // In hierarchy order; the inactive charge counts, the nested one offsets from its parent.
  const std::vector<Vec3> expected = {Vec3(11, 0, 12), Vec3(9, 0, 10), Vec3(10, 0, 11)};
  const std::vector<Vec3> signals = Signals();
  ASSERT_EQ(signals.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(glm::length(signals[i] - expected[i]), 0, 1e-5f) << i;
  StepSeconds(3);
  ASSERT_EQ(LiveEvents().size(), 1u);
  // The instance stands on the point with its template's own rotation.
  EXPECT_NEAR(glm::length(LiveEvents().front()->Position() - point.Position()), 0, 1e-5f);
  const engine::Quat turn = engine::EulerDegrees(Vec3(0, 30, 0));
  // A quaternion and its negative are the same rotation, so the sign of the product is dropped.
  EXPECT_NEAR(std::abs(glm::dot(LiveEvents().front()->Rotation(), turn)), 1, 1e-5f);
}

TEST_F(EventSpawnerTest, AnEventWithoutChargesSpawnsWithoutSignals) {
  AddPoint("Point", kPlain);
  spawner->InitializeSpawner(Record());
  spawner->StartSpawner();
  // The event comes at its usual time even though nothing announced it.
  StepSeconds(10 + dt);
  EXPECT_EQ(LiveEvents().size(), 1u);
  EXPECT_TRUE(Signals().empty());
}

class EventTotalTime : public EventSpawnerTest, public ::testing::WithParamInterface<float> {};

TEST_P(EventTotalTime, OfZeroOrLessNothingHappensAfterTheStartDelay) {
  AddPoint("Point", kLaser);
  auto record = Record();
  record->spawnTotalTime = GetParam();
  spawner->InitializeSpawner(record);
  spawner->StartSpawner();
  StepSeconds(30);
  EXPECT_TRUE(spawner->currentEvents().empty());
  EXPECT_TRUE(Signals().empty());
  // The start delay still runs out, so the spawner did run; it is the spent total that holds the
  // events back.
  EXPECT_LE(spawner->spawnStartDelayLeft(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, EventTotalTime, ::testing::Values(0.0f, -1.0f));

TEST_F(EventSpawnerTest, AMatchEndedBetweenASignalAndItsEventLeavesTheNextMatchAnnounced) {
  // The points stand apart and each event has one charge, so the position of a signal tells which
  // point was chosen.
  AddPoint("A", kLaser, Vec3(-5, 0, 0));
  AddPoint("B", kCannons, Vec3(5, 0, 0));
  auto record = Record();
  spawner->InitializeSpawner(record);
  spawner->StartSpawner();
  StepUntilSignalsChange();
  ASSERT_EQ(Signals().size(), 1u);
  // The match ends before the event: stop, clear and reset, then the next start step.
  spawner->StopSpawner();
  spawner->ClearSpawnObjects();
  spawner->ResetSpawner();
  // Longer than the 3 s a signal lives, so the old one is gone and the next wait starts from a
  // count of 0.
  StepSeconds(5);
  ASSERT_TRUE(Signals().empty());
  spawner->InitializeSpawner(record);
  spawner->StartSpawner();

  const double start = scene->time.time;
  EXPECT_NEAR(StepUntilSignalsChange() - start, 7 + dt, 1e-6);
  ASSERT_EQ(Signals().size(), 1u);
  const Vec3 announced = Signals().front();
  StepSeconds(3);
  ASSERT_EQ(LiveEvents().size(), 1u);
  // A choice left over from the first match could put the event on a point other than the one
  // announced.
  EXPECT_EQ(LiveEvents().front()->Position(), announced);
}

TEST_F(EventSpawnerTest, ClearingDestroysTheEventsButLeavesTheSignals) {
  AddPoint("Point", kLaser);
  auto record = Record();
  // With the freeze on, the next signal would wait for the event to end, and there would be none
  // to survive the clearing.
  record->freezeTimeOnCurrentEvent = false;
  spawner->InitializeSpawner(record);
  spawner->StartSpawner();
  StepSeconds(10 + dt);
  ASSERT_EQ(LiveEvents().size(), 1u);
  Step();
  ASSERT_EQ(Signals().size(), 1u);
  engine::Ref<engine::SceneObject> event = LiveEvents().front();
  spawner->ClearSpawnObjects();
  EXPECT_TRUE(spawner->currentEvents().empty());
  Step();
  EXPECT_FALSE(event);
  EXPECT_EQ(Signals().size(), 1u);
}

TEST_F(EventSpawnerTest, ARecordOfAnotherTypeOrNoneChangesNothing) {
  AddPoint("Point", kLaser);
  auto own = Record();
  spawner->InitializeSpawner(own);
  const float countdown = spawner->timeToNextEvent();
  auto derived = std::make_shared<DerivedEventSettings>();
  derived->signalPrefab = own->signalPrefab;
  // Were this record accepted, the laser point would drop out of the list checked below.
  derived->laser = false;
  spawner->InitializeSpawner(derived);
  spawner->InitializeSpawner(std::make_shared<CannonSpawnerSettings>());
  spawner->InitializeSpawner(nullptr);
  EXPECT_EQ(spawner->settings, own);
  EXPECT_EQ(spawner->timeToNextEvent(), countdown);
  EXPECT_EQ(PointNames(), std::vector<std::string>{"Point"});
}

TEST_F(EventSpawnerTest, WithoutASignalTemplateTheWholeScheduleIsOff) {
  AddPoint("Point", kLaser);
  spawner->InitializeSpawner(std::make_shared<EventSpawnerSettings>());
  EXPECT_TRUE(spawner->settingsIsNull());
  spawner->StartSpawner();
  StepSeconds(20);
  EXPECT_TRUE(spawner->currentEvents().empty());
  // Still the full 7 s after 20 s of frames: not even the start delay has counted down.
  EXPECT_EQ(spawner->spawnStartDelayLeft(), 7);
}

}  // namespace
