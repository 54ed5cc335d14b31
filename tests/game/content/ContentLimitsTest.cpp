// The game's own fields under the content limits: counts and times that would exhaust memory or
// never end are content faults, and every edge value the game gives a meaning to still loads.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/TypeRegistry.h"
#include "game/match/LevelSettings.h"
#include "tests/fixtures/LoadOutcome.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

// One table row: JSON text, the content path it is registered under, and the place where loading
// it must fail. The parameterized test below registers the text through the fixture, picks the
// loader from the path's first folder, and hands the load to ExpectLoadOutcome together with the
// expected fault. A separate test then reads back values that loaded.
struct LimitCase {
  const char* name;
  std::string file;  // levels/... is a level record, templates/... a template, assets/... an asset
  std::string text;
  // Array elements count from 0, so /sounds/0/voices/0/duration is the first voice of the first
  // sound.
  std::string pointer;  // where the fault is; empty: the file loads
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LimitCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.name;
}

// Each rejected row holds a single excessive value, so its pointer is unambiguous. Those values
// still fit their types: 3e38 is a finite float and 2000000000 is below the 32-bit maximum of
// 2147483647, so it is the limit that must refuse them.
const LimitCase kCases[] = {
    // Edge values with a meaning of their own.
    {"LevelTimeOfZero", "levels/l.json", R"({"time": 0})", ""},
    {"LevelTimeBelowZero", "levels/l.json", R"({"time": -5})", ""},
    {"LevelTimeOfAnHour", "levels/l.json", R"({"time": 3600})", ""},
    {"MoreStartCannonsThanMax", "levels/l.json",
     R"({"cannonSpawner": {"startCannons": 5, "maxCannons": 3}})", ""},
    {"SchedulesOfNoLength", "levels/l.json",
     R"({"cannonSpawner": {"spawnTotalTime": 0}, "eventSpawner": {"spawnTotalTime": -1}})", ""},
    {"ZeroDelays", "levels/l.json",
     R"({"cannonSpawner": {"upCannonsCountTime": 0, "spawnDelayMax": 0, "spawnGroupDelayMin": 0,
                           "spawnGroupDelayMax": 0, "spawnStartDelay": 0},
         "eventSpawner": {"eventDelayMin": 0, "eventDelayMax": 0, "eventSignalTime": 0,
                          "spawnStartDelay": 0}})",
     ""},
    {"SoundHeldForAnHour", "assets/s.json",
     R"({"type": "SoundBank", "sounds": [{"name": "a", "voices": [{"duration": 3600,
         "release": 3600, "delay": 3600}]}], "music": [{"name": "m", "beats": 1000}]})",
     ""},
    // What would never end or would not fit in memory.
    {"LevelThatNeverEnds", "levels/l.json", R"({"time": 3e38})", "/time"},
    {"GroupOfTwoBillionCannons", "levels/l.json",
     R"({"cannonSpawner": {"startCannons": 2000000000}})", "/cannonSpawner/startCannons"},
    {"GroupGrowingToTwoBillion", "levels/l.json",
     R"({"cannonSpawner": {"maxCannons": 2000000000}})", "/cannonSpawner/maxCannons"},
    {"EventThatNeverComes", "levels/l.json", R"({"eventSpawner": {"eventDelayMin": 1e30}})",
     "/eventSpawner/eventDelayMin"},
    {"TwoBillionEnemies", "templates/t.json",
     R"({"components": [{"type": "Game", "enemiesCount": 2000000000}]})",
     "/components/0/enemiesCount"},
    {"SpawnRingOfTwoBillion", "templates/t.json",
     R"({"components": [{"type": "PlayerSpawner", "players": 2000000000}]})",
     "/components/0/players"},
    {"StartThatNeverComes", "templates/t.json",
     R"({"components": [{"type": "Game", "startLevelDelay": 1e9}]})",
     "/components/0/startLevelDelay"},
    {"SoundThatNeverEnds", "assets/s.json",
     R"({"type": "SoundBank", "sounds": [{"name": "a", "voices": [{"duration": 1e30}]}]})",
     "/sounds/0/voices/0/duration"},
    {"LoopOfEndlessBeats", "assets/s.json",
     R"({"type": "SoundBank", "music": [{"name": "m", "beats": 1e30}]})", "/music/0/beats"},
};

// SceneFixture already brings the GoogleTest base class, so only the parameter interface is added.
// GetParam may be called only in TEST_P bodies, not in the TEST_F below.
class ContentLimits : public arena::testing::SceneFixture,
                      public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ContentLimits, HoldCountsAndTimesAndAdmitEveryValueWithAMeaning) {
  const LimitCase& c = GetParam();
  AddContent(c.file, c.text);
  arena::testing::ExpectLoadOutcome(
      [&] {
        // The level rows name no type in their JSON, so LoadRecord is told to read them as
        // LevelSettings.
        if (c.file.starts_with("levels/"))
          Assets().LoadRecord(c.file, *engine::TypeRegistry::Instance().Of<LevelSettings>());
        else if (c.file.starts_with("assets/"))
          Assets().LoadAsset(c.file);
        else
          Assets().LoadTemplate(c.file);
      },
      c.pointer.empty() ? "" : c.file, c.pointer, "above the limit");
}

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ContentLimits, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The table shows only that edge values load; this shows they are not clamped, as 5 start cannons
// stay 5 beside a maximum of 3.
TEST_F(ContentLimits, EdgeValuesLoadAsWritten) {
  AddContent("levels/l.json", R"({"time": -5, "cannonSpawner": {"startCannons": 5,
      "maxCannons": 3, "spawnTotalTime": 0}, "eventSpawner": {"eventDelayMax": 0}})");
  const auto record = std::dynamic_pointer_cast<LevelSettings>(
      Assets().LoadRecord("levels/l.json", *engine::TypeRegistry::Instance().Of<LevelSettings>()));
  // The cast gives null for a record of another type, so stop here before anything is
  // dereferenced.
  ASSERT_TRUE(record && record->cannonSpawner && record->eventSpawner);
  // Exact comparison works because -5 and 0 have exact float values.
  EXPECT_EQ(record->time, -5.0f);
  EXPECT_EQ(record->cannonSpawner->startCannons, 5);
  EXPECT_EQ(record->cannonSpawner->maxCannons, 3);
  EXPECT_EQ(record->cannonSpawner->spawnTotalTime, 0.0f);
  EXPECT_EQ(record->eventSpawner->eventDelayMax, 0.0f);
}

}  // namespace
