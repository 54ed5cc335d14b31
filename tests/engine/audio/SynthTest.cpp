// The synthesiser: note names and rows, what a voice sounds like, and every sound of the game's
// bank rendered the way the game hears it (in level, starting and ending without a click,
// loops that join up).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/Engine.h"
#include "engine/audio/SoundBank.h"
#include "engine/audio/Synth.h"
#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentSource.h"

namespace {

using engine::NoteStep;
using engine::SampleBuffer;
using engine::Sound;
using engine::SoundVoice;
using engine::synth::NoteFrequency;
using engine::synth::ParseNotes;
using engine::synth::Synthesize;

constexpr int kRate = 48000;

float Peak(const std::vector<float>& samples) {
  float peak = 0;
  for (float s : samples)
    peak = std::max(peak, std::abs(s));
  return peak;
}

// The largest jump between neighbouring samples of one channel in [from, to).
float LargestStep(const SampleBuffer& b, size_t from, size_t to) {
  const size_t ch = static_cast<size_t>(b.channels);
  float step = 0;
  for (size_t i = std::max<size_t>(from, 1); i < std::min(to, b.Frames()); ++i) {
    for (size_t c = 0; c < ch; ++c)
      step = std::max(step, std::abs(b.samples[i * ch + c] - b.samples[(i - 1) * ch + c]));
  }
  return step;
}

// Upward zero crossings of a mono buffer in [from, to), per second.
double CrossingsPerSecond(const SampleBuffer& b, size_t from, size_t to) {
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (b.samples[i - 1] < 0 && b.samples[i] >= 0)
      ++crossings;
  }
  return crossings * static_cast<double>(kRate) / static_cast<double>(to - from);
}

Sound OneVoice(const SoundVoice& v) {
  Sound s;
  s.name = "test";
  s.voices = {v};
  return s;
}

TEST(NoteNames, FrequenciesOfTheEqualTemperedScale) {
  const std::pair<const char*, double> cases[] = {
      {"A4", 440.0},    {"A3", 220.0},   {"C4", 261.626}, {"C#5", 554.365},
      {"Bb2", 116.541}, {"E6", 1318.51}, {"A0", 27.5},    {"Cb4", 246.942}};
  for (const auto& [name, hz] : cases) {
    const auto f = NoteFrequency(name);
    ASSERT_TRUE(f.has_value()) << name;
    EXPECT_NEAR(*f, hz, 0.01) << name;
  }
  for (const char* bad : {"", "A", "H4", "a4", "C9", "C#", "C##4", "C4x", "x"})
    EXPECT_FALSE(NoteFrequency(bad).has_value()) << bad;
}

TEST(NoteRows, StepsHoldsRestsChordsAndBars) {
  std::vector<std::string> unknown;
  const std::vector<NoteStep> steps = ParseNotes("C4 - . x | E4+G4 - - Q7 -", &unknown);
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0].frequencies.size(), 1u);
  EXPECT_EQ(steps[0].length, 2);
  EXPECT_TRUE(steps[1].rest);
  EXPECT_TRUE(steps[2].ownPitch);
  EXPECT_EQ(steps[3].frequencies.size(), 2u);
  EXPECT_EQ(steps[3].length, 3);
  // A token that is no note keeps its time as a rest and is reported.
  EXPECT_TRUE(steps[4].rest);
  EXPECT_EQ(steps[4].length, 2);
  EXPECT_EQ(unknown, std::vector<std::string>{"Q7"});
  EXPECT_TRUE(ParseNotes("  ").empty());
}

TEST(SynthVoice, SoundsAtItsPitchAndGlides) {
  SoundVoice v;
  v.frequency = 500;
  v.sustain = 1;
  v.duration = 0.5f;
  const SampleBuffer steady = Synthesize(OneVoice(v), kRate);
  EXPECT_NEAR(CrossingsPerSecond(steady, kRate / 10, kRate / 2), 500, 10);

  v.frequencyEnd = 1000;
  v.glide = 0.2f;
  const SampleBuffer glide = Synthesize(OneVoice(v), kRate);
  EXPECT_NEAR(CrossingsPerSecond(glide, kRate * 3 / 10, kRate / 2), 1000, 20);
}

