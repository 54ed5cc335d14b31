/*
 * Plays one level to its end in a session of its own and tells how it went, and can pass the
 * result on as a line of text. PlayLevel prepares the options, starts the watch on charges, then
 * steps the session and reads the controller's state after each frame. The watch places a charge
 * with no event above it at its launch and an event's charge at the kill, so it has to be
 * listening before the first frame. The writer and the reader of the text line must keep the same
 * fields in the same order.
 */
#include "app/balance/LevelPlay.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "app/runner/GameBridge.h"
#include "app/runner/Session.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "game/character/Player.h"
#include "game/hazards/Cannon.h"
#include "game/hazards/CannonSpawner.h"
#include "game/hazards/WeaponCharge.h"
#include "game/match/Game.h"
#include "game/match/Level.h"
#include "game/util/GameTags.h"

namespace arena {

namespace {

// Indexed by the value of HazardKind, so the order here must follow the enum's.
constexpr const char* kHazardNames[kHazardKinds] = {"cannon", "cannons", "saw",
                                                    "laser",  "spikes",  "other"};
// How far from a ring cannon's muzzle a charge may start and still be that cannon's.
constexpr float kMuzzleReach = 0.3f;

// The event a charge belongs to, from the tag of the event's root above it.
std::optional<HazardKind> EventOf(const engine::SceneObject& charge) {
  // The climb begins at the charge's own object, and the nearest tagged one decides; with no such
  // tag up to the root the charge counts as free.
  for (const engine::SceneObject* o = &charge; o; o = o->Parent()) {
    if (o->tag == GameTags::Obstacle_saw)
      return HazardKind::Saw;
    if (o->tag == GameTags::Obstacle_laser)
      return HazardKind::Laser;
    if (o->tag == GameTags::Obstacle_spikes)
      return HazardKind::Spikes;
    if (o->tag == GameTags::Obstacle_cannons)
      return HazardKind::CannonsEvent;
  }
  return std::nullopt;
}

// A free charge was fired by a cannon: one of the ring's, or one of a cannons event's.
HazardKind ShooterOf(const WeaponCharge& charge) {
  // Goes by distance alone, so it has to run at the launch, while the charge is still at the
  // muzzle: one starting 0.1 from a ring cannon's spawn point is that cannon's, one 0.5 from each
  // of them belongs to a cannons event.
  const Game* game = Game::Instance();
  const Level* level = game ? game->currentLevel() : nullptr;
  const auto* ring = level ? level->Owner().GetComponent<CannonSpawner>() : nullptr;
  if (ring) {
    for (const CannonSpawner::SpawnPointData& point : ring->spawnPointsData()) {
      const Cannon* cannon = point.spawnedObj.Get();
      if (cannon && cannon->chargeSpawnPoint &&
          glm::distance(cannon->chargeSpawnPoint->Position(), charge.Owner().Position()) <
              kMuzzleReach)
        return HazardKind::Cannon;
    }
  }
  return HazardKind::CannonsEvent;
}

// Notes the hazard of every charge at its launch, and what killed the local player.
class KillWatch {
 public:
  // Both handlers capture this, which is why the watch cannot be copied and must unsubscribe when
  // it goes.
  KillWatch() {
    launch_ = WeaponCharge::OnLaunchBullet.Subscribe([this](WeaponCharge* charge) {
      if (charge && !EventOf(charge->Owner()))
        shooters_.push_back({engine::Ref<WeaponCharge>(charge), ShooterOf(*charge)});
    });
    kill_ = WeaponCharge::OnKill.Subscribe([this](WeaponCharge* charge, Player* player) {
      const Game* game = Game::Instance();
      // The first kill of the local player stands; later ones are ignored.
      if (!charge || !game || player != game->localPlayer() || killedBy_)
        return;
      // The event's tag gives a first answer, and a note made at launch overrides it. The loop
      // runs to the end, so for a charge noted twice the latest launch counts.
      killedBy_ = EventOf(charge->Owner()).value_or(HazardKind::Other);
      for (const auto& [ref, kind] : shooters_) {
        if (ref.Get() == charge)
          killedBy_ = kind;
      }
    });
  }
  ~KillWatch() {
    WeaponCharge::OnLaunchBullet.Unsubscribe(launch_);
    WeaponCharge::OnKill.Unsubscribe(kill_);
  }
  KillWatch(const KillWatch&) = delete;
  KillWatch& operator=(const KillWatch&) = delete;

