// The cannons line of the match controller: the ring of cannon points of the current level,
// drawn as a closed line in the order of the points' numbers.
#include <algorithm>

#include "engine/render/LineRenderer.h"
#include "game/hazards/CannonSpawner.h"
#include "game/hazards/SpawnPoint.h"
#include "game/match/Game.h"
#include "game/match/Level.h"

void Game::RedrawCannonsLine() {
  auto* line = Owner().GetComponent<engine::LineRenderer>();
  const Level* level = currentLevel_.Get();
  const auto* spawner = level ? level->Owner().GetComponent<CannonSpawner>() : nullptr;
  // Without a line, a spawner or points there is nothing to draw: the line keeps what it shows.
  if (!line || !spawner)
    return;
  std::vector<const SpawnPoint*> points;
  for (const CannonSpawner::SpawnPointData& data : spawner->spawnPointsData()) {
    if (data.obj)
      points.push_back(data.obj.Get());
  }
  if (points.empty())
    return;
  std::stable_sort(points.begin(), points.end(),
                   [](const SpawnPoint* a, const SpawnPoint* b) { return a->number < b->number; });
  const int n = static_cast<int>(points.size());
  line->SetPositionCount(n + 1);
  for (int i = 0; i < n; ++i)
    line->SetPosition(i, points[static_cast<size_t>(i)]->Owner().Position());
  line->SetPosition(n, points[0]->Owner().Position());
}
