#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/runner/Autoplayer.h"
#include "app/runner/Options.h"
#include "app/runner/Replay.h"
#include "app/runner/ReplayPlayback.h"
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
  /// faults throw engine::ContentError. With a `replay` the session plays that recorded run
  /// (its seed, scene and starting progress, in a store of its own) instead of its input.
  Session(RunOptions options, std::vector<ScriptCommand> script,
          std::optional<Replay> replay = std::nullopt);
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
  /// Whether the run kept its settings (the sound switch): the settings store opened (it is
  /// not opened beside a progress store that could not be used) and none of its saves failed.
  bool SettingsSaved() const;
  /// Why the run cannot go on (a built-in player with nothing to play, or no match ending in
  /// far more time than a match takes); empty while it can. Such a run is Finished.
  const std::string& Stalled() const { return stalled_; }

  /// Runs one frame of `dt` seconds: script commands that are due, the touches, the step, and
  /// the sound's share of the frame. `liveTouches` (the window's) join the scripted ones. A
  /// session playing a replay plays its next recorded frame instead.
  void Frame(float dt, const std::vector<engine::Touch>& liveTouches = {});
  /// Runs a match command at once, between frames (the page's test hook); returns an error text
  /// when it cannot run.
  std::string RunCommandNow(const ScriptCommand& command);
  /// Whether the run is over (time, quit, last command passed, matches played, stalled, replay
  /// played); a run with a set number of frames goes on past its script and its matches, and
  /// the window ends it.
  bool Finished() const;
  /// The report of the run so far.
  nlohmann::json Report();
  /// The state hash of the run so far (the report's stateHash).
  std::string StateHashHex();

  /// Receives the lines of a replay as they are recorded.
  using ReplayOutput = std::function<void(std::string_view)>;
  /// Records the run from its first frame on: writes the replay's opening lines to `output` at
  /// once (`recordedBy` names the program), then a line per frame and per match end.
  void Record(ReplayOutput output, const std::string& recordedBy);
  /// The end line the replay of the run would close with now.
  std::string ReplayEndLine();
  /// Writes the end line to the recording (the run is over).
  void FinishRecording();
  /// The level the run started on (the recorded progress, before any reset).
  PlayerProgress StartingProgress() const { return startingProgress_; }
  /// For a session playing a replay: how the playback goes; nullptr otherwise.
  const ReplayPlayback* Playback() const { return playback_ ? &*playback_ : nullptr; }

  /// Asks for the content to be read again: at once at the menu, after the end step during a
  /// match. The scene is rebuilt from the new content and the store; a fault keeps the old.
  void RequestReload() { reloadWanted_ = true; }
  /// Whether a reload waits for the match to end.
  bool ReloadPending() const { return reloadWanted_; }
  /// The outcome of the latest reload since the last call: empty for success, the content
  /// fault's message otherwise; nothing when no reload ran.
  std::optional<std::string> TakeReloadOutcome() { return std::exchange(reloadOutcome_, {}); }

  /// Finds the content folder: the option, else the source tree's, else ./content.
  static std::string ResolveContentDir(const std::string& option);

 private:
  /// Runs one match command (findgame, win, kill, ...).
  void RunCommand(const ScriptCommand& c);
  /// Runs the match commands due in this frame, in script order.
  void RunDueCommands();
  /// Steps the scene with the frame's touches and commands, and records it.
  void StepFrame(float dt);
  /// The match that ended in the frame just run, if one did.
  std::optional<MatchEndSeen> MatchEndOfFrame();
  /// Plays the next recorded frame of the replay.
  void PlayRecordedFrame();
  void RunRecordedActions(const std::vector<ReplayAction>& actions);
  /// Rebuilds the scene from the content as it is now; the content fault's message, or empty.
  std::string ReloadContent();
  /// Builds the scene from the content folder into `assets` and `scene`.
  void LoadContent(std::unique_ptr<engine::AssetDatabase>& assets,
                   std::unique_ptr<engine::Scene>& scene);
  /// Whether the built-in player is stuck: no match end (`matchEnded` says whether one came in
  /// this frame) in far more time than a match takes.
  void WatchAutoplay(bool matchEnded);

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
  double lastMatchEnd_ = 0;      // game time of the latest match end
  double autoplayPatience_ = 0;  // how long the built-in player waits for the next one
  PlayerProgress startingProgress_;
  ReplayOutput record_;
  std::optional<ReplayPlayback> playback_;
  int matchesSeen_ = 0;  // match ends seen after the frames so far, and wins among them
  int winsSeen_ = 0;
  bool reloadWanted_ = false;
  std::optional<std::string> reloadOutcome_;
  std::unique_ptr<engine::AssetDatabase> assets_;
  std::unique_ptr<engine::PrefsStore> prefs_;
  // Settings (the mute switch) are kept apart from the progress.
  std::unique_ptr<engine::PrefsStore> settings_;
  std::unique_ptr<engine::Audio> audio_;
  std::unique_ptr<engine::Scene> scene_;
};

}  // namespace arena
