#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/fixtures/SimRun.h"

namespace {

namespace fs = std::filesystem;
using arena::testing::RunSim;
using arena::testing::TempDir;

// The game's content with the first level of the main scene lasting a whole 60 s, the length
// the hazard schedules are made for, and the roster made immortal when play starts (a binding
// of the scene's own kind), so the unsteered local player survives the whole minute.
std::string ContentWithAMinuteLongFirstLevel(const TempDir& dir) {
  const fs::path content = fs::path(dir.Path()) / "content";
  fs::copy(ARENA_CONTENT_DIR, content, fs::copy_options::recursive);
  const fs::path scene = content / "scenes" / "main.json";
  nlohmann::json json = nlohmann::json::parse(arena::testing::ReadFile(scene.string()));
  for (auto& object : json["objects"]) {
    if (!object.contains("components"))
      continue;
    for (auto& component : object["components"]) {
      if (component["type"] != "Game")
        continue;
      // Added to the scene's own bindings of that moment, which start the enemies' AI.
      component["OnStartGame"].push_back({{"object", object["name"]},
                                          {"component", "Game"},
                                          {"method", "EnableImmortal"},
                                          {"arg", true}});
    }
  }
  std::ofstream(scene) << json.dump(2);
  const fs::path level = content / "levels" / "level01.json";
  nlohmann::json record = nlohmann::json::parse(arena::testing::ReadFile(level.string()));
  record["time"] = 60;
  std::ofstream(level) << record.dump(2);
  return content.string();
}

TEST(HazardScenario, AMinuteOfPlayBringsCannonsEventsChargesAndDodgingEnemies) {
  TempDir dir;
  const std::string content = ContentWithAMinuteLongFirstLevel(dir);
  const std::string script = dir.Write("script.txt", "0.1 findgame\n");
  // Play starts at 3.1 s; the level ends a minute later and its end step follows 2 s after.
  const auto run =
      RunSim({"--content", content, "--prefs", dir.File("prefs.sqlite"), "--seed", "7", "--script",
              script, "--seconds", "66", "--report", dir.File("report.json")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto report = nlohmann::json::parse(arena::testing::ReadFile(dir.File("report.json")));
  const auto& stats = report["stats"];
  EXPECT_GE(stats["cannons"].get<int>(), 10) << stats.dump();
  EXPECT_GE(stats["events"].get<int>(), 3) << stats.dump();
  // Every event of the content announces its charges, and every cannon fires.
  EXPECT_GE(stats["signals"].get<int>(), stats["events"].get<int>()) << stats.dump();
  EXPECT_GE(stats["charges"].get<int>(), stats["cannons"].get<int>()) << stats.dump();
  EXPECT_GE(stats["dodges"].get<int>(), 1) << stats.dump();
  EXPECT_EQ(report["matches"]["wins"].get<int>() + report["matches"]["defeats"].get<int>(), 1);
  // The ring always had a free point for every cannon.
  EXPECT_EQ(run.out.find("Не найдена свободная позиция"), std::string::npos);
}

}  // namespace
