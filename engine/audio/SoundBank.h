#pragma once

#include <string>
#include <vector>

#include "engine/content/Record.h"

namespace engine {

template <class T>
class TypeBuilder;

/// The shape an oscillator repeats (Noise: white noise, shaped by the filter).
enum class Waveform { Sine, Triangle, Saw, Square, Noise };

/// What a voice's filter lets through.
enum class FilterKind { None, LowPass, BandPass, HighPass };

/// One voice of a sound: an oscillator with a pitch glide, frequency modulation, extra
/// harmonics, a filter and an amplitude envelope. It sounds once at its own pitch, or, with
/// `notes`, as an instrument playing a row of steps.
class SoundVoice {
 public:
  Waveform wave = Waveform::Sine;
  /// Pitch at the start, Hz. Notes transpose the whole voice: a note of twice this frequency
  /// plays every frequency of the voice an octave higher.
  float frequency = 440;
  /// Pitch the glide ends at, Hz (0: no glide).
  float frequencyEnd = 0;
  /// Seconds the pitch glide (and the filter's glide) takes.
  float glide = 0.1f;
  /// Amplitudes of the 2nd, 3rd, ... harmonics, added as sines.
  std::vector<float> harmonics;
  /// Frequency of the phase modulator as a multiple of the pitch (0: none).
  float fmRatio = 0;
  /// Depth of the phase modulation, radians.
  float fmIndex = 0;
  /// Time constant the modulation depth dies away with, seconds (0: it stays).
  float fmDecay = 0;
  /// A second oscillator this many cents above the first (0: none); in stereo the two sit on
  /// either side of the voice's place.
  float detune = 0;
  /// Vibrato speed, Hz, and depth, semitones.
  float vibratoRate = 0;
  float vibratoDepth = 0;
  /// Envelope: a smooth rise over `attack`, a fall toward `sustain` with the time constant
  /// `decay`, held until the gate closes (`duration` seconds; a note's gate is its length),
  /// then a fall with the time constant `release`. Seconds; `sustain` is a level in 0..1.
  float attack = 0.005f;
  float decay = 0.2f;
  float sustain = 0;
  float duration = 0.1f;
  float release = 0.05f;
  FilterKind filter = FilterKind::None;
  /// Filter frequency at the start, Hz, gliding to `cutoffEnd` (0: no glide) over `glide`.
  float cutoff = 8000;
  float cutoffEnd = 0;
  /// Octaves the filter opens by at the envelope's peak (it follows the envelope).
  float cutoffEnvelope = 0;
  /// Filter resonance (Q); 0.707 is flat.
  float resonance = 0.707f;
  /// Level of the voice in the sound, and its place left (-1) to right (1) in a stereo sound.
  float volume = 0.5f;
  float pan = 0;
  /// Seconds from the start of the sound to the voice's first sound.
  float delay = 0;
  /// Steps, one per space-separated token: a note ("C4", "F#3", "Bb2"), a chord ("C4+E4+G4"),
  /// "x" (the voice's own pitch), "-" (the previous note goes on), "." (rest); "|" marks a bar
  /// and takes no time. Empty: the voice sounds once. In a loop the row repeats to its end.
  std::string notes;
  /// Beats each step lasts.
  float step = 1;

  static void Describe(TypeBuilder<SoundVoice>& t);
};

/// A sound the game plays by name: an effect (played once) or a music loop, made of voices,
/// synthesised when the game starts.
class Sound {
 public:
  std::string name;
  std::vector<SoundVoice> voices;
  /// Tempo of the voices' steps, beats per minute.
  float bpm = 120;
  /// Length of a loop in beats (0: the sound plays once and ends when its voices do).
  float beats = 0;
  /// Peak level the sound is scaled to (1: full scale).
  float volume = 0.5f;
  /// Share of a small room's echo mixed in, 0..1.
  float reverb = 0;
  /// Each play is pitched up or down by up to this share at random, so repeats differ.
  float pitchJitter = 0;
  /// A play within this many seconds of the sound's last start is dropped.
  float minInterval = 0.05f;
  /// Plays of the sound that may sound at once; a further one fades out the oldest.
  int maxVoices = 3;
  /// The music steps back while the sound plays (jingles).
  bool ducksMusic = false;
  /// A vibration played with the sound on devices that have one: on, off, on, ... milliseconds.
  std::vector<int> vibrate;

  static void Describe(TypeBuilder<Sound>& t);
};

/// The game's sounds: effects played by name, music loops played by name, and the mix levels.
/// A settings asset the scene's SoundBoard names.
class SoundBank : public Asset {
 public:
  std::vector<Sound> sounds;
  std::vector<Sound> music;
  /// Levels of the effects and of the music in the mix.
  float effectsVolume = 1;
  float musicVolume = 1;
  /// Level the music steps back to while a jingle plays.
  float duckLevel = 0.35f;

  /// The effect of that name, or nullptr.
  const Sound* FindSound(const std::string& name) const;
  /// The music loop of that name, or nullptr.
  const Sound* FindMusic(const std::string& name) const;

  static void Describe(TypeBuilder<SoundBank>& t);
};

}  // namespace engine