  std::optional<HazardKind> KilledBy() const { return killedBy_; }

 private:
  uint64_t launch_ = 0;
  uint64_t kill_ = 0;
  std::vector<std::pair<engine::Ref<WeaponCharge>, HazardKind>> shooters_;
  std::optional<HazardKind> killedBy_;
};

// The log of a balance play goes nowhere: the table is its output.
void Drop(const engine::Log::Line&) {}

}  // namespace

const char* HazardName(HazardKind kind) {
  return kHazardNames[static_cast<int>(kind)];
}

LevelPlay PlayLevel(const RunOptions& base, int level, uint64_t seed) {
  RunOptions options = base;
  options.balance.reset();
  options.seed = seed;
  options.autoplay = true;
  options.matches = 1;
  // The level to play is handed over as the player's starting progress.
  PlayerProgress start;
  start.currentLevel = level;
  options.startProgress = start;
  engine::Log::SetSink(&Drop);

  LevelPlay play;
  play.level = level;
  play.seed = seed;
  // Declared before the session so that it hears launches from the start and outlives the session.
  KillWatch watch;
  Session session(options, {});
  std::optional<double> playStart;
  std::optional<double> playEnd;
  while (!session.Finished()) {
    session.Frame(options.dt);
    const Game* game = Game::Instance();
    if (!game)
      continue;
    const double now = session.Scene().time.time;
    // Both times are taken after a frame, so they are exact to one frame: Playing first seen at
    // 3.0 and EndGame at 15.5 gives 12.5 seconds survived. If either state is not seen, survived
    // stays 0.
    if (!playStart && game->state() == GameState::Playing) {
      playStart = now;
      if (const Level* spawned = game->currentLevel(); spawned && spawned->settings)
        play.levelTime = spawned->settings->time;
    }
    if (playStart && !playEnd && game->state() == GameState::EndGame)
      playEnd = now;
  }
  play.won = GameBridge::Matches(session.Scene()).wins > 0;
  if (playStart && playEnd)
    play.survived = *playEnd - *playStart;
  // A defeat without a noted kill is put down to Other.
  if (!play.won)
    play.killedBy = watch.KilledBy().value_or(HazardKind::Other);
  return play;
}

int CatalogueSize(const RunOptions& base) {
  RunOptions options = base;
  options.balance.reset();
  options.seed = 1;
  options.startProgress = PlayerProgress{};
  engine::Log::SetSink(&Drop);
  Session session(options, {});
  // No frame is run, as the scene the session starts with is enough; empty entries of the
  // catalogue count too.
  const Game* game = session.Scene().FindFirst<Game>();
  return game ? static_cast<int>(game->levels.size()) : 0;
}

std::string LevelPlayLine(const LevelPlay& play) {
  char line[160];
  // Seventeen significant digits bring a double back unchanged. Level 3 with seed 42, lost after
  // 12.5 of 30 seconds to a cannons event, reads "3 42 0 12.5 30 1".
  std::snprintf(line, sizeof line, "%d %llu %d %.17g %.17g %d", play.level,
                static_cast<unsigned long long>(play.seed), play.won ? 1 : 0, play.survived,
                play.levelTime, static_cast<int>(play.killedBy));
  return line;
}

std::optional<LevelPlay> ParseLevelPlayLine(const std::string& line) {
  std::istringstream in(line);
  LevelPlay play;
  unsigned long long seed = 0;
  int won = 0;
  int kind = 0;
  // The kind is checked against the range because it later serves as an index into the names.
  if (!(in >> play.level >> seed >> won >> play.survived >> play.levelTime >> kind) || kind < 0 ||
      kind >= kHazardKinds)
    return std::nullopt;
  play.seed = seed;
  play.won = won != 0;
  play.killedBy = static_cast<HazardKind>(kind);
  return play;
}

}  // namespace arena
