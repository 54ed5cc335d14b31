#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/audio/Synth.h"

namespace engine {

/// How the mixer treats a sound: its samples and its playing rules.
struct MixerSound {
  SampleBuffer buffer;
  /// Seconds within which a second start of the sound is dropped.
  float minInterval = 0.05f;
  /// Plays of the sound that may sound at once.
  int maxVoices = 3;
  /// The music steps back while the sound plays.
  bool ducksMusic = false;
};

/// Mixes the playing effects and the music into stereo frames: effects as voices (pitched,
/// placed left to right), the music as a loop that fades over to the next one, both at their
/// levels, the music stepping back under jingles, all of it fading in and out when muted, and
/// a limiter that keeps the sum inside full scale. Nothing starts or stops with a jump, so
/// nothing clicks. Not thread-safe: a device that reads it from another thread locks around
/// every call.
class Mixer {
 public:
  /// Identifies a sound added to the mixer.
  using SoundId = int;

  explicit Mixer(int sampleRate);

  int SampleRate() const { return sampleRate_; }
  /// Takes a sound (its buffer at the mixer's rate) and returns its id.
  SoundId Add(MixerSound sound);

  /// Starts a play of an effect, `pan` from left (-1) to right (1), `pitch` its speed (1: as
  /// made). Dropped when the sound started less than its minimum interval ago.
  void Play(SoundId sound, float pan = 0, float pitch = 1);
  /// Fades the music over to the loop `sound` (-1: to silence) over `fadeSeconds`; the loop
  /// already playing goes on untouched.
  void PlayMusic(SoundId sound, float fadeSeconds);
  /// Levels of the effects and the music, and the level the music steps back to under jingles.
  void SetLevels(float effects, float music, float duck);
  /// Fades everything out (true) or back in.
  void SetMuted(bool muted);

  /// Writes the next `frames` stereo frames (left, right) into `out`.
  void Render(float* out, int frames);

  /// Effect plays sounding now.
  int ActiveVoices() const;
  /// Frames rendered so far.
  int64_t FramesRendered() const { return clock_; }

 private:
  struct Voice {
    SoundId sound = -1;
    double position = 0;
    float rate = 1;
    float left = 0;
    float right = 0;
    // A voice being taken away fades over a few milliseconds.
    float fade = 1;
    float fadeStep = 0;
    int64_t started = 0;
  };
  struct MusicTrack {
    SoundId sound = -1;
    size_t position = 0;
    float gain = 0;
    float target = 0;
    float step = 0;
  };
  struct SoundState {
    MixerSound sound;
    int64_t lastStart = INT64_MIN / 2;
  };

  static constexpr size_t kMaxVoices = 32;
  static constexpr size_t kMusicTracks = 3;

  void Steal(Voice& voice);

  int sampleRate_;
  std::vector<SoundState> sounds_;
  std::array<Voice, kMaxVoices> voices_{};
  size_t voiceCount_ = 0;
  std::array<MusicTrack, kMusicTracks> music_{};
  float effectsLevel_ = 1;
  float musicLevel_ = 1;
  float duckLevel_ = 0.35f;
  float duck_ = 1;
  float master_ = 1;
  float masterTarget_ = 1;
  float limiter_ = 1;
  int64_t clock_ = 0;
};

}  // namespace engine
