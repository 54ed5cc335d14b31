/*
 * Joins the runner to the game's match controller: sets it up, carries out script commands on it
 * and reads its state for reports and hashes. Configure puts a tally on the controller's object
 * and feeds it from the controller's events. The match counts, the menu check and the report's
 * enemies are read from that tally, so before Configure they fall back to zero, true and an empty
 * list. The controller is looked up anew from the scene on every call, and a scene without one is
 * allowed for.
 */
#include "app/runner/GameBridge.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/runner/StateHash.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "game/character/Player.h"
#include "game/character/PlayerSkin.h"
#include "game/match/Game.h"

namespace arena::GameBridge {

namespace {

Game* SceneGame(engine::Scene& scene) {
  // The running controller is known without a walk over the scene, which costs a frame dear.
  Game* game = Game::Instance();
  // The running instance is used only when it belongs to this scene; otherwise the scene is
  // searched, which may give null.
  return game && &game->GetScene() == &scene ? game : scene.FindFirst<Game>();
}

/// How a character looked when last seen: the report's fields, kept as plain values so the
/// frame's look-over reuses their storage instead of building a report every frame.
struct CharacterLook {
  // Set by the first look and kept from then on; until then the other fields are mere defaults.
  bool seen = false;
  // Whether the character was still there at the last refresh. When it is not, the other fields
  // keep what was last seen.
  bool present = false;
  std::string name;
  Player::State state = Player::State::Wait;
  bool isDead = false;
  engine::Vec3 position{0};
  bool hasInfo = false;
  std::string displayName;
  std::shared_ptr<engine::Texture> flag;
  bool hasSkin = false;
  int skin = 0;
  std::optional<engine::Color> color;

  void Take(const Player& player) {
    seen = true;
    name = player.Owner().name;
    state = player.state();
    isDead = player.isDead();
    position = player.Owner().Position();
    // When the info or the skin is missing, the values taken earlier stay in place, so displayName
    // and flag count only with hasInfo, and skin only with hasSkin.
    hasInfo = player.info != nullptr;
    if (player.info) {
      displayName = player.info->Name;
      if (flag != player.info->flag)
        flag = player.info->flag;  // a handle's copy costs two atomic counts a frame
    }
    const PlayerSkin* playerSkin = player.Skin();
    hasSkin = playerSkin != nullptr;
    // Cleared on each look, so a skin without a coloured material does not keep an older colour.
    // The first renderer that has a material supplies it.
    color.reset();
    if (playerSkin) {
      skin = playerSkin->id;
      for (const auto& renderer : playerSkin->coloredRenderers) {
        if (renderer && renderer->sharedMaterial) {
          color = renderer->sharedMaterial->color;
          break;
        }
      }
    }
  }
};

nlohmann::json CharacterReport(const CharacterLook& look);
nlohmann::json CharacterReport(const Player& player);

// Counts the end steps of the run's matches by result, and remembers how the enemies of the
// latest roster were last seen, so a report after the end step (which destroys them) still
// shows who played; it sits on the controller's object.
class MatchTally : public engine::Component {
 public:
  // Both counts start from what Configure passes in and grow by the controller's win and defeat
  // events.
  int wins = 0;
  int defeats = 0;
  // Between an end step (or the menu at start-up) and the next FindGame.
  bool atMenu = false;
  std::vector<CharacterLook> enemiesSeen;

  /// Takes the current look of the latest roster's enemies that are still there.
  void Refresh() {
    // The controller is looked up on the object once, not every frame.
    if (!game_)
      game_ = engine::Ref<Game>(Owner().GetComponent<Game>());
    const Game* game = game_.Get();
    if (!game)
      return;
    const auto& enemies = game->enemies();
    // A list that differs from the kept copy is a new roster: the old looks are dropped and one
    // blank look is made per enemy. That keeps roster_ and enemiesSeen the same length, which the
    // loop below relies on.
    if (enemies != roster_) {
      roster_ = enemies;
      enemiesSeen.assign(enemies.size(), CharacterLook());
    }
    for (size_t i = 0; i < roster_.size(); ++i) {
      if (const Player* enemy = roster_[i].Get()) {
        enemiesSeen[i].Take(*enemy);
        enemiesSeen[i].present = true;
      } else {
        enemiesSeen[i].present = false;
      }
    }
  }

 protected:
  // Looking every frame means that an enemy destroyed later was seen shortly before it went.
  void Update() override { Refresh(); }

