#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/audio/SoundBank.h"
#include "engine/audio/Synth.h"

namespace engine {

class AudioDevice;
class PrefsStore;

/// The game's sound: the sound bank the scene names, effects and music raised by name, the
/// vibrations that go with some of them, and the mute setting, kept in a settings store of its
/// own. Without a device (the headless runner, tests) nothing is synthesised and nothing is
/// heard, but every cue is still counted. Main thread only.
class Audio {
 public:
  /// The settings key of the mute switch (1: muted).
  static constexpr const char* kMutedKey = "settings_muted";
  /// The time a frame spends making sounds until the bank is made: the game starts at once,
  /// the effects are ready within a few frames and the first music loop within a second or two.
  static constexpr std::chrono::microseconds kMakeBudget{3000};

  /// Reads the mute setting from `settings` (none: sound on, nothing kept).
  explicit Audio(PrefsStore* settings = nullptr);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  /// Takes the scene's sound bank; with a device attached it is synthesised at once.
  void UseBank(std::shared_ptr<const SoundBank> bank);
  /// Plays through `device` from now on: starts the mix, and has the bank made at the device's
  /// rate a piece a frame in Pump (effects first, then the music loop asked for); each sound
  /// plays once it is made.
  void Attach(AudioDevice& device);
  /// Stops playing through the device attached.
  void Detach();
  bool HasDevice() const { return device_ != nullptr; }

  /// Plays the effect `cue` (and its vibration), placed from left (-1) to right (1). A name the
  /// bank does not hold is reported once.
  void Play(const std::string& cue, float pan = 0);
  /// Fades the music over to the loop `track`; the same loop again goes on playing.
  void PlayMusic(const std::string& track);
  /// Fades the music out.
  void StopMusic();
  /// The music loop playing ("" for none).
  const std::string& Music() const { return music_; }

  bool Muted() const { return muted_; }
  /// Mutes (or unmutes) the sound and the vibrations, and keeps the choice in the settings;
  /// without a store, or when it fails to save, the choice holds for this run and an error line
  /// says it is not kept.
  void SetMuted(bool muted);
  /// Holds the sound still while the game is paused: it fades out, and back in when play goes
  /// on; nothing is kept.
  void SetPaused(bool paused);

  /// Called by the window once a frame on the main thread, the game paused or not: goes on
  /// making the music, and lets a device without a thread of its own take the mix.
  void Pump();
  /// Whether every sound of the bank is made.
  bool Ready() const { return pending_.empty(); }

  /// How many times `cue` was raised (with or without a device, muted or not).
  int Raised(const std::string& cue) const;
  /// The cue raised last ("" before the first).
  const std::string& LastRaised() const { return lastRaised_; }
  /// The mixer playing to the device (nullptr without one).
  const Mixer* GetMixer() const { return mixer_.get(); }

 private:
  // A sound being made, and how the mixer is to play it.
  struct Pending {
    std::string name;
    bool loop;
    synth::SoundRenderer renderer;
    MixerSound made;
  };

  void Prepare();
  void MakeSounds();
  void ReportUnknown(const std::string& what, const std::string& name);

  PrefsStore* settings_;
  bool muted_ = false;
  bool paused_ = false;
  std::shared_ptr<const SoundBank> bank_;
  AudioDevice* device_ = nullptr;
  std::unique_ptr<Mixer> mixer_;
  std::map<std::string, Mixer::SoundId> effects_;
  std::map<std::string, Mixer::SoundId> loops_;
  // Sounds still being made.
  std::vector<Pending> pending_;
  std::string music_;
  std::map<std::string, int> raised_;
  std::string lastRaised_;
  std::set<std::string> reported_;
  // Pitches repeats apart; its own generator, so sound never moves the game's random draws.
  std::minstd_rand jitter_{1};
};

}  // namespace engine
