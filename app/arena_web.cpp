// arena-web: the game in a browser page. The same content and main scene as arena-sim and
// arena, read from the bundle the page preloads (/content, fonts in /fonts); progress in the
// browser's storage; frames from requestAnimationFrame; touches from the page. The page reads
// the game's state through arena_state (and its frame times and allocations through
// arena_frame_times); with its test hooks on it also runs match commands through arena_command.
// Every visit is recorded: after a match the page offers the replay (arena_replay) as a download;
// ?replay=ADDRESS plays a replay from this site instead of a fresh game.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/runner/GameBridge.h"
#include "app/runner/Options.h"
#include "app/runner/Replay.h"
#include "app/runner/ScreenReport.h"
#include "app/runner/Script.h"
#include "app/runner/Session.h"
#include "engine/content/ContentError.h"
#include "engine/content/ContentJson.h"
#include "engine/core/CountAllocations.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/BrowserWindow.h"
#include "game/character/Player.h"
#include "game/match/Game.h"

// JavaScript, which clang-format would mangle.
// clang-format off
// The value of parameter `name` in the page's address (?seed=N) as a string the caller frees
// ("" for one without a value), null when the address has none.
EM_JS(char*, ArenaAddressParameter, (const char* name), {
  var value = new URLSearchParams(window.location.search).get(UTF8ToString(name));
  if (value === null)
    return 0;
  var size = lengthBytesUTF8(value) + 1;
  var text = _malloc(size);
  stringToUTF8(value, text, size);
  return text;
});

// Fetches the replay ?replay= names (on this site only) and hands its text to
// arena_start_replay; a fault goes to the page's fault screen. Returns whether the address
// names one.
EM_JS(int, ArenaFetchReplay, (), {
  var address = new URLSearchParams(window.location.search).get('replay');
  if (address === null)
    return 0;
  var fault = function(message) {
    if (Module.showFault)
      Module.showFault('the replay ' + address + ' ' + message);
  };
  var url = new URL(address, window.location.href);
  if (url.origin !== window.location.origin) {
    fault('is not on this site');
    return 1;
  }
  fetch(url.href).then(function(response) {
    if (!response.ok)
      throw new Error('cannot be read (HTTP ' + response.status + ')');
    return response.text();
  }).then(function(text) {
    var size = lengthBytesUTF8(text) + 1;
    var copy = _malloc(size);
    stringToUTF8(text, copy, size);
    _arena_start_replay(copy);
    _free(copy);
  }, function(e) { fault(e.message); });
  return 1;
});

