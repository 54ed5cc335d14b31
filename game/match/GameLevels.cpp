// The level catalogue and level spawning of the match controller.
#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/match/Game.h"

std::shared_ptr<LevelSettings> Game::GetLevelByPass(int value) {
  const int v = std::max(value, 1);
  for (const std::shared_ptr<LevelSettings>& record : levels) {
    if (record && record->id == v)
      return record;
  }
  // Past the catalogue the levels loop downwards from loopLevelsFrom. Wide arithmetic: level
  // numbers are unbounded and the loop start is editor data.
  const int64_t count = static_cast<int64_t>(levels.size());
  const int64_t loopFrom = loopLevelsFrom;
  const int64_t cycle = count + 1 - loopFrom;
  const int64_t fromEnd = count + 1 - v;
  const int64_t position = loopFrom - 1 + (cycle == 0 ? fromEnd : fromEnd % cycle);
  if (position >= 0 && position < count)
    return levels[static_cast<size_t>(position)];

  // A catalogue outside the loop's limits: keep to the records there are.
  const int64_t kept = std::clamp<int64_t>(position, 0, std::max<int64_t>(count - 1, 0));
  if (!catalogueFaultReported_) {
    catalogueFaultReported_ = true;
    engine::Log::Error(count == 0 ? "The level catalogue is empty: there is no level to play"
                                  : "The level catalogue (" + std::to_string(count) +
                                        " records, loopLevelsFrom " + std::to_string(loopFrom) +
                                        ") has no record for level " + std::to_string(v) +
                                        "; playing record " + std::to_string(kept + 1) + " instead",
                       this);
  }
  if (count == 0)
    return nullptr;
  return levels[static_cast<size_t>(kept)];
}

bool Game::isOverLastLevel(int num) const {
  return static_cast<int64_t>(num) >= static_cast<int64_t>(levels.size());
}

void Game::SpawnLevel(std::shared_ptr<LevelSettings> settings) {
  if (!settings || !settings->prefab)
    return;
  engine::Scene& scene = GetScene();
  if (currentLevel_)
    scene.Destroy(currentLevel_->Owner());
  currentLevel_ = settings->prefab.Instantiate(scene);

  // The enemies' skin set: the row with the highest levelId not above the current level (the
  // earliest of equals); a row without a set leaves the one in force.
  const LevelSkinData* row = nullptr;
  for (const LevelSkinData& candidate : levelSkinDataList) {
    if (candidate.levelId > currentLevelId_)
      continue;
    if (!row || candidate.levelId > row->levelId)
      row = &candidate;
  }
  if (row && row->aiSkinSettings)
    currentAISkinSettings = row->aiSkinSettings;
}
