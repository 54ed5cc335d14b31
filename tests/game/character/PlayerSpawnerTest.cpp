/*
 * Lays out a ring of spawn points with PlayerSpawner and checks which point a new character gets
 * and when a point becomes free again. The ring is computed from the spawner's fields when its
 * object becomes active, so the fixture fills them in first. Each point refers to the character
 * spawned on it and counts as taken while that character exists and is alive. The tests don't rely
 * on the order in which points are picked.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/character/PlayerSpawner.h"
#include "tests/fixtures/CharacterFixture.h"

namespace {

using engine::Vec3;

class SpawnRing : public arena::testing::CharacterFixture {
 protected:
  // A spawner whose fields are set before it is created, around a `place` at `at` turned by
  // `heading` degrees (none: the spawner's own object at the origin).
  PlayerSpawner& MakeSpawner(int players, bool withPlace = true, Vec3 at = Vec3(0),
                             float heading = 0) {
    engine::SceneObject& holder = scene->CreateObject("Spawner");
    // Keeps the component asleep until its fields are set. On an active holder the ring would be
    // laid out from the default count and place.
    holder.SetActive(false);
    auto* spawner = holder.AddComponent<PlayerSpawner>();
    spawner->players = players;
    if (withPlace) {
      engine::SceneObject& place = scene->CreateObject("Place");
      place.SetPositionAndRotation(at, engine::AngleAxis(heading, engine::kUp));
      spawner->place = &place;
    }
    // Lays out the ring at once, so tests can read spawnPoints without stepping a frame.
    holder.SetActive(true);
    return *spawner;
  }
  engine::TemplateRef<Player> Character() {
    return CharacterTemplate(arena::builders::kCharacterTemplate);
  }
};

struct RingCase {
  const char* name;
  int players;
  Vec3 place;
  float heading;
  std::vector<Vec3> points;
  // Measured from the place's forward, not from the world's: the place turned by 90 degrees still
  // starts at 0.
  std::vector<float> angles;
};

class RingLayout : public SpawnRing, public ::testing::WithParamInterface<RingCase> {};

TEST_P(RingLayout, PointsGoRoundThePlaceClockwiseFromItsForward) {
  const RingCase& c = GetParam();
  PlayerSpawner& spawner = MakeSpawner(c.players, true, c.place, c.heading);
  // Stops the test on a wrong count, since the loop below indexes both lists by the same number.
  ASSERT_EQ(spawner.spawnPoints.size(), c.points.size());
  for (size_t i = 0; i < c.points.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(glm::length(spawner.spawnPoints[i].position - c.points[i]), 0, 1e-5f);
    EXPECT_FLOAT_EQ(spawner.spawnPoints[i].angle, c.angles[i]);
    EXPECT_FALSE(spawner.spawnPoints[i].spawnedObj);
  }
  if (c.points.empty()) {
    EXPECT_EQ(spawner.GetRandomFreeSpawnPoint(), nullptr);
  }
}

// This is 2 * sin(120 degrees), the x of a point 120 degrees round a ring of radius 2. Its z is 2
// * cos(120 degrees) = -1.
const float kSin120 = 1.7320508f;

// Points lie 2 out and 1 up from the place, 360 / players degrees apart. With four, the second is
// at 90 degrees and so at (2, 1, 0). The place at (5, 0.5, 3) turned by 90 faces +x, which puts
// its first point at (7, 1.5, 3) and the opposite one at (3, 1.5, 3). A count of zero or less
// gives an empty ring.
INSTANTIATE_TEST_SUITE_P(
    Cases, RingLayout,
    ::testing::Values(RingCase{"FourPoints",
                               4,
                               Vec3(0),
                               0,
                               {Vec3(0, 1, 2), Vec3(2, 1, 0), Vec3(0, 1, -2), Vec3(-2, 1, 0)},
                               {0, 90, 180, 270}},
                      RingCase{"ThreePoints",
                               3,
                               Vec3(0),
                               0,
                               {Vec3(0, 1, 2), Vec3(kSin120, 1, -1), Vec3(-kSin120, 1, -1)},
                               {0, 120, 240}},
                      RingCase{"OnePointStraightAhead", 1, Vec3(0), 0, {Vec3(0, 1, 2)}, {0}},
                      RingCase{"NoPoints", 0, Vec3(0), 0, {}, {}},
                      RingCase{"NegativeCountIsNone", -2, Vec3(0), 0, {}, {}},
                      RingCase{"AroundAMovedAndTurnedPlace",
                               2,
                               Vec3(5, 0.5f, 3),
                               90,
                               {Vec3(7, 1.5f, 3), Vec3(3, 1.5f, 3)},
                               {0, 180}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpawnRing, WithoutAPlaceTheRingIsAroundTheSpawner) {
  PlayerSpawner& spawner = MakeSpawner(1, false);
  EXPECT_EQ(spawner.spawnPoints[0].position, Vec3(0, 1, 2));
}

TEST_F(SpawnRing, EverySpawnTakesAFreePointAndThenThereIsNone) {
  PlayerSpawner& spawner = MakeSpawner(4);
  // Clearing a ring that is still empty must keep its four points.
  spawner.ClearSpawnPoints();
  // Collects the indices that were used, because any free point may be picked. Four spawns give
  // four different indices only if no point is used twice.
  std::set<size_t> used;
  for (int i = 0; i < 4; ++i) {
    Player* p = spawner.Spawn(Character());
    ASSERT_NE(p, nullptr);
    for (size_t k = 0; k < spawner.spawnPoints.size(); ++k) {
      if (spawner.spawnPoints[k].spawnedObj.Get() == p) {
        used.insert(k);
        EXPECT_EQ(p->Owner().Position(), spawner.spawnPoints[k].position);
      }
    }
  }
  EXPECT_EQ(used.size(), 4u);
  const size_t characters = scene->FindAll<Player>().size();
  // On a full ring Spawn returns null and logs one error, and the unchanged count shows that no
  // character was created and left behind.
  EXPECT_EQ(spawner.Spawn(Character()), nullptr);
  EXPECT_EQ(scene->FindAll<Player>().size(), characters);
  EXPECT_EQ(log.ErrorTexts(), std::vector<std::string>{"No free spawn point for a new character."});
  // Clearing frees every point; the characters stay where they are.
  spawner.ClearSpawnPoints();
  EXPECT_NE(spawner.GetRandomFreeSpawnPoint(), nullptr);
  EXPECT_EQ(scene->FindAll<Player>().size(), characters);
}

TEST_F(SpawnRing, APointIsFreeAgainOnceItsCharacterDiesOrIsDestroyed) {
  PlayerSpawner& spawner = MakeSpawner(2);
  Player* first = spawner.Spawn(Character());
  Player* second = spawner.Spawn(Character());
  // Both positions are noted now, because the second character no longer exists when its point is
  // checked.
  const Vec3 firstAt = first->Owner().Position();
  const Vec3 secondAt = second->Owner().Position();
  first->Kill();
  // The other point is still taken, so there is only one to pick and the position is certain. The
  // dead character still exists; being dead is enough to free its point, with no frame in between.
  EXPECT_EQ(spawner.Spawn(Character())->Owner().Position(), firstAt);
  scene->Destroy(second->Owner());
  // Destruction is completed at the end of the frame, so one has to run before the point is asked
  // for again.
  Step();
  EXPECT_EQ(spawner.Spawn(Character())->Owner().Position(), secondAt);
}

TEST_F(SpawnRing, TheSpawnedCharacterKeepsTheTemplatesRotation) {
  AddContent("templates/test/turned.json", R"({
    "tag": "Player", "rotation": [0, 45, 0],
    "components": [{ "type": "Player", "killed_mat": "assets/test/killed.json" }]
  })");
  // The points' angles are 0, 90, 180 and 270, so a character turned to its point could not face
  // 45. The expected facing is therefore the same whichever point is picked.
  PlayerSpawner& spawner = MakeSpawner(4);
  Player* p = spawner.Spawn(CharacterTemplate("templates/test/turned.json"));
  EXPECT_NEAR(engine::AngleDegrees(p->Owner().Forward(),
                                   engine::AngleAxis(45, engine::kUp) * engine::kForward),
              0, 1e-3f);
}

}  // namespace
