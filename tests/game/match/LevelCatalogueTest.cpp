/*
 * Checks how a level number becomes a catalogue record and how that record becomes a running
 * level. Lookup goes by id first and then by a loop downwards through the end of the catalogue,
 * with bad loop settings brought back into range. The other tests spawn levels, follow the enemy
 * skin set from level to level, hand spawner records to a level and ask whether enemies still
 * live. MakeGame wires a controller whose catalogue operations are open to the tests, and SetLevel
 * changes its progress through the store.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/game/match/MatchFixture.h"

namespace {

using arena::testing::MatchFixture;

// Opens the catalogue operations of the controller to the tests.
class CatalogueGame : public Game {
 public:
  using Game::allEnemiesIsDead;
  using Game::GetLevelByPass;
  using Game::isOverLastLevel;
  using Game::SpawnLevel;
};

class LevelCatalogue : public MatchFixture {
 protected:
  // Builds the rig by hand instead of through the fixture's Build, so that the component is a
  // CatalogueGame. `game` is pointed at it for the fixture's helpers; a second call in one test
  // adds another rig to the same scene.
  CatalogueGame& MakeGame(const std::vector<int>& ids, int loopFrom = 15) {
    match = arena::builders::BuildMatchRig(*scene);
    auto* g = match.gameObject->AddComponent<CatalogueGame>();
    arena::builders::WireGame(match, *g, Assets(),
                              arena::builders::MakeCatalogue(Assets(), ids, 30));
    g->loopLevelsFrom = loopFrom;
    game = g;
    return *g;
  }
  // The position in the catalogue of the record played for level `number`, or -1 for none.
  int PositionFor(CatalogueGame& g, int number) {
    // Records are compared by pointer, so the position is right even when ids repeat.
    const std::shared_ptr<LevelSettings> record = g.GetLevelByPass(number);
    for (size_t i = 0; i < g.levels.size(); ++i) {
      if (g.levels[i] == record)
        return static_cast<int>(i);
    }
    return -1;
  }
  static std::vector<int> Ids(int first, int count) {
    std::vector<int> ids;
    for (int i = 0; i < count; ++i)
      ids.push_back(first + i);
    return ids;
  }
  // Makes `number` the current level number, through the store.
  void SetLevel(int number) {
    prefs.SetInt("progress_level", number);
    game->LoadProgress();
  }
};

TEST_F(LevelCatalogue, PastTheCatalogueLevelsLoopDownwardsFromLoopLevelsFrom) {
  // 20 records whose ids match no level number played here; loop from 15 (a cycle of 6).
  CatalogueGame& g = MakeGame(Ids(101, 20));
  // Positions count from 0. Levels 19 and 20 are within the record count, yet no id matches them,
  // so they take the loop's arithmetic too. Levels 21 to 26 go down from 14 to 9, six positions,
  // and 27 starts again at 14.
  const std::pair<int, int> expected[] = {{19, 16}, {20, 15}, {21, 14}, {22, 13}, {23, 12},
                                          {24, 11}, {25, 10}, {26, 9},  {27, 14}, {28, 13}};
  for (const auto& [number, position] : expected) {
    EXPECT_EQ(PositionFor(g, number), position) << "level " << number;
  }
  EXPECT_TRUE(log.ErrorTexts().empty());
}

TEST_F(LevelCatalogue, RecordsAreFoundByIdBeforeTheLoop) {
  CatalogueGame& g = MakeGame(Ids(1, 20));
  for (int number = 1; number <= 20; ++number)
    EXPECT_EQ(g.GetLevelByPass(number)->id, number);
  // The same loop as with unmatched ids, now seen as ids: position 14 holds id 15, so level 21
  // plays id 15 and level 26 id 10.
  const std::pair<int, int> loop[] = {{21, 15}, {22, 14}, {23, 13}, {24, 12},
                                      {25, 11}, {26, 10}, {27, 15}};
  for (const auto& [number, id] : loop)
    EXPECT_EQ(g.GetLevelByPass(number)->id, id) << number;

  g.loopLevelsFrom = 20;
  // Looping from the last of 20 records leaves a cycle of one, so any number past the end plays id
  // 20. INT_MAX checks that the arithmetic holds at the edge of the type.
  for (int number : {21, 22, 57, INT_MAX})
    EXPECT_EQ(g.GetLevelByPass(number)->id, 20) << number;
  EXPECT_TRUE(log.ErrorTexts().empty());
}

TEST_F(LevelCatalogue, NumbersBelowOneCountAsOne) {
  CatalogueGame& byId = MakeGame(Ids(1, 20));
  for (int number : {0, -5, INT_MIN})
    EXPECT_EQ(byId.GetLevelByPass(number), byId.levels[0]);

  CatalogueGame& byLoop = MakeGame(Ids(101, 20));
  // With no matching id even level 1 goes through the loop and lands on position 16; the numbers
  // below one must land there too. INT_MIN would overflow if it were negated.
  const int one = PositionFor(byLoop, 1);
  EXPECT_EQ(one, 16);
  for (int number : {0, -5, INT_MIN})
    EXPECT_EQ(PositionFor(byLoop, number), one);
}

TEST_F(LevelCatalogue, TheEarlierOfTwoRecordsWithTheSameIdIsPlayed) {
  CatalogueGame& g = MakeGame({1, 3, 3, 4});
  // Compared by pointer, since both records have id 3 and the id could not tell them apart.
  EXPECT_EQ(g.GetLevelByPass(3), g.levels[1]);
}

// A catalogue size and a loop start that do not fit together.
struct BrokenCatalogue {
  const char* name;
  int records;
  int loopFrom;
  // GoogleTest finds this by the argument's type and prints the case's name instead of its raw
  // bytes.
  friend void PrintTo(const BrokenCatalogue& c, std::ostream* os) { *os << c.name; }
};

class BrokenLoop : public LevelCatalogue, public ::testing::WithParamInterface<BrokenCatalogue> {};

TEST_P(BrokenLoop, KeepsEveryLevelInsideTheCatalogueAndReportsOnce) {
  CatalogueGame& g = MakeGame(Ids(101, GetParam().records), GetParam().loopFrom);
  for (int number : {1, 2, 5, 9, 10, 11, 12, 13, 20, 33, 1000, INT_MAX}) {
    const int position = PositionFor(g, number);
    EXPECT_GE(position, 0) << "level " << number;
  }
  // Twelve lookups on one controller, one report: the error must not be repeated for each level
  // asked for.
  EXPECT_EQ(log.ErrorTexts().size(), 1u);
}

// The start lies below 1 or past the last record in four cases. In the last one it is a valid
// position, but ten records from 3 make a cycle of eight, and eight steps down from there would
// pass below position 0.
INSTANTIATE_TEST_SUITE_P(Catalogue, BrokenLoop,
                         ::testing::Values(BrokenCatalogue{"LoopFromZero", 5, 0},
                                           BrokenCatalogue{"LoopFromNegative", 5, -3},
                                           BrokenCatalogue{"LoopFromPastTheEnd", 5, 7},
                                           BrokenCatalogue{"LoopFromFarPastTheEnd", 5, INT_MAX},
                                           BrokenCatalogue{"LoopTooShort", 10, 3}),
                         [](const ::testing::TestParamInfo<BrokenCatalogue>& info) {
                           return info.param.name;
                         });

TEST_F(LevelCatalogue, AnOutOfRangePositionIsBroughtBackToTheNearestRecord) {
  // 5 records looping from 7: level 6 would play position 6, level 8 position 8... past the end.
  CatalogueGame& g = MakeGame(Ids(101, 5), 7);
  EXPECT_EQ(PositionFor(g, 6), 4);
  // Looping from 0, level 6 would play position -1.
  g.loopLevelsFrom = 0;
  // The setting was changed on a live controller, so it has to be read at each lookup and not only
  // at start-up.
  EXPECT_EQ(PositionFor(g, 6), 0);
}

TEST_F(LevelCatalogue, AnEmptyCatalogueGivesNoLevelAndTheMatchGoesBackToTheMenu) {
  CatalogueGame& g = MakeGame({});
  EXPECT_EQ(g.GetLevelByPass(1), nullptr);
  Step();
  EXPECT_EQ(g.currentLevel(), nullptr);
  g.FindGame();
  // The search runs its usual course, and only the start finds no level to play; the state then
  // returns to Ready without a local player.
  StepSeconds(g.waitingPlayersTime);
  EXPECT_EQ(CountLog("StartGame"), 1);
  EXPECT_EQ(g.state(), GameState::Ready);
  EXPECT_EQ(g.localPlayer(), nullptr);
  // Three more seconds show that the start is not tried again and the error is not repeated.
  StepSeconds(3);
  EXPECT_EQ(g.state(), GameState::Ready);
  EXPECT_EQ(log.ErrorTexts().size(), 1u);
}

TEST_F(LevelCatalogue, IsOverLastLevelFromTheRecordCountOn) {
  CatalogueGame& g = MakeGame({1, 2, 3});
  EXPECT_FALSE(g.isOverLastLevel(2));
  // The limit is the count itself: with three records, level 3 is already over the last.
  EXPECT_TRUE(g.isOverLastLevel(3));
  EXPECT_TRUE(g.isOverLastLevel(4));
}

TEST_F(LevelCatalogue, EnemySkinSetsApplyFromTheirLevelOnAndARowWithoutOneKeepsTheSetInForce) {
  CatalogueGame& g = MakeGame(Ids(1, 12));
  const auto editorSet = std::make_shared<AISkinSettings>();
  const auto setOf1 = std::make_shared<AISkinSettings>();
  const auto setOf5 = std::make_shared<AISkinSettings>();
  g.currentAISkinSettings = editorSet;
  // The row in force is the last one whose level has been reached. From level 10 on that row has
  // no set, so the set of row 5 remains only because levels 5 to 9 were spawned before.
  g.levelSkinDataList = {LevelSkinData{1, setOf1, {}}, LevelSkinData{5, setOf5, {}},
                         LevelSkinData{10, nullptr, {}}};
  for (int level = 1; level <= 12; ++level) {
    // The stored number and the record passed to SpawnLevel are kept on the same level.
    SetLevel(level);
    g.SpawnLevel(g.GetLevelByPass(level));
    EXPECT_EQ(g.currentAISkinSettings, level < 5 ? setOf1 : setOf5) << "level " << level;
  }

  // Starting at level 12, the row for 10 comes first and has no set: the editor value stays.
  g.currentAISkinSettings = editorSet;
  SetLevel(12);
  g.SpawnLevel(g.GetLevelByPass(12));
  EXPECT_EQ(g.currentAISkinSettings, editorSet);

  // Among rows of one level the earlier one decides.
  g.levelSkinDataList = {LevelSkinData{3, nullptr, {}}, LevelSkinData{3, setOf5, {}}};
  SetLevel(4);
  g.SpawnLevel(g.GetLevelByPass(4));
  // Had the second row for level 3 been used, setOf5 would be in force here.
  EXPECT_EQ(g.currentAISkinSettings, editorSet);
}

TEST_F(LevelCatalogue, SpawningALevelReplacesTheOneThere) {
  CatalogueGame& g = MakeGame({1, 2});
  g.SpawnLevel(g.levels[0]);
  // A Ref turns false once its object is destroyed, which is checked after a step because
  // destruction is not expected to be complete before.
  const engine::Ref<Level> first = g.currentLevel();
  g.SpawnLevel(g.levels[1]);
  Step();
  EXPECT_FALSE(first);
  int levels = 0;
  for (const engine::SceneObject* root : scene->Roots())
    levels += root->GetComponent<Level>() ? 1 : 0;
  EXPECT_EQ(levels, 1);
  ASSERT_NE(g.currentLevel(), nullptr);
  // The new instance keeps its template's own record until play starts.
  EXPECT_EQ(g.currentLevel()->settings->id, 0);
  EXPECT_FALSE(g.currentLevel()->isInitialized());
}

// Both probes on the root are offered the cannon record and then the event record, in component
// order, whether they stand before or after the Level. The probe on the child is offered nothing.
TEST_F(LevelCatalogue, InitializeOffersBothRecordsToEverySpawnerOfTheLevelRoot) {
  AddContent("templates/test/spawner_level.json", R"({
    "name": "Level",
    "components": [
      { "type": "SpawnerProbe", "label": "a" },
      { "type": "Level" },
      { "type": "SpawnerProbe", "label": "b" }
    ],
    "children": [{ "name": "Inner", "components": [{ "type": "SpawnerProbe", "label": "inner" }] }]
  })");
  const engine::TemplateRef<Level> prefab(
      Assets().LoadTemplate("templates/test/spawner_level.json"));
  Level* level = prefab.Instantiate(*scene);
  auto record = std::make_shared<LevelSettings>();
  record->prefab = prefab;
  auto own = std::make_shared<arena::testing::ProbeSettings>();
  own->name = "own";
  auto other = std::make_shared<arena::testing::OtherProbeSettings>();
  other->name = "other";
  // The foreign type is put in the cannon slot and the probe's own in the event slot: slots do not
  // select the spawner, the record's type does.
  record->cannonSpawner = other;
  record->eventSpawner = own;

  EXPECT_FALSE(level->isInitialized());
  level->Initialize(record);
  EXPECT_EQ(level->settings, record);
  EXPECT_TRUE(level->isInitialized());
  EXPECT_EQ(arena::testing::SpawnerProbe::journal,
            (std::vector<std::string>{"a InitializeSpawner other", "a InitializeSpawner own",
                                      "b InitializeSpawner other", "b InitializeSpawner own"}));
  for (auto* probe : level->Owner().GetComponents<arena::testing::SpawnerProbe>()) {
    // Each probe was offered both records and kept only the one of its own type.
    EXPECT_EQ(probe->held, own);
  }
  EXPECT_EQ(level->Owner().Find("Inner")->GetComponent<arena::testing::SpawnerProbe>()->held,
            nullptr);
}

TEST_F(LevelCatalogue, ASpawnerTakesOnlyARecordOfExactlyItsOwnType) {
  engine::SceneObject& o = scene->CreateObject("Spawner");
  auto* probe = o.AddComponent<arena::testing::SpawnerProbe>();
  const auto own = std::make_shared<arena::testing::ProbeSettings>();
  probe->InitializeSpawner(own);
  ASSERT_EQ(probe->held, own);
  // A derived record is refused as well, so a plain dynamic cast to the own type would accept too
  // much. Null must not clear the record already held.
  probe->InitializeSpawner(std::make_shared<arena::testing::DerivedProbeSettings>());
  probe->InitializeSpawner(std::make_shared<arena::testing::OtherProbeSettings>());
  probe->InitializeSpawner(nullptr);
  EXPECT_EQ(probe->held, own);
}

TEST_F(LevelCatalogue, AllEnemiesIsDeadOnlyWhenNoEnemyLives) {
  CatalogueGame& g = MakeGame({1});
  // With no enemies yet the answer is true, so it does not by itself mean that a fight was won.
  EXPECT_TRUE(g.allEnemiesIsDead());
  Step();  // start-up spawns the level and its spawn ring
  g.RespawnPlayers();
  ASSERT_EQ(g.enemies().size(), 3u);
  EXPECT_FALSE(g.allEnemiesIsDead());
  // The middle enemy is left for last, so a check of only the first or last one would fail here.
  g.enemies()[0]->Kill();
  g.enemies()[2]->Kill();
  EXPECT_FALSE(g.allEnemiesIsDead());
  g.enemies()[1]->Kill();
  EXPECT_TRUE(g.allEnemiesIsDead());
}

}  // namespace
