#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/match/PlayerProgress.h"

namespace arena {

/// What `arena-sim --balance` plays: every level from `firstLevel` to `lastLevel` over seeds 1
/// to `seeds`, `jobs` processes at once, with the win-rate plot written to `plotFile`.
struct BalanceOptions {
  int seeds = 100;
  int firstLevel = 1;
  std::optional<int> lastLevel;  // none: the catalogue's last
  int jobs = 0;                  // 0: one per processor the run may use
  std::string plotFile = "balance.svg";
};

/// Options shared by `arena` and `arena-sim`.
struct RunOptions {
  std::string contentDir;  // empty: found next to the program or in the working folder
  std::string scene = "main";
  std::string prefsFile;  // empty: the default store location
  // The seed of every random source; none: a fresh one at every launch (the window and the
  // page; arena-sim, the repeatable twin, reads none as 1).
  std::optional<uint64_t> seed;
  float dt = 1.0f / 60.0f;
  std::optional<float> seconds;
  std::optional<std::string> scriptFile;  // "-" is standard input
  std::optional<std::string> reportFile;  // "-" is standard output
  bool autoplay = false;
  int matches = 1;
  bool resetProgress = false;
  // Starts from this progress in a store of the run's own, in memory, instead of the store file
  // (a replay's, or a level the balance plays).
  std::optional<PlayerProgress> startProgress;
  std::optional<std::string> replayFile;  // plays this recorded run
  std::optional<std::string> recordFile;  // records the run's replay into this file
  // arena-sim only: plays the levels over many seeds instead of one run.
  std::optional<BalanceOptions> balance;
  // Window program only.
  std::optional<std::string> screenshotFile;
  std::optional<int> frames;
  int width = 540;
  int height = 960;
};

/// The outcome of reading the command line: options, or a message for a bad one.
struct ParsedOptions {
  RunOptions options;
  std::string error;  // non-empty: the command line is bad
  bool help = false;
};

/// Reads the command line; `windowed` admits the options only `arena` has.
ParsedOptions ParseOptions(const std::vector<std::string>& args, bool windowed);
/// The usage text of the program.
std::string Usage(const std::string& program, bool windowed);

/// Reads a seed (a whole number of 0 or more); nullopt for anything else.
std::optional<uint64_t> ParseSeed(const std::string& text);

/// Reads a number the whole text must consist of.
std::optional<double> ParseNumber(const std::string& text);
std::optional<long long> ParseInteger(const std::string& text);

}  // namespace arena
