#pragma once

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
  /// Frames' worth of music made in one frame of the game: a few milliseconds of work, so the
  /// first loop is ready within a second or two of start-up without holding a frame up.
  static constexpr size_t kMusicWorkPerFrame = 120000;

  /// Reads the mute setting from `settings` (none: sound on, nothing kept).
  explicit Audio(PrefsStore* settings = nullptr);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  /// Takes the scene's sound bank; with a device attached it is synthesised at once.
  void UseBank(std::shared_ptr<const SoundBank> bank);
  /// Plays through `device` from now on: synthesises the bank's effects at the device's rate
  /// and starts the mix. The music loops, which take longer, are made a piece a frame in Pump,
  /// the one raised first; each plays once it is ready.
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
  /// Mutes (or unmutes) the sound and the vibrations, and keeps the choice in the settings.
  void SetMuted(bool muted);

  /// Called once a frame on the main thread, after the game's step: goes on making the music,
  /// and lets a device without a thread of its own take the mix.
  void Pump();
  /// Whether every music loop of the bank is ready to play.
  bool MusicReady() const { return pending_.empty(); }

  /// How many times `cue` was raised (with or without a device, muted or not).
  int Raised(const std::string& cue) const;
  /// The cue raised last ("" before the first).
  const std::string& LastRaised() const { return lastRaised_; }
  /// The mixer playing to the device (nullptr without one).
  const Mixer* GetMixer() const { return mixer_.get(); }

 private:
  struct PendingLoop {
    std::string name;
    synth::SoundRenderer renderer;
    float minInterval;
  };

  void Synthesize();
  void MakeMusic();
  void ReportUnknown(const std::string& what, const std::string& name);

  PrefsStore* settings_;
  bool muted_ = false;
  std::shared_ptr<const SoundBank> bank_;
  AudioDevice* device_ = nullptr;
  std::unique_ptr<Mixer> mixer_;
  std::map<std::string, Mixer::SoundId> effects_;
  std::map<std::string, Mixer::SoundId> loops_;
  // Music loops still being made, the next one first.
  std::vector<PendingLoop> pending_;
  std::string music_;
  std::map<std::string, int> raised_;
  std::string lastRaised_;
  std::set<std::string> reported_;
  // Pitches repeats apart; its own generator, so sound never moves the game's random draws.
  std::minstd_rand jitter_{1};
};

}  // namespace engine
