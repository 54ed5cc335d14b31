#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "app/runner/Options.h"
#include "app/runner/Script.h"

namespace engine {
class Scene;
}

namespace arena {

class StateHash;

/// Where the runners meet the game: script commands, report fields and the state hash.
namespace GameBridge {

/// The matches that reached their end step so far, by result.
struct MatchCount {
  int wins = 0;
  int defeats = 0;
};

/// Hands the run's options to the game before its first frame; a scene built to replace
/// another (a content reload) goes on counting from the other's `matchesSoFar`.
void Configure(engine::Scene& scene, const RunOptions& options, MatchCount matchesSoFar = {});
/// Runs one match command of a script; returns an error text when it cannot run.
std::string RunCommand(engine::Scene& scene, const ScriptCommand& command);
MatchCount Matches(engine::Scene& scene);
/// Number of matches that reached their end step so far.
int MatchesEnded(engine::Scene& scene);
/// Whether the game waits on the menu: before the first match, or after a match's end step.
bool AtMenu(engine::Scene& scene);
/// Why a built-in player cannot play the scene (it has no match controller, or no level to
/// play); empty when it can.
std::string AutoplayProblem(engine::Scene& scene);
/// The longest one match of the scene can last, from Play to its end step, in seconds of game
/// time (0 without a match controller).
double LongestMatch(engine::Scene& scene);
/// Adds the game's fields to the report.
void FillReport(engine::Scene& scene, nlohmann::json& report);
/// Adds the game's state (states, timers) to the hash.
void HashState(engine::Scene& scene, StateHash& hash);

}  // namespace GameBridge
}  // namespace arena
