// arena-web: the game in a browser page. The same content and main scene as arena-sim and
// arena, read from the bundle the page preloads (/content, fonts in /fonts); progress in the
// browser's storage; frames from requestAnimationFrame; touches from the page. The page reads
// the game's state through arena_state (and its frame times through arena_frame_times); with
// its test hooks on it also runs match commands through arena_command.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/runner/GameBridge.h"
#include "app/runner/Options.h"
#include "app/runner/ScreenReport.h"
#include "app/runner/Script.h"
#include "app/runner/Session.h"
#include "engine/content/ContentError.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/BrowserWindow.h"
#include "game/character/Player.h"
#include "game/match/Game.h"

// JavaScript, which clang-format would mangle.
// clang-format off
// The value of seed in the page's address (?seed=N) as a string the caller frees, null when
// the address has none.
EM_JS(char*, ArenaAddressSeed, (), {
  var seed = new URLSearchParams(window.location.search).get('seed');
  if (seed === null)
    return 0;
  var size = lengthBytesUTF8(seed) + 1;
  var text = _malloc(size);
  stringToUTF8(seed, text, size);
  return text;
});
// clang-format on

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr const char* kContentDir = "/content";
constexpr const char* kFontDir = "/fonts";
// Touch changes kept for the page to read back.
constexpr size_t kTouchLog = 64;

// The game the page runs: its session and its window, alive as long as the page.
struct WebGame {
  explicit WebGame(arena::RunOptions options) : session(std::move(options), {}) {}

  /// Steps the game by one frame with the page's touches, keeping the most recent changes.
  void Frame(float dt, const std::vector<engine::Touch>& touches) {
    session.Frame(dt, touches);
    const long long frame = session.Scene().time.frameCount;
    for (const engine::Touch& t : touches) {
      // A held finger is stationary every frame; only its changes are worth keeping.
      if (t.phase == engine::TouchPhase::Stationary)
        continue;
      touchLog.push_back({frame, t});
      if (touchLog.size() > kTouchLog)
        touchLog.pop_front();
    }
  }

  arena::Session session;
  engine::platform::BrowserWindow window;
  std::deque<std::pair<long long, engine::Touch>> touchLog;
  // The last text handed to the page; it stays valid until the next call.
  std::string answer;
};

const char* PhaseName(engine::TouchPhase phase) {
  switch (phase) {
    case engine::TouchPhase::Began:
      return "began";
    case engine::TouchPhase::Moved:
      return "moved";
    case engine::TouchPhase::Stationary:
      return "stationary";
    case engine::TouchPhase::Ended:
      return "ended";
    default:
      return "cancelled";
  }
}

// Whether the local player is a simulated physics body (one that steering can move).
bool LocalPlayerHasBody(engine::Scene& scene) {
  const Game* game = scene.FindFirst<Game>();
  const Player* local = game ? game->localPlayer() : nullptr;
  const auto* body = local ? local->Owner().GetComponent<engine::Rigidbody>() : nullptr;
  return body && !body->isKinematic;
}

std::unique_ptr<WebGame>& Running() {
  static std::unique_ptr<WebGame> game;
  return game;
}

// Tells the page why the game cannot run (it shows the message in place of the game).
void ShowFault(const std::string& message) {
  std::fprintf(stderr, "arena-web: %s\n", message.c_str());
  EM_ASM(
      {
        if (Module.showFault)
          Module.showFault(UTF8ToString($0));
      },
      message.c_str());
}

}  // namespace