TEST(SynthVoice, NotesTransposeTheVoiceAndFollowTheTempo) {
  SoundVoice v;
  v.frequency = 220;
  v.sustain = 1;
  v.release = 0.01f;
  v.notes = "A3 A4";  // the voice's own pitch, then an octave up
  v.step = 1;
  Sound s = OneVoice(v);
  s.bpm = 60;  // a step of one beat lasts one second
  const SampleBuffer b = Synthesize(s, kRate);
  EXPECT_NEAR(CrossingsPerSecond(b, kRate / 5, kRate * 4 / 5), 220, 5);
  EXPECT_NEAR(CrossingsPerSecond(b, kRate * 6 / 5, kRate * 9 / 5), 440, 8);
  EXPECT_NEAR(static_cast<double>(b.Frames()) / kRate, 2.0, 0.1);
}

TEST(SynthVoice, ANoiseVoiceIsShapedByItsFilter) {
  SoundVoice v;
  v.wave = engine::Waveform::Noise;
  v.sustain = 1;
  v.duration = 0.5f;
  v.filter = engine::FilterKind::LowPass;
  v.cutoff = 300;
  const SampleBuffer low = Synthesize(OneVoice(v), kRate);
  v.filter = engine::FilterKind::HighPass;
  v.cutoff = 6000;
  const SampleBuffer high = Synthesize(OneVoice(v), kRate);
  // Both peak at the sound's level; the high-passed noise changes sign far more often.
  EXPECT_LT(CrossingsPerSecond(low, 0, low.Frames()) * 5,
            CrossingsPerSecond(high, 0, high.Frames()));
}

TEST(SynthLoop, IsItsLengthAndWhatRingsPastItsEndIsHeardAtItsStart) {
  SoundVoice v;
  v.frequency = 330;
  v.decay = 0.4f;
  v.notes = ". . . x";  // the note comes on the last beat and rings on past the end
  Sound s = OneVoice(v);
  s.bpm = 120;
  s.beats = 4;
  const SampleBuffer b = Synthesize(s, kRate);
  EXPECT_EQ(b.channels, 2);
  EXPECT_EQ(b.Frames(), static_cast<size_t>(2 * kRate));
  EXPECT_GT(Peak(std::vector<float>(b.samples.begin(), b.samples.begin() + kRate / 10)), 0.05f);
  // Round the join: no step larger than anywhere inside.
  const float join = std::max(std::abs(b.samples[0] - b.samples[b.samples.size() - 2]),
                              std::abs(b.samples[1] - b.samples[b.samples.size() - 1]));
  EXPECT_LE(join, LargestStep(b, 0, b.Frames()) + 1e-6f);
}

// Sounds that would take hours, all memory or forever to make: each is made, no longer than
// the longest a sound lasts (a minute).
TEST(SynthLimits, ASoundThatAsksTooMuchIsMadeWithinAMinute) {
  constexpr int kLowRate = 8000;  // the limits are the same at any rate, and cheaper to reach
  constexpr size_t kMinute = 60 * kLowRate;
  struct Case {
    const char* name;
    Sound sound;
    size_t frames;  // how long it comes out (0: at most a minute and a second)
  };
  const auto sound = [](SoundVoice v, float bpm, float beats) {
    Sound s = OneVoice(v);
    s.bpm = bpm;
    s.beats = beats;
    return s;
  };
  SoundVoice held;
  held.sustain = 1;
  held.duration = 3600;
  held.release = 3600;
  SoundVoice late;
  late.delay = 3600;
  SoundVoice tick;
  tick.decay = 1e-4f;
  tick.notes = "x";
  SoundVoice rests;
  rests.notes = ". .";
  SoundVoice endless = tick;
  endless.step = 1e30f;
  SoundVoice longRests = rests;
  longRests.notes.clear();
  for (int i = 0; i < 100000; ++i)
    longRests.notes += ". ";
  SoundVoice crowd = held;
  crowd.notes = "x";
  crowd.step = 1e-3f;
  for (const Case& c : {
           Case{"AVoiceHeldForAnHour", sound(held, 120, 0), 0},
           Case{"AVoiceThatStartsAfterAnHour", sound(late, 120, 0), 0},
           Case{"ALoopOfAThousandBeatsAtOneAMinute", sound(tick, 1, 1000), kMinute},
           Case{"ALoopOfStepsThatTakeNoTime", sound(tick, 3e38f, 3e38f), kMinute},
           Case{"ALoopOfRestsThatTakeNoTime", sound(rests, 3e38f, 3e38f), kMinute},
           Case{"ALongRowOfRestsThatTakeNoTime", sound(longRests, 3e38f, 3e38f), kMinute},
           Case{"ALoopShorterThanAFrame", sound(held, 120, 1e-9f), 1},
           Case{"ANoteLongerThanAnyLoop", sound(endless, 120, 4), 2 * kLowRate},
           Case{"AMinuteOfNotesEachHeldForAnHour", sound(crowd, 60, 60), kMinute},
       }) {
    const SampleBuffer b = Synthesize(c.sound, kLowRate);
    if (c.frames) {
      EXPECT_EQ(b.Frames(), c.frames) << c.name;
    } else {
      EXPECT_LE(b.Frames(), kMinute + kLowRate) << c.name;
    }
  }
}

