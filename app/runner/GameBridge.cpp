#include "app/runner/GameBridge.h"

#include "app/runner/StateHash.h"
#include "engine/core/Scene.h"

namespace arena::GameBridge {

void Configure(engine::Scene&, const RunOptions&) {}

std::string RunCommand(engine::Scene&, const ScriptCommand& command) {
  return "command '" + command.command + "' is not available yet";
}

int MatchesEnded(engine::Scene&) {
  return 0;
}

void FillReport(engine::Scene&, nlohmann::json& report) {
  report["state"] = nullptr;
  report["currentLevelId"] = nullptr;
  report["localPlayerSkin"] = nullptr;
  report["progress"] = nullptr;
  report["levelTimeLeft"] = nullptr;
  report["localPlayer"] = nullptr;
  report["enemies"] = nlohmann::json::array();
  report["matches"] = {{"wins", 0}, {"defeats", 0}};
  report["stats"] = {{"cannons", 0}, {"charges", 0}, {"signals", 0}, {"events", 0},
                     {"hits", 0},    {"deaths", 0},  {"dodges", 0}};
}

void HashState(engine::Scene&, StateHash&) {}

}  // namespace arena::GameBridge
