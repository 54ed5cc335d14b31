#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/runner/Autoplayer.h"
#include "app/runner/Options.h"
#include "app/runner/Script.h"
#include "app/runner/TouchFeeder.h"
#include "engine/audio/Audio.h"
#include "engine/content/AssetDatabase.h"
#include "engine/core/Scene.h"
#include "engine/prefs/PrefsStore.h"

namespace arena {

/// One run of the game: content, store, the main scene, the script, and the frame loop.
/// Shared by `arena` (which adds a window) and `arena-sim`.
class Session {
 public:
  /// Registers the types, opens the content and the store, and loads the scene. Content
  /// faults throw engine::ContentError.
  Session(RunOptions options, std::vector<ScriptCommand> script);
  ~Session();

  engine::Scene& Scene() { return *scene_; }
  const RunOptions& Options() const { return options_; }
  /// The seed the run plays: the option's, or a fresh one.
  uint64_t Seed() const { return seed_; }
  engine::PrefsStore& Prefs() { return *prefs_; }
  /// The game's sound (silent until a window attaches a device to it).
  engine::Audio& Audio() { return *audio_; }
  /// The content the scene was loaded from (the window reads texture files through it).
  engine::AssetDatabase& Assets() { return *assets_; }
  /// Whether the run kept its progress: the store opened and none of its saves failed.
  bool ProgressSaved() const;
  /// Why the run cannot go on (a built-in player with nothing to play, or no match ending in
  /// far more time than a match takes); empty while it can. Such a run is Finished.
  const std::string& Stalled() const { return stalled_; }

  /// Runs one frame of `dt` seconds: script commands that are due, the touches, the step.
  /// `liveTouches` (the window's) join the scripted ones.
  void Frame(float dt, const std::vector<engine::Touch>& liveTouches = {});
  /// Whether the run is over (time, quit, last command passed, matches played, stalled); a run
  /// with a set number of frames goes on past its script and its matches, and the window ends it.
  bool Finished() const;
  /// The report of the run so far.
  nlohmann::json Report();

  /// Finds the content folder: the option, else the source tree's, else ./content.
  static std::string ResolveContentDir(const std::string& option);

 private:
  /// Runs one match command (findgame, win, kill, ...).
  void RunCommand(const ScriptCommand& c);
  /// Runs the match commands due in this frame, in script order.
  void RunDueCommands();
  void WatchAutoplay();

  RunOptions options_;
  uint64_t seed_;
  std::vector<ScriptCommand> script_;
  size_t nextCommand_ = 0;
  // The match commands of the frame being run (they point into script_).
  std::vector<const ScriptCommand*> dueCommands_;
  bool quit_ = false;
  TouchFeeder touches_;
  std::vector<engine::Touch> frameTouches_;
  std::optional<Autoplayer> autoplayer_;
  std::string stalled_;
  int matchesSeen_ = 0;          // matches ended when the built-in player last saw one end
  double lastMatchEnd_ = 0;      // game time of that
  double autoplayPatience_ = 0;  // how long it waits for the next, seconds of game time
  std::unique_ptr<engine::AssetDatabase> assets_;
  std::unique_ptr<engine::PrefsStore> prefs_;
  // Settings (the mute switch) are kept apart from the progress.
  std::unique_ptr<engine::PrefsStore> settings_;
  std::unique_ptr<engine::Audio> audio_;
  std::unique_ptr<engine::Scene> scene_;
};

}  // namespace arena
