#include "app/runner/Session.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "app/runner/GameBridge.h"
#include "app/runner/StateHash.h"
#include "engine/Engine.h"
#include "engine/content/ContentError.h"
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

// The options of a run that plays `replay`: its seed, scene and starting progress.
RunOptions PlayingReplay(RunOptions options, const std::optional<Replay>& replay) {
  if (replay) {
    options.seed = replay->seed;
    options.scene = replay->scene;
    options.startProgress = replay->progress;
    options.resetProgress = replay->resetProgress;
  }
  return options;
}

std::unique_ptr<engine::PrefsStore> OpenStore(const RunOptions& options) {
  if (const auto& start = options.startProgress) {
    auto store = std::make_unique<engine::MemoryPrefs>();
    start->WriteTo(*store);
    return store;
  }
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
  return std::make_unique<engine::BrowserPrefs>(engine::LocalStorage(), "settings");
#else
  const auto* store = dynamic_cast<const engine::SqlitePrefs*>(&progress);
  if (!store || !store->IsOpen())
    return nullptr;
  const std::filesystem::path beside =
      std::filesystem::path(store->Path()).parent_path() / "settings.sqlite";
  return std::make_unique<engine::SqlitePrefs>(beside.string(), "settings");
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

Session::Session(RunOptions options, std::vector<ScriptCommand> script,
                 std::optional<Replay> replay)
    : options_(PlayingReplay(std::move(options), replay)),
      // A run without a seed plays a fresh one, taken as the enemies' picks take theirs.
      seed_(options_.seed ? *options_.seed : SystemExt::LocalTimeSeed()),
      script_(std::move(script)) {
  engine::RegisterEngineTypes();
  RegisterGameTypes();
  // One seed makes every random source of the game repeatable.
  engine::Random::Seed(seed_);
  SystemExt::Seed(static_cast<uint32_t>(seed_));
  prefs_ = OpenStore(options_);
  // The record the match controller will load, as a new one reads it from the store.
  startingProgress_.ReadFrom(*prefs_);
  settings_ = OpenSettings(*prefs_);
  audio_ = std::make_unique<engine::Audio>(settings_.get());
  LoadContent(assets_, scene_);
  GameBridge::Configure(*scene_, options_);
  if (options_.autoplay) {
    autoplayer_.emplace();
    if (const std::string problem = GameBridge::AutoplayProblem(*scene_); !problem.empty())
      stalled_ = "--autoplay cannot play scenes/" + options_.scene + ".json: " + problem;
    autoplayPatience_ = GameBridge::LongestMatch(*scene_) + kAutoplaySlackSeconds;
  }
  if (replay)
    playback_.emplace(std::move(*replay));
}

void Session::LoadContent(std::unique_ptr<engine::AssetDatabase>& assets,
                          std::unique_ptr<engine::Scene>& scene) {
  assets = std::make_unique<engine::AssetDatabase>(
      std::make_unique<engine::DirectorySource>(ResolveContentDir(options_.contentDir)));
  scene = std::make_unique<engine::Scene>();
  scene->prefs = prefs_.get();
  scene->audio = audio_.get();
  assets->LoadScene("scenes/" + options_.scene + ".json", *scene);
}

Session::~Session() {
  // The scene goes before the content it was built from.
  scene_.reset();
}

bool Session::ProgressSaved() const {
  return prefs_->Usable() && prefs_->FailedSaves() == 0;
}

bool Session::SettingsSaved() const {
  return settings_ && settings_->Usable() && settings_->FailedSaves() == 0;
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
  if (playback_) {
    PlayRecordedFrame();
    return;
  }
  if (reloadWanted_ && GameBridge::AtMenu(*scene_)) {
    reloadWanted_ = false;
    reloadOutcome_ = ReloadContent();
  }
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
  StepFrame(dt);
}

void Session::StepFrame(float dt) {
  if (record_) {
    for (const ScriptCommand* c : dueCommands_)
      record_(ReplayLines::Command(*c, false));
    record_(ReplayLines::Frame(dt, frameTouches_));
  }
  scene_->input.SetTouches(frameTouches_);
  scene_->Step(dt, [this] { RunDueCommands(); });
  audio_->Pump();
  const std::optional<MatchEndSeen> ended = MatchEndOfFrame();
  if (record_ && ended)
    record_(ReplayLines::MatchEnd(ended->number, ended->win, ended->stateHash));
  if (playback_)
    playback_->Played(ended);
  if (autoplayer_)
    WatchAutoplay(ended.has_value());
}

void Session::WatchAutoplay(bool matchEnded) {
  const double now = scene_->time.time;
  if (matchEnded) {
    lastMatchEnd_ = now;
  } else if (stalled_.empty() && now - lastMatchEnd_ > autoplayPatience_) {
    stalled_ = "--autoplay: no match ended in " +
               std::to_string(static_cast<long long>(autoplayPatience_)) +
               " s of game time; the run cannot go on";
  }
}

std::optional<MatchEndSeen> Session::MatchEndOfFrame() {
  const GameBridge::MatchCount count = GameBridge::Matches(*scene_);
  if (count.wins + count.defeats == matchesSeen_)
    return std::nullopt;
  const bool win = count.wins > winsSeen_;
  matchesSeen_ = count.wins + count.defeats;
  winsSeen_ = count.wins;
  return MatchEndSeen{matchesSeen_, win, StateHashHex()};
}

void Session::PlayRecordedFrame() {
  if (const ReplayFrame* frame = playback_->NextFrame()) {
    RunRecordedActions(frame->before);
    if (playback_->Over())
      return;
    frameTouches_.assign(frame->touches.begin(), frame->touches.end());
    for (const ScriptCommand& c : frame->commands)
      dueCommands_.push_back(&c);
    StepFrame(frame->dt);
  }
  if (playback_->AllPlayed()) {
    RunRecordedActions(playback_->Recording().after);
    playback_->PlayedAll(static_cast<size_t>(scene_->time.frameCount), StateHashHex());
  }
}

void Session::RunRecordedActions(const std::vector<ReplayAction>& actions) {
  for (const ReplayAction& action : actions) {
    if (action.kind == ReplayAction::Kind::Command) {
      RunCommandNow(action.command);
    } else if (const std::string fault = ReloadContent(); !fault.empty()) {
      playback_->Diverged(action.line, "the content reload there fails now: " + fault);
      return;
    }
  }
}

std::string Session::RunCommandNow(const ScriptCommand& command) {
  if (record_)
    record_(ReplayLines::Command(command, true));
  return GameBridge::RunCommand(*scene_, command);
}

std::string Session::ReloadContent() {
  std::unique_ptr<engine::AssetDatabase> assets;
  std::unique_ptr<engine::Scene> scene;
  try {
    LoadContent(assets, scene);
  } catch (const engine::ContentError& e) {
    // A content fault throws before anything of the new scene wakes: the old one plays on.
    return e.what();
  }
  if (record_)
    record_(ReplayLines::Reload());
  // The game clock runs on through the reload, so timed commands and checks keep their meaning.
  scene->time.time = scene_->time.time;
  scene->time.frameCount = scene_->time.frameCount;
  const GameBridge::MatchCount counted = GameBridge::Matches(*scene_);
  // The old scene goes before the content it was built from.
  scene_ = std::move(scene);
  assets_ = std::move(assets);
  RunOptions reloaded = options_;
  reloaded.resetProgress = false;
  GameBridge::Configure(*scene_, reloaded, counted);
  return "";
}

bool Session::Finished() const {
  if (quit_ || !stalled_.empty())
    return true;
  if (playback_)
    return playback_->Over();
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
  report["settingsSaved"] = SettingsSaved();
  report["stateHash"] = StateHashHex();
  return report;
}

std::string Session::StateHashHex() {
  StateHash hash;
  hash.Scene(*scene_);
  GameBridge::HashState(*scene_, hash);
  return hash.Hex();
}

void Session::Record(ReplayOutput output, const std::string& recordedBy) {
  Replay start;
  start.seed = seed_;
  start.scene = options_.scene;
  start.progress = startingProgress_;
  start.resetProgress = options_.resetProgress;
  record_ = std::move(output);
  record_(ReplayLines::Header(start, recordedBy));
}

std::string Session::ReplayEndLine() {
  return ReplayLines::End(static_cast<size_t>(scene_->time.frameCount), StateHashHex());
}

void Session::FinishRecording() {
  if (record_)
    record_(ReplayEndLine());
  record_ = nullptr;
}

}  // namespace arena
