#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/audio/SoundBank.h"

namespace engine {

/// Samples of a sound at one rate: mono, or stereo with left and right interleaved.
struct SampleBuffer {
  int channels = 1;
  int sampleRate = 48000;
  std::vector<float> samples;

  /// Samples per channel.
  size_t Frames() const {
    return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0;
  }
};

/// One step of a voice's notes: the frequencies it starts (none for a rest or a hold), how many
/// steps it lasts, and whether it plays the voice's own pitch.
struct NoteStep {
  std::vector<float> frequencies;
  bool ownPitch = false;
  int length = 1;
  bool rest = false;
};

/// The synthesiser: sounds made from their voices' parameters, the same samples for the same
/// parameters and rate.
namespace synth {

/// Equal-power gains (left, right) of a place from left (-1) to right (1).
std::pair<float, float> PanGains(float pan);

/// The frequency of a note name ("A4" is 440 Hz, "C#5", "Bb2"), or nothing when it is none.
std::optional<float> NoteFrequency(std::string_view name);

/// The steps of a row of notes (see SoundVoice::notes), holds folded into the note before them.
/// A token that is no note is a rest, and its text is added to `unknown`.
std::vector<NoteStep> ParseNotes(const std::string& notes,
                                 std::vector<std::string>* unknown = nullptr);

/// Renders a sound a piece at a time, so that a long loop can be made over several frames.
class SoundRenderer {
 public:
  SoundRenderer(const Sound& sound, int sampleRate);
  ~SoundRenderer();
  SoundRenderer(SoundRenderer&&) noexcept;
  SoundRenderer& operator=(SoundRenderer&&) noexcept;

  /// Does at least one piece of the work, and more while less than about `work` frames' worth
  /// of it is done; true once the sound is complete.
  bool Advance(size_t work);
  bool Done() const;
  /// The longest the finished sound can be, seconds: a loop's length, or an effect's voices
  /// rung out with its echo's tail (its samples are reserved for that).
  double Seconds() const;
  /// The finished sound (once Done), taken out of the renderer.
  SampleBuffer Take();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// How long a loop of `sound` lasts, seconds (0 for an effect): its beats at its tempo, cut to
/// the longest a sound lasts (a minute).
double LoopSeconds(const Sound& sound);

/// Renders `sound` at `sampleRate` in one go (a SoundRenderer run to the end). An effect (beats 0)
/// is mono and ends when its voices have faded; a loop (beats > 0) is stereo, exactly its length
/// long, and its end runs on into its start (notes and echoes that ring past the end are heard at
/// the start). The result peaks at the sound's volume; an effect begins and ends at silence.
SampleBuffer Synthesize(const Sound& sound, int sampleRate);

}  // namespace synth
}  // namespace engine