// Shows or hides the page's replay download link.
EM_JS(void, ArenaOfferReplay, (int offered), {
  if (Module.offerReplay)
    Module.offerReplay(offered !== 0);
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
  /// A fresh game, recorded from its first frame.
  explicit WebGame(arena::RunOptions options) : session(std::move(options), {}) {
    const PlayerProgress start = session.StartingProgress();
    replayName = "arena-" + arena::ReplayFileName(std::time(nullptr), start.currentLevel);
    session.Record([this](std::string_view lines) { replay.append(lines); }, "arena-web");
  }
  /// A recorded game played again.
  WebGame(arena::RunOptions options, arena::Replay recorded)
      : session(std::move(options), {}, std::move(recorded)) {}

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
    // The replay is offered on the result screen, and taken away when the next match starts.
    const bool offer = !session.Playback() &&
                       arena::GameBridge::MatchesEnded(session.Scene()) > 0 &&
                       arena::GameBridge::AtMenu(session.Scene());
    if (offer != replayOffered) {
      replayOffered = offer;
      ArenaOfferReplay(offer ? 1 : 0);
    }
    if (const arena::ReplayPlayback* playback = session.Playback();
        playback && playback->Over() && !verdictShown) {
      verdictShown = true;
      std::fprintf(stderr, "arena-web: %s\n", playback->Verdict().c_str());
    }
  }

  arena::Session session;
  engine::platform::BrowserWindow window;
  std::deque<std::pair<long long, engine::Touch>> touchLog;
  // The visit's replay so far (without its end line), and the name it is offered under.
  std::string replay;
  std::string replayName;
  bool replayOffered = false;
  bool verdictShown = false;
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
  return body && !body->IsKinematic();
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

// Builds the page's game with `make` (handed the page's options), opens the window and hands
// the frames to the browser. Returns the program's exit status.
template <class Make>
int StartGame(Make make) {
  arena::RunOptions options;
  options.contentDir = kContentDir;
  try {
    Running() = make(std::move(options));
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

}  // namespace

extern "C" {

/// The game's state as JSON: the simulator's report fields (state, level, progress, the local
/// player and enemies, ...), `localPlayerHasBody`, `screen` (the shown texts and buttons in
/// page pixels), `touches` (the page's most recent touch changes as the game got them: `frame`,
/// `finger`, `phase`, `position` in reference pixels), `page` (the canvas's size in page
/// pixels), `pixelRatio` (framebuffer pixels per page pixel), `paused`, `sound` (`context`:
/// the page's audio "running", "suspended", "closed" or "none"; `muted`; the `music` loop
/// playing; the `lastCue` raised), and for a replay played again `replay` (`over`,
/// `reproduced`, `verdict`). Null before the game runs.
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
  if (const arena::ReplayPlayback* playback = game->session.Playback()) {
    state["replay"] = {{"over", playback->Over()},
                       {"reproduced", playback->Reproduced()},
                       {"verdict", playback->Verdict()}};
  }
  engine::Audio& audio = game->session.Audio();
  state["sound"] = {{"context", game->window.SoundState()},
                    {"muted", audio.Muted()},
                    {"music", audio.Music()},
                    {"lastCue", audio.LastRaised()}};
  game->answer = state.dump();
  return game->answer.c_str();
}

/// The page's recent frame times as JSON: `frames` drawn so far, `intervalsMs` between drawn
/// frames, `workMs` spent in each, `stepMs` of that stepping the game, the heap `allocations`
/// each made and whether each was `steady` (neither it nor the one before created or destroyed
/// an object or resized the canvas), oldest first. Null before the game runs.
EMSCRIPTEN_KEEPALIVE const char* arena_frame_times() {
  WebGame* game = Running().get();
  if (!game)
    return nullptr;
  const engine::platform::FrameTimes times = game->window.RecentFrames();
  game->answer =
      nlohmann::json{{"frames", times.frames},           {"intervalsMs", times.intervalsMs},
                     {"workMs", times.workMs},           {"stepMs", times.stepMs},
                     {"allocations", times.allocations}, {"steady", times.steady}}
          .dump();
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
      game->answer = game->session.RunCommandNow(command);
  }
  return game->answer.c_str();
}

/// The visit's replay so far, closed with the end line of the game as it stands; empty for a
/// replay being played again.
EMSCRIPTEN_KEEPALIVE const char* arena_replay() {
  WebGame* game = Running().get();
  if (!game || game->session.Playback())
    return "";
  game->answer = game->replay + game->session.ReplayEndLine();
  return game->answer.c_str();
}

/// The file name the replay is offered under ("arena-2024-05-01_18-30-05_level03.replay").
EMSCRIPTEN_KEEPALIVE const char* arena_replay_name() {
  WebGame* game = Running().get();
  return game ? game->replayName.c_str() : "";
}

/// Plays the text of a replay (fetched for ?replay=) in place of a fresh game.
EMSCRIPTEN_KEEPALIVE void arena_start_replay(const char* text) {
  const std::string replayText(text);
  if (replayText.size() > arena::kMaxReplayBytes) {
    ShowFault("the replay holds more than " + std::to_string(arena::kMaxReplayBytes >> 20) +
              " MiB");
    return;
  }
  arena::ParsedReplay parsed = arena::ParseReplay(replayText);
  if (!parsed.error.empty()) {
    ShowFault(parsed.error);
    return;
  }
  StartGame([&parsed](arena::RunOptions options) {
    return std::make_unique<WebGame>(std::move(options), std::move(parsed.replay));
  });
}

}  // extern "C"

int main() {
  engine::Log::SetSink(&engine::Log::WriteToStandardStreams);
  // ?replay=ADDRESS plays that replay once it has arrived.
  if (ArenaFetchReplay())
    return 0;
  arena::RunOptions options;
  // ?seed=N in the address plays that seed's roster and hazards again; without it every visit
  // plays a fresh one.
  if (char* text = ArenaAddressParameter("seed")) {
    const std::string seed(text);
    std::free(text);
    options.seed = arena::ParseSeed(seed);
    if (!options.seed) {
      ShowFault("?seed= needs a whole number of 0 or more, not '" + engine::Shortened(seed) + "'");
      return 2;
    }
  }
  // ?autoplay: the built-in player presses Play and steers, as `arena --autoplay` does, match
  // after match (to watch the page's frame times over real play).
  if (char* text = ArenaAddressParameter("autoplay")) {
    std::free(text);
    options.autoplay = true;
  }
  return StartGame([&options](arena::RunOptions defaults) {
    defaults.seed = options.seed;
    defaults.autoplay = options.autoplay;
    return std::make_unique<WebGame>(std::move(defaults));
  });
}
