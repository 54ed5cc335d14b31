#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/balance/LevelPlay.h"
#include "app/runner/Options.h"

namespace arena {

/// The plays of one level summed up.
struct LevelBalance {
  int level = 0;
  double levelTime = 0;
  int plays = 0;
  int wins = 0;
  double survivedTotal = 0;
  int deaths[kHazardKinds] = {};
  std::vector<uint64_t> wonSeeds;

  double WinRate() const { return plays ? static_cast<double>(wins) / plays : 0; }
  /// Twice the standard error of the win rate: how far it may move by the seeds' chance alone.
  double Noise() const;
  double MeanSurvival() const { return plays ? survivedTotal / plays : 0; }
};

/// Sums plays up level by level, in level order.
std::vector<LevelBalance> SumUp(const std::vector<LevelPlay>& plays);
/// The table `arena-sim --balance` prints, one row per level.
std::string BalanceTable(const std::vector<LevelBalance>& levels);
/// The same as JSON (the --report of a balance run).
nlohmann::json BalanceReport(const std::vector<LevelBalance>& levels, int seeds);
/// A plot of the win rate per level, with its noise, as an SVG document.
std::string BalancePlot(const std::vector<LevelBalance>& levels, int seeds);

/// `arena-sim --balance`: plays every level asked for over the seeds, each play in a process of
/// its own (the game's state is the process's), several at once; prints the table to standard
/// output (a progress bar on standard error while it plays, when that is a terminal), writes
/// the plot, and the report when asked. Returns the exit status.
int RunBalance(const RunOptions& options);

}  // namespace arena
