#include "app/runner/Session.h"

#include <cstdio>
#include <filesystem>

#include "app/runner/GameBridge.h"
#include "app/runner/StateHash.h"
#include "engine/Engine.h"
#include "engine/core/Random.h"
#include "engine/ui/ReferenceScreen.h"
#include "game/GameTypes.h"
#include "game/util/SystemExt.h"

#if defined(__EMSCRIPTEN__)
#include "engine/prefs/BrowserPrefs.h"
#endif

#ifndef ARENA_SOURCE_CONTENT_DIR
#define ARENA_SOURCE_CONTENT_DIR "content"
#endif

namespace arena {

namespace {
using engine::kTimeEpsilon;
// Time a built-in player may take beyond the longest match before the next one ends: a look
// at the menu, a tap, and more.
constexpr double kAutoplaySlackSeconds = 60;

std::unique_ptr<engine::PrefsStore> OpenStore(const RunOptions& options) {
#if defined(__EMSCRIPTEN__)
  // The page keeps progress in the browser's storage; there is no file to name.
  (void)options;
  return std::make_unique<engine::BrowserPrefs>(engine::LocalStorage());
#else
  return std::make_unique<engine::SqlitePrefs>(
      options.prefsFile.empty() ? engine::SqlitePrefs::DefaultPath() : options.prefsFile);
#endif
}

// The settings store: beside the progress store on the desktop, under keys of their own in the
// browser's storage. None when the progress store cannot be used at all: the game then plays
// with the default settings.
std::unique_ptr<engine::PrefsStore> OpenSettings(const engine::PrefsStore& progress) {
#if defined(__EMSCRIPTEN__)
  (void)progress;
  return std::make_unique<engine::BrowserPrefs>(engine::LocalStorage());
#else
  const auto* store = dynamic_cast<const engine::SqlitePrefs*>(&progress);
  if (!store || !store->IsOpen())
    return nullptr;
  const std::filesystem::path beside =
      std::filesystem::path(store->Path()).parent_path() / "settings.sqlite";
  return std::make_unique<engine::SqlitePrefs>(beside.string());
#endif
}

engine::TouchPhase PhaseOf(const std::string& name) {
  if (name == "began")
    return engine::TouchPhase::Began;
  if (name == "moved")
    return engine::TouchPhase::Moved;
  if (name == "stationary")
    return engine::TouchPhase::Stationary;
  if (name == "ended")
    return engine::TouchPhase::Ended;
  return engine::TouchPhase::Canceled;
}
}  // namespace

std::string Session::ResolveContentDir(const std::string& option) {
  if (!option.empty())
    return option;
  std::error_code ec;
  if (std::filesystem::is_directory(ARENA_SOURCE_CONTENT_DIR, ec))
    return ARENA_SOURCE_CONTENT_DIR;
  return "content";
}

Session::Session(RunOptions options, std::vector<ScriptCommand> script)
    : options_(std::move(options)),
      // A run without a seed plays a fresh one, taken as the enemies' picks take theirs.
      seed_(options_.seed ? *options_.seed : SystemExt::LocalTimeSeed()),
      script_(std::move(script)) {
  engine::RegisterEngineTypes();
  RegisterGameTypes();
  // One seed makes every random source of the game repeatable.
  engine::Random::Seed(seed_);
  SystemExt::Seed(static_cast<uint32_t>(seed_));
  assets_ = std::make_unique<engine::AssetDatabase>(
      std::make_unique<engine::DirectorySource>(ResolveContentDir(options_.contentDir)));
  prefs_ = OpenStore(options_);
  settings_ = OpenSettings(*prefs_);
  audio_ = std::make_unique<engine::Audio>(settings_.get());
  scene_ = std::make_unique<engine::Scene>();
  scene_->prefs = prefs_.get();
  scene_->audio = audio_.get();
  assets_->LoadScene("scenes/" + options_.scene + ".json", *scene_);
  GameBridge::Configure(*scene_, options_);
  if (options_.autoplay) {
    autoplayer_.emplace();
    if (const std::string problem = GameBridge::AutoplayProblem(*scene_); !problem.empty())
      stalled_ = "--autoplay cannot play scenes/" + options_.scene + ".json: " + problem;
    autoplayPatience_ = GameBridge::LongestMatch(*scene_) + kAutoplaySlackSeconds;
  }
}

Session::~Session() {
  // The scene goes before the content it was built from.
  scene_.reset();
}

bool Session::ProgressSaved() const {
  return prefs_->Usable() && prefs_->FailedSaves() == 0;
}

void Session::RunCommand(const ScriptCommand& c) {
  if (const std::string error = GameBridge::RunCommand(*scene_, c); !error.empty())
    std::fprintf(stderr, "arena-sim: script line %d: %s\n", c.line, error.c_str());
}

void Session::RunDueCommands() {
  for (const ScriptCommand* c : dueCommands_)
    RunCommand(*c);
  dueCommands_.clear();
}

void Session::Frame(float dt, const std::vector<engine::Touch>& liveTouches) {
  const double frameTime = scene_->time.time + dt;
  // Touches are the frame's input; the other commands act once the frame's starts have run,
  // so a command at time 0 meets the started scene as a touch would.
  while (nextCommand_ < script_.size() && script_[nextCommand_].time <= frameTime + kTimeEpsilon) {
    const ScriptCommand& c = script_[nextCommand_++];
    if (c.command == "quit") {
      quit_ = true;
      RunDueCommands();
      return;
    }
    if (c.command == "touch") {
      const engine::Vec2 p(static_cast<float>(*ParseNumber(c.args[1])),
                           static_cast<float>(*ParseNumber(c.args[2])));
      touches_.Finger(PhaseOf(c.args[0]), p);
    } else if (c.command == "fingers") {
      touches_.Fingers(static_cast<int>(*ParseInteger(c.args[0])),
                       engine::kReferenceScreenSize * 0.5f);
    } else {
      dueCommands_.push_back(&c);
    }
  }
  // The frame's list keeps its storage from frame to frame.
  const std::vector<engine::Touch> scripted = touches_.NextFrame();
  frameTouches_.assign(scripted.begin(), scripted.end());
  frameTouches_.insert(frameTouches_.end(), liveTouches.begin(), liveTouches.end());
  if (autoplayer_) {
    const std::vector<engine::Touch>& played = autoplayer_->NextFrame(*scene_);
    frameTouches_.insert(frameTouches_.end(), played.begin(), played.end());
  }
  scene_->input.SetTouches(frameTouches_);
  scene_->Step(dt, [this] { RunDueCommands(); });
  if (autoplayer_)
    WatchAutoplay();
}

void Session::WatchAutoplay() {
  const int ended = GameBridge::MatchesEnded(*scene_);
  const double now = scene_->time.time;
  if (ended != matchesSeen_) {
    matchesSeen_ = ended;
    lastMatchEnd_ = now;
  } else if (stalled_.empty() && now - lastMatchEnd_ > autoplayPatience_) {
    stalled_ = "--autoplay: no match ended in " +
               std::to_string(static_cast<long long>(autoplayPatience_)) +
               " s of game time; the run cannot go on";
  }
}

bool Session::Finished() const {
  if (quit_ || !stalled_.empty())
    return true;
  const double now = scene_->time.time;
  if (options_.seconds)
    return now >= *options_.seconds - kTimeEpsilon;
  // The window draws its set number of frames, the game running on past the script's end.
  if (options_.frames)
    return false;
  if (options_.autoplay)
    return GameBridge::MatchesEnded(*scene_) >= options_.matches;
  const double last = script_.empty() ? 0.0 : script_.back().time;
  return nextCommand_ >= script_.size() && now >= last + 1.0 - kTimeEpsilon;
}

nlohmann::json Session::Report() {
  nlohmann::json report;
  report["seed"] = seed_;
  report["frames"] = scene_->time.frameCount;
  report["time"] = scene_->time.time;
  GameBridge::FillReport(*scene_, report);
  report["progressSaved"] = ProgressSaved();
  StateHash hash;
  hash.Scene(*scene_);
  GameBridge::HashState(*scene_, hash);
  report["stateHash"] = hash.Hex();
  return report;
}

}  // namespace arena
