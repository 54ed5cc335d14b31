/*
 * Checks how a CannonSpawner turns a settings record and the SpawnPoints under its `place` into
 * cannons. Points have to be added before InitializeSpawner, which collects them and fixes their
 * positions. A test then either asks for cannons directly or starts the timed schedule and steps
 * the scene. What happened is read back from three places: the cannons among the level's children,
 * the spawner's own point data, and the info log, where a placement without a free point leaves a
 * line.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "game/hazards/Cannon.h"
#include "game/hazards/CannonSpawner.h"
#include "game/hazards/EventSpawnerSettings.h"
#include "game/hazards/SpawnPoint.h"
#include "tests/fixtures/SceneFixture.h"
#include "tests/fixtures/builders/HazardBuilders.h"

namespace {

using engine::Vec3;

// LogCount compares whole lines, so this must match the spawner's message exactly.
constexpr const char* kNoFreePoint = "Не найдена свободная позиция для установки пушки";

class DerivedCannonSettings : public CannonSpawnerSettings {};

// A level root with a cannon spawner whose ring centre "Ring" stands at (1, 0, 2).
class CannonSpawnerTest : public arena::testing::SceneFixture {
 protected:
  CannonSpawnerTest() {
    arena::builders::AddHazardTemplates(*content);
    cannonTemplate =
        engine::TemplateRef<Cannon>(Assets().LoadTemplate(arena::builders::kCannonTemplate));
    level = &scene->CreateObject("Level");
    ring = &scene->CreateObject("Ring", level);
    ring->SetPosition(Vec3(1, 0, 2));
    spawner = level->AddComponent<CannonSpawner>();
    spawner->place = ring;
  }

  std::shared_ptr<CannonSpawnerSettings> Record() const {
    auto record = std::make_shared<CannonSpawnerSettings>();
    record->prefab = cannonTemplate;
    return record;
  }

  // Positions are in world space, which is why AddRing adds the ring's own position. A null
  // `prefab` leaves the point without a template.
  SpawnPoint& AddPoint(engine::SceneObject& parent, const std::string& name, Vec3 position,
                       const char* prefab = arena::builders::kCannonTemplate) {
    engine::SceneObject& o = scene->CreateObject(name, &parent);
    o.SetPosition(position);
    auto* point = o.AddComponent<SpawnPoint>();
    if (prefab)
      point->prefab = engine::TemplateRef<engine::SceneObject>(Assets().LoadTemplate(prefab));
    return *point;
  }

  // `count` cannon points on a circle of radius 8 about the ring centre.
  void AddRing(int count) {
    for (int i = 0; i < count; ++i) {
      // Spaces the points evenly. With `count` 4 and i = 1 the angle is a quarter turn, the offset
      // is (8, 0, 0) and the point stands at (9, 0, 2). A count of 0 skips the loop, so nothing is
      // divided by zero.
      const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
      AddPoint(*ring, "Point" + std::to_string(i),
               ring->Position() + Vec3(8 * std::sin(a), 0, 8 * std::cos(a)));
    }
  }

  // Placed cannons are direct children of the level. One that is already being destroyed is left
  // out even if it is still in the hierarchy.
  std::vector<Cannon*> PlacedCannons() const {
    std::vector<Cannon*> out;
    for (engine::SceneObject* child : level->Children()) {
      if (auto* cannon = child->GetComponent<Cannon>(); cannon && !child->IsDestroying())
        out.push_back(cannon);
    }
    return out;
  }

  std::vector<std::string> PointNames() const {
    std::vector<std::string> names;
    for (const CannonSpawner::SpawnPointData& data : spawner->spawnPointsData())
      names.push_back(data.obj ? data.obj->Owner().name : "none");
    return names;
  }

  int LogCount(const std::string& line) const {
    int n = 0;
    for (const std::string& text : log.InfoTexts())
      n += text == line ? 1 : 0;
    return n;
  }

  engine::TemplateRef<Cannon> cannonTemplate;
  engine::SceneObject* level = nullptr;
  engine::SceneObject* ring = nullptr;
  CannonSpawner* spawner = nullptr;
};

TEST_F(CannonSpawnerTest, DefaultScheduleGrowsTheGroupsToThreeAndEndsAfter58Seconds) {
  dt = 1.0f / 64;  // exact in binary, so the timers reach 0 on known frames
  AddRing(20);
  spawner->InitializeSpawner(Record());
  spawner->StartSpawner();

  struct Group {
    double time;
    int size;
  };
  std::vector<Group> groups;
  std::vector<double> sizeChanges;
  std::vector<double> placements;
  int lastSize = spawner->cannonsToSpawnCount();
  float lastGroupTimer = spawner->spawnGroupTimeLeft();
  int lastInstance = 0;
  while (scene->time.time < 70) {
    Step();
    const double now = scene->time.time;
    // The timer otherwise falls or stands still, so a rise means it was set anew: a group started
    // in this frame.
    if (spawner->spawnGroupTimeLeft() > lastGroupTimer)
      groups.push_back({now, spawner->cannonsToSpawnCount()});
    lastGroupTimer = spawner->spawnGroupTimeLeft();
    if (spawner->cannonsToSpawnCount() != lastSize)
      sizeChanges.push_back(now);
    lastSize = spawner->cannonsToSpawnCount();
    for (Cannon* cannon : PlacedCannons()) {
      // Relies on instance ids growing with each new object: a cannon with a higher id than the
      // last one seen is new, and is recorded once although it stays listed for many frames.
      if (cannon->InstanceId() > lastInstance) {
        lastInstance = cannon->InstanceId();
        placements.push_back(now);
      }
    }
  }

  // Only two changes are expected, 1 to 2 and 2 to 3; later rises have no effect at the maximum of
  // 3.
  EXPECT_EQ(sizeChanges, (std::vector<double>{7 + dt, 14 + dt}));
  EXPECT_EQ(lastSize, 3);
  ASSERT_FALSE(groups.empty());
  EXPECT_GE(groups.front().time, 3 + dt);
  EXPECT_LE(groups.front().time, 5 + 2 * dt);
  // Runs on through the groups. Groups are at least 3 s apart and their cannons follow within 0.3
  // s and a frame, so the placements in time order fall to the groups in order.
  size_t placed = 0;
  int expectedPlacements = 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    const Group& g = groups[i];
    EXPECT_EQ(g.size, g.time < 7 + dt ? 1 : g.time < 14 + dt ? 2 : 3) << "group at " << g.time;
    EXPECT_LE(g.time, 58.0);
    if (i > 0) {
      // The delay between groups lies from 3 to 5 s and ends on a whole frame, so it may come out
      // up to one frame longer.
      EXPECT_GE(g.time - groups[i - 1].time, 3.0);
      EXPECT_LE(g.time - groups[i - 1].time, 5 + dt);
    }
    // Each cannon of the group follows within the largest placement delay.
    for (int c = 0; c < g.size; ++c, ++placed) {
      ASSERT_LT(placed, placements.size());
      EXPECT_GE(placements[placed], g.time);
      EXPECT_LE(placements[placed], g.time + 0.3 + dt);
    }
    expectedPlacements += g.size;
  }
  EXPECT_EQ(static_cast<int>(placements.size()), expectedPlacements);
  EXPECT_LE(spawner->spawnTotalTimeLeft(), 0);
  // Even at the longest delays, groups near 5, 10, 15 and so on to 55 s need 1 + 2 + 9 × 3 = 30
  // cannons. With 20 points, this also requires points to become free again as cannons go.
  EXPECT_EQ(LogCount(kNoFreePoint), 0);
}

struct GroupSizeCase {
  const char* name;
  int startCannons;
  int maxCannons;
  float spawnTotalTime;
  int placedIn20Seconds;  // groups at 3, 6, 9, 12, 15 and 18 s
};

class CannonGroupSizes : public CannonSpawnerTest,
                         public ::testing::WithParamInterface<GroupSizeCase> {};

TEST_P(CannonGroupSizes, FollowTheBoundsOfTheRecord) {
  dt = 1.0f / 64;
  AddRing(20);
  auto record = Record();
  record->startCannons = GetParam().startCannons;
  record->maxCannons = GetParam().maxCannons;
  record->spawnTotalTime = GetParam().spawnTotalTime;
  // Equal bounds take the chance out of the group delay, and the zero placement delay below keeps
  // each group together, so the totals are exact.
  record->spawnGroupDelayMin = record->spawnGroupDelayMax = 3;
  record->upCannonsCountTime = 5;
  record->spawnDelayMax = 0;
  spawner->InitializeSpawner(record);
  spawner->StartSpawner();
  int placed = 0;
  int lastInstance = 0;
  while (scene->time.time < 20) {
    Step();
    for (Cannon* cannon : PlacedCannons()) {
      if (cannon->InstanceId() > lastInstance) {
        lastInstance = cannon->InstanceId();
        ++placed;
      }
    }
  }
  EXPECT_EQ(placed, GetParam().placedIn20Seconds);
}

// The expected totals add up the six groups: 1 + 2 + 2 + 3 + 4 + 4 = 16 in the first case and 2 +
// 5 × 1 = 7 in the second. At 15 s the size rises before the group of that same frame takes it,
// which is why that group has 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, CannonGroupSizes,
    ::testing::Values(
        // Sizes rise at 5, 10 and 15 s (the last in the frame of a group): 1, 2, 2, 3, 4, 4.
        GroupSizeCase{"GrowUpToTheMaximum", 1, 4, 58, 16},
        // A start above the maximum: the first group has the start size, every rise clamps to
        // the maximum.
        GroupSizeCase{"StartAboveMaximumFallsToTheMaximum", 2, 1, 58, 7},
        GroupSizeCase{"NoTotalTimePlacesNothing", 1, 3, 0, 0},
        GroupSizeCase{"NegativeTotalTimePlacesNothing", 1, 3, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Each request beyond the number of points gives one log line instead of a cannon: 2 points for a
// group of 3 give 2 cannons and 1 line.
struct FreePointCase {
  const char* name;
  int points;
  int groupSize;
  int placed;
  int logLines;
};

class CannonFreePoints : public CannonSpawnerTest,
                         public ::testing::WithParamInterface<FreePointCase> {};

TEST_P(CannonFreePoints, EachPlacementWithoutAFreePointLogsAndPlacesNothing) {
  AddRing(GetParam().points);
  auto record = Record();
  record->startCannons = record->maxCannons = GetParam().groupSize;
  spawner->InitializeSpawner(record);
  spawner->SpawnCannons();
  StepSeconds(record->spawnDelayMax + dt);
  EXPECT_EQ(static_cast<int>(PlacedCannons().size()), GetParam().placed);
  EXPECT_EQ(LogCount(kNoFreePoint), GetParam().logLines);
  // Every placed cannon took a point of its own.
  int taken = 0;
  for (const CannonSpawner::SpawnPointData& data : spawner->spawnPointsData())
    taken += data.spawnedObj ? 1 : 0;
  EXPECT_EQ(taken, GetParam().placed);
}

INSTANTIATE_TEST_SUITE_P(Cases, CannonFreePoints,
                         ::testing::Values(FreePointCase{"EnoughPoints", 3, 3, 3, 0},
                                           FreePointCase{"OnePointShort", 2, 3, 2, 1},
                                           FreePointCase{"NoPoints", 0, 2, 0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CannonSpawnerTest, AFreedPointCanBeTakenAgain) {
  AddRing(1);
  spawner->InitializeSpawner(Record());
  spawner->SpawnCannon();
  ASSERT_EQ(PlacedCannons().size(), 1u);
  spawner->SpawnCannon();
  EXPECT_EQ(LogCount(kNoFreePoint), 1);
  // The single point is taken until its cannon is destroyed; the placement after this succeeds
  // without a second log line.
  spawner->ClearSpawnObjects();
  Step();
  EXPECT_TRUE(PlacedCannons().empty());
  spawner->SpawnCannon();
  EXPECT_EQ(PlacedCannons().size(), 1u);
  EXPECT_EQ(LogCount(kNoFreePoint), 1);
}

TEST_F(CannonSpawnerTest, CannonsStandRaisedOnTheirPointAndFaceTheCentreHorizontally) {
  AddPoint(*ring, "East", Vec3(9, 0.5f, 2));
  AddPoint(*ring, "NorthWest", Vec3(-5, 0, 8));
  auto record = Record();
  record->spawnHeight = 0.25f;
  spawner->InitializeSpawner(record);
  spawner->SpawnCannon();
  spawner->SpawnCannon();
  ASSERT_EQ(PlacedCannons().size(), 2u);
  for (const CannonSpawner::SpawnPointData& data : spawner->spawnPointsData()) {
    ASSERT_TRUE(data.spawnedObj);
    const engine::SceneObject& cannon = data.spawnedObj->Owner();
    EXPECT_EQ(cannon.Parent(), level);
    EXPECT_EQ(cannon.Position(), data.obj->Owner().Position() + Vec3(0, 0.25f, 0));
    // The centre is taken at the cannon's own height, so the aim stays level. East's cannon stands
    // at (9, 0.75, 2) and the centre counts as (1, 0.75, 2), which gives (-1, 0, 0).
    const Vec3 toCentre = engine::SafeNormalize(
        Vec3(ring->Position().x, cannon.Position().y, ring->Position().z) - cannon.Position());
    EXPECT_NEAR(glm::length(cannon.Forward() - toCentre), 0, 1e-5f) << cannon.Position().x;
    EXPECT_NEAR(cannon.Up().y, 1, 1e-5f);
  }
}

TEST_F(CannonSpawnerTest, WithoutLookAtCentrEveryCannonTakesTheSpawnersOrientation) {
  level->SetRotation(engine::EulerDegrees(Vec3(0, 30, 0)));
  AddPoint(*ring, "A", Vec3(9, 0, 2));
  AddPoint(*ring, "B", Vec3(-5, 0, 8));
  auto record = Record();
  record->lookAtCentr = false;
  spawner->InitializeSpawner(record);
  spawner->SpawnCannon();
  spawner->SpawnCannon();
  ASSERT_EQ(PlacedCannons().size(), 2u);
  for (Cannon* cannon : PlacedCannons()) {
    // The cannon has no turn of its own below the level, so the level's 30 degrees carry over to
    // it.
    EXPECT_EQ(cannon->Owner().LocalRotation(), engine::QuatIdentity());
    EXPECT_NEAR(glm::length(cannon->Owner().Forward() - level->Forward()), 0, 1e-6f);
  }
}

TEST_F(CannonSpawnerTest, PointsAreTheActiveOnesUnderPlaceThatNameTheCannonTemplate) {
  engine::SceneObject& off = scene->CreateObject("Off", ring);
  AddPoint(*ring, "Cannon1", Vec3(1, 0, 0));
  AddPoint(*ring, "Other", Vec3(2, 0, 0), arena::builders::kOtherTemplate);
  AddPoint(*ring, "NoTemplate", Vec3(3, 0, 0), nullptr);
  AddPoint(off, "UnderInactive", Vec3(4, 0, 0));
  AddPoint(*ring, "Inactive", Vec3(5, 0, 0)).Owner().SetActive(false);
  AddPoint(*level, "OutsidePlace", Vec3(6, 0, 0));
  // Created under `off` but moved to the ring before `off` is switched off, so it stays active. It
  // joins the ring's children last, hence second in the list.
  AddPoint(off, "Cannon2", Vec3(7, 0, 0)).Owner().SetParent(ring);
  off.SetActive(false);
  spawner->InitializeSpawner(Record());
  EXPECT_EQ(PointNames(), (std::vector<std::string>{"Cannon1", "Cannon2"}));

  // A place that is itself inactive offers no point at all.
  ring->SetActive(false);
  spawner->InitializeSpawner(Record());
  EXPECT_TRUE(spawner->spawnPointsData().empty());
}

TEST_F(CannonSpawnerTest, ReinitialisingDiscardsTheOldPointsAndFreesEveryPoint) {
  AddRing(2);
  spawner->InitializeSpawner(Record());
  spawner->SpawnCannon();
  ASSERT_EQ(PlacedCannons().size(), 1u);

  engine::SceneObject& moved = *ring->Children()[0];
  // The stored position must come from the second initialisation: it is the point's shifted place
  // plus the new height of 1, not what was stored the first time.
  moved.SetPosition(moved.Position() + Vec3(0, 0, 1));
  auto next = Record();
  next->spawnHeight = 1;
  spawner->InitializeSpawner(next);
  EXPECT_EQ(spawner->settings, next);
  ASSERT_EQ(spawner->spawnPointsData().size(), 2u);
  for (const CannonSpawner::SpawnPointData& data : spawner->spawnPointsData())
    EXPECT_FALSE(data.spawnedObj.IsSet());
  EXPECT_EQ(spawner->spawnPointsData()[0].position, moved.Position() + Vec3(0, 1, 0));

  // The cannon placed before is no longer tracked: clearing leaves it.
  spawner->ClearSpawnObjects();
  Step();
  EXPECT_EQ(PlacedCannons().size(), 1u);
}

TEST_F(CannonSpawnerTest, ARecordOfAnotherTypeOrNoneChangesNothing) {
  AddRing(3);
  auto own = Record();
  spawner->InitializeSpawner(own);
  const float groupTimer = spawner->spawnGroupTimeLeft();
  const std::vector<std::string> points = PointNames();
  auto derived = std::make_shared<DerivedCannonSettings>();
  derived->prefab = cannonTemplate;
  // All three are refused: a subclass, a record for another spawner, and null. The derived one
  // carries a proper template and adds nothing to its base, so only its exact type can be the
  // ground.
  spawner->InitializeSpawner(derived);
  spawner->InitializeSpawner(std::make_shared<EventSpawnerSettings>());
  spawner->InitializeSpawner(nullptr);
  EXPECT_EQ(spawner->settings, own);
  EXPECT_EQ(spawner->spawnGroupTimeLeft(), groupTimer);
  EXPECT_EQ(PointNames(), points);
}

TEST_F(CannonSpawnerTest, StoppingHaltsTheScheduleAndResettingRearmsItsTimers) {
  AddRing(4);
  auto record = Record();
  record->spawnGroupDelayMin = record->spawnGroupDelayMax = 1;
  spawner->InitializeSpawner(record);
  EXPECT_FALSE(spawner->isStarted());
  spawner->StartSpawner();
  EXPECT_TRUE(spawner->isStarted());
  StepSeconds(2);
  const float total = spawner->spawnTotalTimeLeft();
  EXPECT_NEAR(total, 58 - 2, 1e-4);
  spawner->StopSpawner();
  EXPECT_FALSE(spawner->isStarted());
  // Kept short because cannons of this template remove themselves after 1.5 s. The first group
  // comes at about 1 s, so its cannon is still there at 2.25 s for the last check.
  StepSeconds(0.25);
  EXPECT_EQ(spawner->spawnTotalTimeLeft(), total);
  spawner->ResetSpawner();
  EXPECT_EQ(spawner->spawnTotalTimeLeft(), 58);
  EXPECT_EQ(spawner->upTimeLeft(), 7);
  EXPECT_EQ(spawner->spawnGroupTimeLeft(), 1);
  EXPECT_EQ(spawner->cannonsToSpawnCount(), 1);
  EXPECT_FALSE(PlacedCannons().empty());  // reset leaves placed cannons alone
}

TEST_F(CannonSpawnerTest, ALevelSpawnerInitialisesItselfFromItsOwnRecordWhenCreated) {
  AddContent("templates/test/hazards/level.json", R"({
    "name": "Level",
    "components": [{
      "type": "CannonSpawner", "place": "Ring",
      "settings": { "prefab": "templates/test/hazards/cannon.json", "spawnHeight": 0.5 }
    }],
    "children": [{ "name": "Ring", "children": [
      { "name": "P", "position": [3, 0, 0], "components": [
        { "type": "SpawnPoint", "prefab": "templates/test/hazards/cannon.json", "number": 4 }] }
    ]}]
  })");
  engine::SceneObject& instance =
      engine::Instantiate(*scene, *Assets().LoadTemplate("templates/test/hazards/level.json"));
  // Moving the level after it was created shows that the stored position does not follow: it stays
  // at (3, 0.5, 0), the point plus the spawn height of 0.5.
  instance.SetPosition(Vec3(0, 0, 10));
  auto* own = instance.GetComponent<CannonSpawner>();
  ASSERT_EQ(own->spawnPointsData().size(), 1u);
  EXPECT_EQ(own->spawnPointsData()[0].obj->number, 4);
  EXPECT_EQ(own->spawnPointsData()[0].position, Vec3(3, 0.5f, 0));  // taken where it stood
  EXPECT_FALSE(own->isStarted());
  EXPECT_EQ(own->cannonsToSpawnCount(), 1);
}

TEST_F(CannonSpawnerTest, WithoutACannonTemplateNothingIsEverPlaced) {
  AddRing(3);
  spawner->InitializeSpawner(std::make_shared<CannonSpawnerSettings>());
  EXPECT_TRUE(spawner->settingsIsNull());
  EXPECT_TRUE(spawner->spawnPointsData().empty());
  spawner->StartSpawner();
  // Goes past the default 3 to 5 s before the first group, so a running schedule would have
  // reached it.
  StepSeconds(10);
  EXPECT_TRUE(PlacedCannons().empty());
}

}  // namespace
