/*
 * Lays out a ring of start points once and hands them to new characters at random. Awake fixes the
 * world positions, so moving the centre later does not move the points. Spawn records each
 * character on its point, and that reference alone decides whether the point is free again.
 */
#include "game/character/PlayerSpawner.h"

#include <algorithm>

#include "engine/content/TypeBuilder.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"

bool PlayerSpawner::SpawnPoint::IsFree() const {
  const Player* player = spawnedObj.Get();
  return !player || player->isDead();
}

void PlayerSpawner::Describe(engine::TypeBuilder<PlayerSpawner>& t) {
  t.Field("place", &PlayerSpawner::place);
  t.Field("spawnDistance", &PlayerSpawner::spawnDistance);
  t.Field("spawnHeight", &PlayerSpawner::spawnHeight);
  t.Field("players", &PlayerSpawner::players).Count();
  t.Method("ClearSpawnPoints", &PlayerSpawner::ClearSpawnPoints);
}

void PlayerSpawner::Awake() {
  const engine::SceneObject& centre = place ? *place : Owner();
  const engine::Vec3 ahead = centre.Forward() * spawnDistance;
  const engine::Vec3 origin = centre.Position();
  // The lower bound of zero keeps a negative count from turning into a huge unsigned size.
  spawnPoints.assign(static_cast<size_t>(std::max(players, 0)), SpawnPoint{});
  // Also keeps the division below away from zero.
  if (players <= 0)
    return;
  // With 4 players the step is 90, giving points at 0, 90, 180 and 270 degrees.
  const float step = 360.0f / static_cast<float>(players);
  // Accumulated by repeated addition, not i * step.
  float angle = 0;
  for (SpawnPoint& point : spawnPoints) {
    point.position = engine::AngleAxis(angle, engine::kUp) * ahead + origin;
    // Height is added after the rotation, so it raises the point without changing its place on the
    // ring.
    point.position.y += spawnHeight;
    point.angle = angle;
    angle += step;
  }
}

void PlayerSpawner::ClearSpawnPoints() {
  for (SpawnPoint& point : spawnPoints)
    point.spawnedObj = nullptr;
}

PlayerSpawner::SpawnPoint* PlayerSpawner::GetRandomFreeSpawnPoint() {
  std::vector<SpawnPoint*> free;
  for (SpawnPoint& point : spawnPoints) {
    if (point.IsFree())
      free.push_back(&point);
  }
  if (free.empty())
    return nullptr;
  return free[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(free.size())))];
}

Player* PlayerSpawner::Spawn(const engine::TemplateRef<Player>& prefab) {
  // Checked before instantiating, so that no character is created without a point to stand on.
  const bool anyFree = std::any_of(spawnPoints.begin(), spawnPoints.end(),
                                   [](const SpawnPoint& p) { return p.IsFree(); });
  if (!anyFree) {
    engine::Log::Error("No free spawn point for a new character.", this);
    return nullptr;
  }
  Player* player = prefab.Instantiate(GetScene());
  if (!player)
    return nullptr;
  if (SpawnPoint* point = GetRandomFreeSpawnPoint()) {
    player->Owner().SetPosition(point->position);
    // Occupies the point until this character dies, is gone, or ClearSpawnPoints runs.
    point->spawnedObj = player;
  }
  return player;
}