TEST(SynthRenderer, MadePieceByPieceIsTheSameAsInOneGo) {
  SoundVoice v;
  v.frequency = 200;
  v.decay = 0.3f;
  v.notes = "A3 C4 E4 A4";
  v.step = 0.5f;
  Sound s = OneVoice(v);
  s.beats = 4;
  s.reverb = 0.3f;
  engine::synth::SoundRenderer renderer(s, kRate);
  int pieces = 0;
  while (!renderer.Advance(1000))
    ++pieces;
  EXPECT_GT(pieces, 3);
  EXPECT_TRUE(renderer.Done());
  EXPECT_EQ(renderer.Take().samples, Synthesize(s, kRate).samples);
}

// The game's own sounds, as the game makes them.
class BankSounds : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    engine::RegisterEngineTypes();
    engine::AssetDatabase assets(std::make_unique<engine::DirectorySource>(ARENA_CONTENT_DIR));
    bank =
        std::dynamic_pointer_cast<engine::SoundBank>(assets.LoadAsset("assets/audio/sounds.json"));
    ASSERT_TRUE(bank);
  }
  static void TearDownTestSuite() { bank.reset(); }
  static inline std::shared_ptr<engine::SoundBank> bank;
};

TEST_F(BankSounds, EffectsPeakAtTheirLevelAndStartAndEndInSilence) {
  ASSERT_FALSE(bank->sounds.empty());
  for (const Sound& s : bank->sounds) {
    SCOPED_TRACE(s.name);
    for (const SoundVoice& v : s.voices) {
      std::vector<std::string> unknown;
      ParseNotes(v.notes, &unknown);
      EXPECT_TRUE(unknown.empty());
    }
    const SampleBuffer b = Synthesize(s, kRate);
    ASSERT_EQ(b.channels, 1);
    ASSERT_GT(b.Frames(), static_cast<size_t>(kRate / 20));
    EXPECT_TRUE(
        std::all_of(b.samples.begin(), b.samples.end(), [](float x) { return std::isfinite(x); }));
    EXPECT_NEAR(Peak(b.samples), s.volume, 1e-4f);
    EXPECT_LE(s.volume, 0.7f) << "effects stay gentle";
    EXPECT_EQ(b.samples.front(), 0.0f);
    EXPECT_EQ(b.samples.back(), 0.0f);
    // No click at the start: nothing sounds at once, every voice rises over a millisecond.
    const std::vector<float> start(b.samples.begin(), b.samples.begin() + kRate / 10000);
    EXPECT_LT(Peak(start), 0.05f * s.volume);
    // Short enough to be a cue, not a tune.
    EXPECT_LT(b.Frames(), static_cast<size_t>(6 * kRate));
  }
}

TEST_F(BankSounds, MusicLoopsJoinUpAndStayBelowTheEffects) {
  ASSERT_FALSE(bank->music.empty());
  for (const Sound& s : bank->music) {
    SCOPED_TRACE(s.name);
    ASSERT_GT(s.beats, 0);
    const SampleBuffer b = Synthesize(s, kRate);
    ASSERT_EQ(b.channels, 2);
    EXPECT_EQ(b.Frames(), static_cast<size_t>(std::llround(s.beats * 60.0 / s.bpm * kRate)));
    EXPECT_NEAR(Peak(b.samples), s.volume, 1e-4f);
    const float join = std::max(std::abs(b.samples[0] - b.samples[b.samples.size() - 2]),
                                std::abs(b.samples[1] - b.samples[b.samples.size() - 1]));
    EXPECT_LE(join, LargestStep(b, 0, b.Frames()));
    // Heard under the effects: the mix's music level keeps its loudest below theirs.
    EXPECT_LT(s.volume * bank->musicVolume, 0.4f);
  }
}

}  // namespace