 private:
  engine::Ref<Game> game_;
  std::vector<engine::Ref<Player>> roster_;
};

MatchTally* FindTally(engine::Scene& scene) {
  // Configure puts the tally beside the match controller.
  Game* game = SceneGame(scene);
  return game ? game->Owner().GetComponent<MatchTally>() : nullptr;
}

template <class E>
std::string NameOf(E value) {
  // An enum the registry does not know is written as its number.
  const engine::EnumInfo* info = engine::TypeRegistry::Instance().FindEnum(typeid(E));
  return info ? info->NameOf(static_cast<int>(value)) : std::to_string(static_cast<int>(value));
}

nlohmann::json CharacterReport(const CharacterLook& look) {
  const engine::Vec3 p = look.position;
  nlohmann::json report = {{"name", look.name},
                           {"state", NameOf(look.state)},
                           {"isDead", look.isDead},
                           {"position", nlohmann::json::array({p.x, p.y, p.z})}};
  // Keys for what the character lacks are left out, not set to null, so readers must test for
  // them; info without a flag gives an empty string.
  if (look.hasInfo) {
    report["displayName"] = look.displayName;
    report["flag"] = look.flag ? look.flag->ContentPath() : std::string();
  }
  if (look.hasSkin) {
    report["skin"] = look.skin;
    if (const auto& c = look.color)
      report["color"] = {c->r, c->g, c->b, c->a};
  }
  return report;
}

// Goes through the same look as the enemies, so both kinds of report have the same fields.
nlohmann::json CharacterReport(const Player& player) {
  CharacterLook look;
  look.Take(player);
  return CharacterReport(look);
}

}  // namespace

// Call it once per controller, since each call adds its listeners again. The earlier counts are
// carried on: with 2 wins so far, the next win makes 3.
void Configure(engine::Scene& scene, const RunOptions& options, MatchCount matchesSoFar) {
  Game* game = SceneGame(scene);
  if (!game)
    return;
  if (options.resetProgress)
    game->resetProgress = true;
  auto* tally = game->Owner().AddComponent<MatchTally>();
  tally->wins = matchesSoFar.wins;
  tally->defeats = matchesSoFar.defeats;
  // The listeners hold a Ref, not the bare pointer, so an event that comes after the tally is gone
  // does nothing.
  const engine::Ref<MatchTally> ref(tally);
  game->OnWin.AddListener([ref] {
    if (ref)
      ++ref->wins;
  });
  game->OnDefeat.AddListener([ref] {
    if (ref)
      ++ref->defeats;
  });
  // Makes a listener that sets the flag to the given value, true for the two events that lead to
  // the menu and false once players are awaited.
  const auto menu = [ref](bool atMenu) {
    return [ref, atMenu] {
      if (ref)
        ref->atMenu = atMenu;
    };
  };
  game->OnReadyToStart.AddListener(menu(true));
  game->OnEndGame.AddListener(menu(true));
  game->OnWaitingPlayers.AddListener(menu(false));
}

// Returns an empty string when the command was carried out, otherwise what stood in the way. A
// kill needs its arguments in place, as at() throws when one is missing.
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
    // An index past the roster, or an enemy already gone, is passed over without a message: with
    // two enemies, index 2 kills nobody and still returns an empty string.
    const size_t index = std::strtoull(command.args.at(1).c_str(), nullptr, 10);
    const auto& enemies = game->enemies();
    if (index < enemies.size() && enemies[index])
      enemies[index]->Kill();
  } else {
    return "command '" + c + "' is not available yet";
  }
  return "";
}

MatchCount Matches(engine::Scene& scene) {
  const MatchTally* tally = FindTally(scene);
  return tally ? MatchCount{tally->wins, tally->defeats} : MatchCount{};
}

int MatchesEnded(engine::Scene& scene) {
  const MatchCount count = Matches(scene);
  return count.wins + count.defeats;
}

bool AtMenu(engine::Scene& scene) {
  const Game* game = SceneGame(scene);
  const MatchTally* tally = FindTally(scene);
  if (!game || !tally)
    return true;
  const GameState state = game->state();
  // The state alone is not enough: EndGame counts as the menu only after the controller's event
  // has set the flag.
  return tally->atMenu && (state == GameState::Ready || state == GameState::EndGame);
}

std::string AutoplayProblem(engine::Scene& scene) {
  const Game* game = SceneGame(scene);
  if (!game)
    return "the scene has no match controller (Game) to play";
  // Entries may be null, so a catalogue of nothing but empty slots is as unplayable as an empty
  // one.
  const bool playable = std::any_of(game->levels.begin(), game->levels.end(),
                                    [](const auto& level) { return level != nullptr; });
  return playable ? "" : "the level catalogue (Game.levels) holds no level to play";
}

double LongestMatch(engine::Scene& scene) {
  const Game* game = SceneGame(scene);
  if (!game)
    return 0;
  float longestLevel = 0;
  for (const auto& level : game->levels) {
    if (level)
      longestLevel = std::max(longestLevel, level->time);
  }
  // Adds up the phases of a match with the longest level in the catalogue, whichever is current: 5
  // of waiting, 3 before the start, a level of 30 and 2 at the end make 40. Empty entries are
  // skipped.
  return static_cast<double>(game->waitingPlayersTime) + game->startLevelDelay + longestLevel +
         game->endGameDelay;
}

void FillReport(engine::Scene& scene, nlohmann::json& report) {
  const Game* game = SceneGame(scene);
  const MatchTally* tally = FindTally(scene);
  // Without a controller the keys stay and hold null, so the report keeps its shape.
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
  if (MatchTally* seen = FindTally(scene)) {
    // Brings the looks up to this moment, as the last Update may be older than the report.
    seen->Refresh();
    for (const CharacterLook& enemy : seen->enemiesSeen) {
      // An enemy that was gone before its first look has nothing to show.
      if (!enemy.seen)
        continue;
      nlohmann::json report = CharacterReport(enemy);
      report["present"] = enemy.present;
      enemies.push_back(std::move(report));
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

// The values go in by a fixed order and width, the state as 32 bits whatever its enum's type;
// changing either changes the hashes. Without a controller nothing is added.
void HashState(engine::Scene& scene, StateHash& hash) {
  const Game* game = SceneGame(scene);
  if (!game)
    return;
  hash.Value(static_cast<int32_t>(game->state()));
  hash.Value(game->levelTimeLeft());
  hash.Value(game->currentLevelId());
}

}  // namespace arena::GameBridge