extern "C" {

/// The game's state as JSON: the simulator's report fields (state, level, progress, the local
/// player and enemies, ...), `localPlayerHasBody`, `screen` (the shown texts and buttons in
/// page pixels), `touches` (the page's most recent touch changes as the game got them: `frame`,
/// `finger`, `phase`, `position` in reference pixels), `page` (the canvas's size in page
/// pixels), `pixelRatio` (framebuffer pixels per page pixel), `paused` and `sound` (`context`:
/// the page's audio "running", "suspended", "closed" or "none"; `muted`; the `music` loop
/// playing; the `lastCue` raised). Null before the game runs.
EMSCRIPTEN_KEEPALIVE const char* arena_state() {
  WebGame* game = Running().get();
  if (!game)
    return nullptr;
  nlohmann::json state = game->session.Report();
  const engine::Vec2 page = game->window.PageSize();
  state["localPlayerHasBody"] = LocalPlayerHasBody(game->session.Scene());
  state["screen"] = arena::ScreenReport(game->session.Scene(), page, game->window.SafeArea());
  nlohmann::json touches = nlohmann::json::array();
  for (const auto& [frame, touch] : game->touchLog) {
    touches.push_back({{"frame", frame},
                       {"finger", touch.fingerId},
                       {"phase", PhaseName(touch.phase)},
                       {"position", {touch.position.x, touch.position.y}}});
  }
  state["touches"] = std::move(touches);
  state["page"] = nlohmann::json::array({page.x, page.y});
  state["pixelRatio"] = game->window.PixelRatio();
  state["paused"] = game->window.Paused();
  engine::Audio& audio = game->session.Audio();
  state["sound"] = {{"context", game->window.SoundState()},
                    {"muted", audio.Muted()},
                    {"music", audio.Music()},
                    {"lastCue", audio.LastRaised()}};
  game->answer = state.dump();
  return game->answer.c_str();
}

/// The page's recent frame times as JSON: `frames` drawn so far, `intervalsMs` between drawn
/// frames and `workMs` spent in each, oldest first. Null before the game runs.
EMSCRIPTEN_KEEPALIVE const char* arena_frame_times() {
  WebGame* game = Running().get();
  if (!game)
    return nullptr;
  const engine::platform::FrameTimes times = game->window.RecentFrames();
  game->answer = nlohmann::json{
      {"frames", times.frames},
      {"intervalsMs", times.intervalsMs},
      {"workMs",
       times.workMs}}.dump();
  return game->answer.c_str();
}

/// Runs match commands in the simulator's script language, one per line without the time
/// ("win", "defeat", "findgame", "gotomenu", "kill local", "kill enemy I"), at once. Returns ""
/// or what was wrong.
EMSCRIPTEN_KEEPALIVE const char* arena_command(const char* commands) {
  WebGame* game = Running().get();
  if (!game)
    return "the game is not running";
  std::string script;
  for (const char* c = commands; *c; ++c) {
    if (c == commands || c[-1] == '\n')
      script += "0 ";
    script += *c;
  }
  const arena::ParsedScript parsed = arena::ParseScript(script);
  game->answer = parsed.error;
  for (const arena::ScriptCommand& command : parsed.commands) {
    if (game->answer.empty())
      game->answer = arena::GameBridge::RunCommand(game->session.Scene(), command);
  }
  return game->answer.c_str();
}

}  // extern "C"

int main() {
  engine::Log::SetSink(&engine::Log::WriteToStandardStreams);
  arena::RunOptions options;
  options.contentDir = kContentDir;
  // ?seed=N in the address plays that seed's roster and hazards again; without it every visit
  // plays a fresh one.
  if (char* text = ArenaAddressSeed()) {
    const std::string seed(text);
    std::free(text);
    options.seed = arena::ParseSeed(seed);
    if (!options.seed) {
      ShowFault("?seed= needs a whole number of 0 or more, not '" + seed + "'");
      return 2;
    }
  }
  try {
    Running() = std::make_unique<WebGame>(options);
  } catch (const engine::ContentError& e) {
    ShowFault(std::string("content fault: ") + e.what());
    return 1;
  }
  WebGame& game = *Running();
  // In the page's console, to play this game again with ?seed=N.
  std::fprintf(stderr, "seed: %llu\n", static_cast<unsigned long long>(game.session.Seed()));
  std::string error;
  if (!game.window.Open(kCanvas, kFontDir, error)) {
    ShowFault(error);
    return 1;
  }
  // Without Web Audio the game is played silent.
  if (!game.window.StartSound(game.session.Audio(), error))
    std::fprintf(stderr, "arena-web: %s; playing without sound\n", error.c_str());
  game.window.Run(
      game.session.Scene(), game.session.Assets().Source(),
      [&game](float dt, const std::vector<engine::Touch>& touches) { game.Frame(dt, touches); });
  return 0;
}
