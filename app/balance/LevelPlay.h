#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/runner/Options.h"

namespace arena {

/// What killed the local player, by the hazard the deadly charge came from.
enum class HazardKind { Cannon, CannonsEvent, Saw, Laser, Spikes, Other };
inline constexpr int kHazardKinds = 6;
/// The name of a kind as the balance table heads its column ("cannon", "cannons", ...).
const char* HazardName(HazardKind kind);

/// One match of one level played by the built-in player.
struct LevelPlay {
  int level = 0;
  uint64_t seed = 0;
  bool won = false;
  /// Seconds from the start of play to the match's end (the death, or the timer running out).
  double survived = 0;
  /// The level's time.
  double levelTime = 0;
  /// For a defeat: what killed the local player.
  HazardKind killedBy = HazardKind::Other;
};

/// Plays level `level` once with seed `seed` and the built-in player, from a store of its own,
/// with the content and frame duration of `base`; the log is dropped. Runs in this process, and
/// as the game's state is the process's, once per process. Content faults throw.
LevelPlay PlayLevel(const RunOptions& base, int level, uint64_t seed);

/// The number of levels in the catalogue of `base`'s scene (loads the content).
int CatalogueSize(const RunOptions& base);

/// A play as one line of text, and back.
std::string LevelPlayLine(const LevelPlay& play);
std::optional<LevelPlay> ParseLevelPlayLine(const std::string& line);

}  // namespace arena
