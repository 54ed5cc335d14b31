#include "app/runner/GameBridge.h"

#include <cstdlib>

#include "app/runner/StateHash.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Scene.h"
#include "game/character/Player.h"
#include "game/match/Game.h"

namespace arena::GameBridge {

namespace {

// Counts the end steps of the run's matches by result; it sits on the controller's object.
class MatchTally : public engine::Component {
 public:
  int wins = 0;
  int defeats = 0;
};

Game* SceneGame(engine::Scene& scene) {
  return scene.FindFirst<Game>();
}

MatchTally* FindTally(engine::Scene& scene) {
  return scene.FindFirst<MatchTally>();
}

template <class E>
std::string NameOf(E value) {
  const engine::EnumInfo* info = engine::TypeRegistry::Instance().FindEnum(typeid(E));
  return info ? info->NameOf(static_cast<int>(value)) : std::to_string(static_cast<int>(value));
}

nlohmann::json Position(const engine::SceneObject& o) {
  const engine::Vec3 p = o.Position();
  return nlohmann::json::array({p.x, p.y, p.z});
}

nlohmann::json CharacterReport(const Player& player) {
  return {{"state", NameOf(player.state())},
          {"isDead", player.isDead()},
          {"position", Position(player.Owner())}};
}

}  // namespace

void Configure(engine::Scene& scene, const RunOptions& options) {
  Game* game = SceneGame(scene);
  if (!game)
    return;
  if (options.resetProgress)
    game->resetProgress = true;
  auto* tally = game->Owner().AddComponent<MatchTally>();
  const engine::Ref<MatchTally> ref(tally);
  game->OnWin.AddListener([ref] {
    if (ref)
      ++ref->wins;
  });
  game->OnDefeat.AddListener([ref] {
    if (ref)
      ++ref->defeats;
  });
}

std::string RunCommand(engine::Scene& scene, const ScriptCommand& command) {
  Game* game = SceneGame(scene);
  if (!game)
    return "the scene has no Game";
  const std::string& c = command.command;
  if (c == "findgame") {
    game->FindGame();
  } else if (c == "win") {
    game->Win();
  } else if (c == "defeat") {
    game->Defeat();
  } else if (c == "gotomenu") {
    game->GoToMenu();
  } else if (c == "kill" && command.args.at(0) == "local") {
    Player* local = game->localPlayer();
    if (!local)
      return "there is no local player to kill";
    local->Kill();
  } else if (c == "kill") {
    const size_t index = std::strtoull(command.args.at(1).c_str(), nullptr, 10);
    const auto& enemies = game->enemies();
    if (index < enemies.size() && enemies[index])
      enemies[index]->Kill();
  } else {
    return "command '" + c + "' is not available yet";
  }
  return "";
}

int MatchesEnded(engine::Scene& scene) {
  const MatchTally* tally = FindTally(scene);
  return tally ? tally->wins + tally->defeats : 0;
}

void FillReport(engine::Scene& scene, nlohmann::json& report) {
  const Game* game = SceneGame(scene);
  const MatchTally* tally = FindTally(scene);
  report["state"] = game ? nlohmann::json(NameOf(game->state())) : nlohmann::json();
  report["currentLevelId"] = game ? nlohmann::json(game->currentLevelId()) : nlohmann::json();
  report["localPlayerSkin"] = game ? nlohmann::json(game->localPlayerSkin()) : nlohmann::json();
  if (const PlayerProgress* progress = Game::playerProgress()) {
    report["progress"] = {{"currentLevel", progress->currentLevel},
                          {"currentSkin", progress->currentSkin},
                          {"isNewSkin", progress->isNewSkin}};
  } else {
    report["progress"] = nullptr;
  }
  report["levelTimeLeft"] = game ? nlohmann::json(game->levelTimeLeft()) : nlohmann::json();
  const Player* local = game ? game->localPlayer() : nullptr;
  report["localPlayer"] = local ? CharacterReport(*local) : nlohmann::json();
  nlohmann::json enemies = nlohmann::json::array();
  if (game) {
    for (const engine::Ref<Player>& enemy : game->enemies()) {
      if (!enemy)
        continue;
      nlohmann::json entry = CharacterReport(*enemy);
      entry["name"] = enemy->Owner().name;
      enemies.push_back(std::move(entry));
    }
  }
  report["enemies"] = std::move(enemies);
  report["matches"] = {{"wins", tally ? tally->wins : 0}, {"defeats", tally ? tally->defeats : 0}};
  const MatchStats stats = game ? game->stats : MatchStats{};
  report["stats"] = {{"cannons", stats.cannons}, {"charges", stats.charges},
                     {"signals", stats.signals}, {"events", stats.events},
                     {"hits", stats.hits},       {"deaths", stats.deaths},
                     {"dodges", stats.dodges}};
}

void HashState(engine::Scene& scene, StateHash& hash) {
  const Game* game = SceneGame(scene);
  if (!game)
    return;
  hash.Value(static_cast<int32_t>(game->state()));
  hash.Value(game->levelTimeLeft());
  hash.Value(game->currentLevelId());
}

}  // namespace arena::GameBridge
