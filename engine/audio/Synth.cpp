#include "engine/audio/Synth.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

namespace engine::synth {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// Time constants after which an exponential fall has reached -48 dB, where a voice stops.
constexpr double kTailConstants = 5.5;
// The filter, the vibrato and the envelope's pull on the filter are updated this often.
constexpr size_t kControlSamples = 16;
// The last samples of a voice fade to exact silence over this long, seconds.
constexpr double kEndFade = 0.003;
// The shortest rise a voice may have (a sudden start is a click), seconds.
constexpr double kMinAttack = 0.001;
// An effect's echo rings on for this long after its voices end, seconds.
constexpr double kReverbTail = 1.0;
// Trailing samples of an effect below this share of its peak are cut (-60 dB).
constexpr float kTrimLevel = 1e-3f;
// How wide a detuned pair spreads around its voice's place in a stereo sound.
constexpr float kDetuneSpread = 0.45f;
// Harmonics a voice may add.
constexpr size_t kMaxHarmonics = 8;
// The echo remembers about this long, seconds: a loop's echo is warmed with its last seconds.
constexpr double kRoomMemory = 2.0;
// Frames of echo worked out in one piece.
constexpr size_t kEchoChunk = 16384;
// Adding a rendered sounding again costs about this much less than rendering it.
constexpr size_t kAddCost = 8;
// The longest a sound lasts (a loop, a voice's sounding, the start of its last note), seconds,
// the most notes it plays and the most steps of its rows it reads: a bank may ask for hours, or
// for a row of steps so short that it takes no time at all, and every sound is made at start-up
// and held in memory.
constexpr double kMaxSoundSeconds = 60;
constexpr size_t kMaxNotes = size_t{1} << 16;
constexpr size_t kMaxSteps = size_t{1} << 22;
// And the most its soundings may add up to, in soundings of the longest length: the work of
// making it.
constexpr double kMaxSoundings = 32;

constexpr int kTableSize = 4096;

const std::array<float, kTableSize + 1>& SineTable() {
  static const std::array<float, kTableSize + 1> table = [] {
    std::array<float, kTableSize + 1> t{};
    for (int i = 0; i <= kTableSize; ++i)
      t[static_cast<size_t>(i)] = static_cast<float>(std::sin(kTwoPi * i / kTableSize));
    return t;
  }();
  return table;
}

// sin(2π·phase) for a phase in cycles, [0, 1).
inline float Sine(const float* table, float phase) {
  const float x = phase * kTableSize;
  const int i = std::min(static_cast<int>(x), kTableSize - 1);
  const float f = x - static_cast<float>(i);
  return table[i] + (table[i + 1] - table[i]) * f;
}

// The phase brought into [0, 1) (without floorf, which is a library call on plain x86-64).
inline float Wrap(float phase) {
  int whole = static_cast<int>(phase);
  if (phase < static_cast<float>(whole))
    --whole;
  return phase - static_cast<float>(whole);
}

// The step a hard edge of a naive wave needs subtracted to keep it free of aliasing.
inline float PolyBlep(float t, float dt) {
  if (t < dt) {
    const float x = t / dt;
    return x + x - x * x - 1;
  }
  if (t > 1 - dt) {
    const float x = (t - 1) / dt;
    return x * x + x + x + 1;
  }
  return 0;
}

// A state-variable filter in its trapezoidal form: stable under fast sweeps.
class Filter {
 public:
  void Set(float cutoff, float resonance, int rate) {
    const float fc = std::clamp(cutoff, 20.0f, 0.45f * static_cast<float>(rate));
    const float g = std::tan(static_cast<float>(kPi) * fc / static_cast<float>(rate));
    k_ = 1.0f / std::max(resonance, 0.1f);
    a1_ = 1.0f / (1.0f + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
  }
  template <FilterKind K>
  float Process(float x) {
    if constexpr (K == FilterKind::None) {
      return x;
    } else {
      const float v3 = x - ic2_;
      const float v1 = a1_ * ic1_ + a2_ * v3;
      const float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
      ic1_ = 2 * v1 - ic1_;
      ic2_ = 2 * v2 - ic2_;
      if constexpr (K == FilterKind::LowPass)
        return v2;
      else if constexpr (K == FilterKind::BandPass)
        return k_ * v1;
      else
        return x - k_ * v1 - v2;
    }
  }

 private:
  float k_ = 1.4f, a1_ = 0, a2_ = 0, a3_ = 0;
  float ic1_ = 0, ic2_ = 0;
};

// One oscillator of a voice with its own filter (a detuned pair has two).
struct Oscillator {
  float phase = 0;
  float fmPhase = 0;
  uint32_t noise = 1;
  Filter filter;

  // The next raw sample at `dt` cycles per sample, then the phase moves on.
  template <Waveform W>
  float Next(const float* table, float dt, float fmRatio, float fmDepth,
             const std::array<float, kMaxHarmonics>& harmonics, size_t harmonicCount) {
    float s = 0;
    if constexpr (W == Waveform::Sine) {
      if (fmDepth > 0) {
        s = Sine(table,
                 Wrap(phase + fmDepth * static_cast<float>(1 / kTwoPi) * Sine(table, fmPhase)));
        fmPhase = Wrap(fmPhase + dt * fmRatio);
      } else {
        s = Sine(table, phase);
      }
    } else if constexpr (W == Waveform::Triangle) {
      s = 4 * std::abs(phase - 0.5f) - 1;
    } else if constexpr (W == Waveform::Saw) {
      s = 2 * phase - 1 - PolyBlep(phase, dt);
    } else if constexpr (W == Waveform::Square) {
      s = (phase < 0.5f ? 1.0f : -1.0f) + PolyBlep(phase, dt) - PolyBlep(Wrap(phase + 0.5f), dt);
    } else {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      return static_cast<float>(noise) * (2.0f / 4294967295.0f) - 1.0f;
    }
    for (size_t h = 0; h < harmonicCount; ++h)
      s += harmonics[h] * Sine(table, Wrap(phase * static_cast<float>(h + 2)));
    phase += dt;
    if (phase >= 1)
      phase -= 1;
    return s;
  }
};

// Where a voice's samples go: a mono or stereo buffer.
struct Target {
  std::vector<float>& samples;
  int channels;
};

// Frames one sounding of `v` takes with a gate of `gate` seconds.
size_t VoiceFrames(const SoundVoice& v, double gate, int rate) {
  const double attack = std::max(static_cast<double>(v.attack), kMinAttack);
  const double decay = std::max(static_cast<double>(v.decay), 1e-4);
  const double release = std::max(static_cast<double>(v.release), 1e-4);
  double seconds = gate + release * kTailConstants;
  // A percussive voice has died away before its gate closes.
  if (v.sustain <= 0)
    seconds = std::min(seconds, attack + decay * kTailConstants);
  seconds = std::min(std::max(seconds, attack), kMaxSoundSeconds);
  return static_cast<size_t>(std::ceil(seconds * rate));
}

// One sounding of a voice, transposed by `ratio`, with its gate and place, worked out once.
class VoiceRender {
 public:
  VoiceRender(const SoundVoice& v, double ratio, double gate, uint32_t seed, int rate, int channels)
      : v_(v), rate_(rate), channels_(channels) {
    frames_ = VoiceFrames(v, gate, rate);
    attackFrames_ = static_cast<float>(std::max(static_cast<double>(v.attack), kMinAttack) * rate);
    decayMul_ = static_cast<float>(std::exp(-1.0 / (std::max(double{v.decay}, 1e-4) * rate)));
    releaseMul_ = static_cast<float>(std::exp(-1.0 / (std::max(double{v.release}, 1e-4) * rate)));
    fmMul_ = v.fmDecay > 0 ? static_cast<float>(std::exp(-1.0 / (double{v.fmDecay} * rate))) : 1;
    gateFrames_ = static_cast<size_t>(gate * rate);
    glideFrames_ = static_cast<size_t>(std::max(double{v.glide} * rate, 1.0));
    const double f0 = double{v.frequency} * ratio;
    const double f1 = (v.frequencyEnd > 0 ? double{v.frequencyEnd} : double{v.frequency}) * ratio;
    dt0_ = static_cast<float>(f0 / rate);
    pitchMul_ = static_cast<float>(std::pow(f1 / f0, 1.0 / static_cast<double>(glideFrames_)));
    const double c0 = double{v.cutoff} * ratio;
    const double c1 = v.cutoffEnd > 0 ? double{v.cutoffEnd} * ratio : c0;
    cutoff0_ = static_cast<float>(c0);
    cutoffMul_ = static_cast<float>(std::pow(c1 / c0, 1.0 / static_cast<double>(glideFrames_)));
    fadeFrames_ = std::min(static_cast<size_t>(kEndFade * rate), std::max<size_t>(frames_ / 4, 1));
    pair_ = v.detune != 0;
    detune_ = static_cast<float>(std::exp2(v.detune / 1200.0));
    harmonicCount_ = std::min(v.harmonics.size(), kMaxHarmonics);
    for (size_t h = 0; h < harmonicCount_; ++h) {
      // Harmonics above the highest frequency the rate holds would fold back down as noise.
      const bool fits = f0 * static_cast<double>(h + 2) < 0.45 * rate;
      harmonics_[h] = fits ? v.harmonics[h] : 0.0f;
    }
    osc_[0].noise = seed * 2654435761u + 1u;
    osc_[1].noise = seed * 2246822519u + 7u;
    // The pair starts out of phase, as two real oscillators would.
    osc_[1].phase = 0.31f;
    if (channels == 2) {
      const float spread = pair_ ? kDetuneSpread : 0.0f;
      std::tie(gains_[0][0], gains_[0][1]) = PanGains(v.pan - spread);
      std::tie(gains_[1][0], gains_[1][1]) = PanGains(v.pan + spread);
    }
    level_ = v.volume * (pair_ ? 0.5f : 1.0f);
  }

  size_t Frames() const { return frames_; }

  // Adds the sounding into `out` from frame `start` on.
  void Run(Target out, size_t start) {
    const size_t needed = (start + frames_) * static_cast<size_t>(out.channels);
    if (out.samples.size() < needed)
      out.samples.resize(needed, 0.0f);
    float* samples = out.samples.data() + start * static_cast<size_t>(out.channels);
    switch (v_.wave) {
      case Waveform::Sine:
        return RunFiltered<Waveform::Sine>(samples);
      case Waveform::Triangle:
        return RunFiltered<Waveform::Triangle>(samples);
      case Waveform::Saw:
        return RunFiltered<Waveform::Saw>(samples);
      case Waveform::Square:
        return RunFiltered<Waveform::Square>(samples);
      case Waveform::Noise:
        return RunFiltered<Waveform::Noise>(samples);
    }
  }

 private:
  template <Waveform W>
  void RunFiltered(float* samples) {
    switch (v_.filter) {
      case FilterKind::None:
        return Loop<W, FilterKind::None>(samples);
      case FilterKind::LowPass:
        return Loop<W, FilterKind::LowPass>(samples);
      case FilterKind::BandPass:
        return Loop<W, FilterKind::BandPass>(samples);
      case FilterKind::HighPass:
        return Loop<W, FilterKind::HighPass>(samples);
    }
  }

  template <Waveform W, FilterKind K>
  void Loop(float* samples) {
    const float* table = SineTable().data();
    const int oscillators = pair_ ? 2 : 1;
    const float sustain = std::clamp(v_.sustain, 0.0f, 1.0f);
    float decayPart = 1 - sustain;
    float released = 1;
    float dt = dt0_;
    float cutoff = cutoff0_;
    float fmDepth = v_.fmIndex;
    float vibrato = 1;
    for (size_t i = 0; i < frames_; ++i) {
      // The envelope: a raised-cosine rise, then the fall toward the sustain level; once the
      // gate closes, everything falls away together.
      float rise = 1;
      const float fi = static_cast<float>(i);
      if (fi < attackFrames_)
        rise = 0.5f - 0.5f * Sine(table, 0.25f + 0.5f * fi / attackFrames_);
      else
        decayPart *= decayMul_;
      if (i >= gateFrames_)
        released *= releaseMul_;
      float envelope = rise * (sustain + decayPart) * released;
      if (frames_ - i <= fadeFrames_)
        envelope *= static_cast<float>(frames_ - i - 1) / static_cast<float>(fadeFrames_);

      if (i % kControlSamples == 0) {
        if (v_.vibratoDepth != 0) {
          const float t = fi / static_cast<float>(rate_);
          vibrato = std::exp2(v_.vibratoDepth / 12.0f * Sine(table, Wrap(v_.vibratoRate * t)));
        }
        if constexpr (K != FilterKind::None) {
          const float opened = cutoff * std::exp2(v_.cutoffEnvelope * envelope);
          osc_[0].filter.Set(opened, v_.resonance, rate_);
          osc_[1].filter.Set(opened, v_.resonance, rate_);
        }
      }
      const float step = dt * vibrato;
      const float value = level_ * envelope;
      for (int o = 0; o < oscillators; ++o) {
        const float raw = osc_[o].Next<W>(table, o == 0 ? step : step * detune_, v_.fmRatio,
                                          fmDepth, harmonics_, harmonicCount_);
        const float s = osc_[o].filter.template Process<K>(raw) * value;
        if (channels_ == 2) {
          samples[i * 2] += s * gains_[o][0];
          samples[i * 2 + 1] += s * gains_[o][1];
        } else {
          samples[i] += s;
        }
      }
      if (i < glideFrames_) {
        dt *= pitchMul_;
        cutoff *= cutoffMul_;
      }
      fmDepth *= fmMul_;
    }
  }

  const SoundVoice& v_;
  int rate_;
  int channels_;
  size_t frames_ = 0;
  float attackFrames_ = 1;
  float decayMul_ = 0, releaseMul_ = 0, fmMul_ = 1;
  size_t gateFrames_ = 0, glideFrames_ = 1, fadeFrames_ = 1;
  float dt0_ = 0, pitchMul_ = 1, cutoff0_ = 0, cutoffMul_ = 1;
  bool pair_ = false;
  float detune_ = 1;
  std::array<float, kMaxHarmonics> harmonics_{};
  size_t harmonicCount_ = 0;
  Oscillator osc_[2];
  float gains_[2][2] = {{1, 0}, {1, 0}};
  float level_ = 0;
};

// The soundings of one voice. A row plays the same notes again and again, so each distinct
// pitch and length is rendered once and added wherever it sounds.
class VoicePlayer {
 public:
  VoicePlayer(const SoundVoice& v, uint32_t seed, int rate, Target out)
      : v_(v), seed_(seed), rate_(rate), out_(out) {}

  // Adds one sounding, transposed by `ratio`, from frame `start` for `gate` seconds; returns
  // the frames of work it took (rendering it, or adding it again).
  size_t Play(double ratio, size_t start, double gate) {
    gate = std::min(gate, kMaxSoundSeconds);
    const size_t gateFrames = static_cast<size_t>(std::llround(gate * rate_));
    const auto key = std::make_pair(ratio, gateFrames);
    auto it = rendered_.find(key);
    size_t work = 0;
    if (it == rendered_.end()) {
      std::vector<float> samples;
      VoiceRender(v_, ratio, static_cast<double>(gateFrames) / rate_, seed_, rate_, out_.channels)
          .Run(Target{samples, out_.channels}, 0);
      work = samples.size();
      it = rendered_.emplace(key, std::move(samples)).first;
    }
    const std::vector<float>& samples = it->second;
    const size_t at = start * static_cast<size_t>(out_.channels);
    if (out_.samples.size() < at + samples.size())
      out_.samples.resize(at + samples.size(), 0.0f);
    float* to = out_.samples.data() + at;
    for (size_t i = 0; i < samples.size(); ++i)
      to[i] += samples[i];
    return work + samples.size() / kAddCost;
  }

 private:
  const SoundVoice& v_;
  uint32_t seed_;
  int rate_;
  Target out_;
  std::map<std::pair<double, size_t>, std::vector<float>> rendered_;
};

// A small room: parallel damped combs into series all-passes, one set per channel.
class Room {
 public:
  Room(int rate, int channel) {
    static constexpr int kCombs[] = {1116, 1188, 1277, 1356};
    static constexpr int kAllPasses[] = {556, 441};
    // The right channel's delays are a little longer, which widens the echo.
    const int spread = channel == 0 ? 0 : 23;
    const double scale = rate / 44100.0;
    for (int c : kCombs)
      combs_.push_back(Line(static_cast<size_t>((c + spread) * scale)));
    for (int a : kAllPasses)
      allPasses_.push_back(Line(static_cast<size_t>((a + spread) * scale)));
  }

  float Process(float x) {
    float sum = 0;
    for (Line& c : combs_) {
      const float y = c.buffer[c.at];
      c.store = y * (1 - kDamping) + c.store * kDamping;
      c.buffer[c.at] = x * kInput + c.store * kFeedback;
      if (++c.at == c.buffer.size())
        c.at = 0;
      sum += y;
    }
    for (Line& a : allPasses_) {
      const float y = a.buffer[a.at];
      a.buffer[a.at] = sum + y * 0.5f;
      if (++a.at == a.buffer.size())
        a.at = 0;
      sum = y - sum;
    }
    return sum;
  }

 private:
  static constexpr float kFeedback = 0.8f;
  static constexpr float kDamping = 0.3f;
  static constexpr float kInput = 0.06f;
  struct Line {
    explicit Line(size_t length) : buffer(std::max<size_t>(length, 1), 0.0f) {}
    std::vector<float> buffer;
    size_t at = 0;
    float store = 0;
  };
  std::vector<Line> combs_;
  std::vector<Line> allPasses_;
};

}  // namespace

std::pair<float, float> PanGains(float pan) {
  const double angle = (std::clamp(pan, -1.0f, 1.0f) + 1) * kPi / 4;
  return {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
}

std::optional<float> NoteFrequency(std::string_view name) {
  if (name.size() < 2)
    return std::nullopt;
  static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  const char letter = name[0];
  if (letter < 'A' || letter > 'G')
    return std::nullopt;
  int semitone = kSemitones[letter - 'A'];
  size_t at = 1;
  if (name[at] == '#') {
    ++semitone;
    ++at;
  } else if (name[at] == 'b') {
    --semitone;
    ++at;
  }
  if (at + 1 != name.size() || name[at] < '0' || name[at] > '8')
    return std::nullopt;
  const int octave = name[at] - '0';
  const int fromA4 = (octave - 4) * 12 + semitone - 9;
  return static_cast<float>(440.0 * std::exp2(fromA4 / 12.0));
}

std::vector<NoteStep> ParseNotes(const std::string& notes, std::vector<std::string>* unknown) {
  std::vector<NoteStep> steps;
  size_t at = 0;
  while (at < notes.size()) {
    const size_t begin = notes.find_first_not_of(" \t\n", at);
    if (begin == std::string::npos)
      break;
    const size_t end = std::min(notes.find_first_of(" \t\n", begin), notes.size());
    const std::string token = notes.substr(begin, end - begin);
    at = end;
    if (token == "|")
      continue;
    if (token == "-") {
      // A hold lengthens the last note, or the last rest when there is no note yet.
      if (!steps.empty())
        ++steps.back().length;
      else
        steps.push_back(NoteStep{{}, false, 1, true});
      continue;
    }
    NoteStep step;
    if (token == ".") {
      step.rest = true;
    } else if (token == "x") {
      step.ownPitch = true;
    } else {
      size_t from = 0;
      while (from <= token.size()) {
        const size_t plus = std::min(token.find('+', from), token.size());
        if (const auto f = NoteFrequency(std::string_view(token).substr(from, plus - from))) {
          step.frequencies.push_back(*f);
        } else {
          step.frequencies.clear();
          step.rest = true;
          if (unknown)
            unknown->push_back(token);
          break;
        }
        from = plus + 1;
      }
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

// Where a renderer has got to.
enum class Stage { Notes, Echo, Finish, Done };

struct SoundRenderer::State {
  // One sounding: which voice, transposed how far, from which frame, for how long.
  struct Note {
    size_t voice;
    double ratio;
    size_t start;
    double gate;
  };

  State(const Sound& s, int rate) : sound(s), sampleRate(rate) {}

  Sound sound;
  int sampleRate;
  SampleBuffer out;
  bool loop = false;
  size_t loopFrames = 0;
  std::vector<VoicePlayer> players;
  std::vector<Note> notes;
  size_t nextNote = 0;
  Stage stage = Stage::Notes;
  // The echo: a room per channel, the frame it has reached, and (for a loop) whether it has
  // heard the loop's end yet, so its echo at the start is the one the end leaves.
  std::vector<Room> rooms;
  size_t echoAt = 0;
  bool warmed = false;
};

SoundRenderer::SoundRenderer(const Sound& sound, int sampleRate)
    : state_(std::make_unique<State>(sound, sampleRate)) {
  State& st = *state_;
  const Sound& s = st.sound;
  st.out.sampleRate = sampleRate;
  st.loop = s.beats > 0;
  st.out.channels = st.loop ? 2 : 1;
  const double beatSeconds = 60.0 / std::max(s.bpm, 1.0f);
  const double loopSeconds = st.loop ? std::min(s.beats * beatSeconds, kMaxSoundSeconds) : 0;
  // A loop is at least a frame long: what its voices ring is folded into it.
  st.loopFrames = std::max<size_t>(static_cast<size_t>(std::llround(loopSeconds * sampleRate)), 1);
  if (st.loop)
    st.out.samples.assign(st.loopFrames * 2, 0.0f);
  const auto frameAt = [&](double seconds) {
    return static_cast<size_t>(std::llround(seconds * sampleRate));
  };

  size_t soundingFrames = 0;
  size_t stepsRead = 0;
  const auto full = [&] {
    return st.notes.size() >= kMaxNotes ||
           static_cast<double>(soundingFrames) >= kMaxSoundings * kMaxSoundSeconds * sampleRate;
  };
  const auto play = [&](size_t voice, double ratio, double at, double gate) {
    soundingFrames += VoiceFrames(s.voices[voice], std::min(gate, kMaxSoundSeconds), sampleRate);
    st.notes.push_back({voice, ratio, frameAt(at), gate});
  };

  st.players.reserve(s.voices.size());
  for (size_t vi = 0; vi < s.voices.size(); ++vi) {
    const SoundVoice& v = s.voices[vi];
    st.players.emplace_back(v, static_cast<uint32_t>(vi + 1), sampleRate,
                            Target{st.out.samples, st.out.channels});
    if (!(v.delay < kMaxSoundSeconds) || full())
      continue;
    if (v.notes.empty()) {
      play(vi, 1.0, v.delay, v.duration);
      continue;
    }
    const std::vector<NoteStep> steps = ParseNotes(v.notes);
    const double stepSeconds = std::max(v.step, 1e-3f) * beatSeconds;
    size_t rowSteps = 0;
    for (const NoteStep& n : steps)
      rowSteps += static_cast<size_t>(n.length);
    if (rowSteps == 0)
      continue;
    const double rowSeconds = static_cast<double>(rowSteps) * stepSeconds;
    // Once through the row, or in a loop as often as the loop holds it, within the limits.
    for (double rowStart = v.delay;; rowStart += rowSeconds) {
      double t = rowStart;
      for (const NoteStep& n : steps) {
        const double gate = n.length * stepSeconds;
        if ((st.loop && t >= loopSeconds - 1e-9) || t >= kMaxSoundSeconds || full() ||
            ++stepsRead > kMaxSteps)
          break;
        if (!n.rest) {
          if (n.ownPitch)
            play(vi, 1.0, t, gate);
          for (float f : n.frequencies)
            play(vi, f / v.frequency, t, gate);
        }
        t += gate;
      }
      const double next = rowStart + rowSeconds;
      if (!st.loop || !(next < loopSeconds - 1e-9) || !(next > rowStart) || full() ||
          stepsRead > kMaxSteps)
        break;
    }
  }
}

SoundRenderer::~SoundRenderer() = default;
SoundRenderer::SoundRenderer(SoundRenderer&&) noexcept = default;
SoundRenderer& SoundRenderer::operator=(SoundRenderer&&) noexcept = default;

bool SoundRenderer::Done() const {
  return state_->stage == Stage::Done;
}

bool SoundRenderer::Advance(size_t work) {
  State& st = *state_;
  const size_t channels = static_cast<size_t>(st.out.channels);
  size_t done = 0;
  while (st.stage != Stage::Done && (done == 0 || done < work)) {
    switch (st.stage) {
      case Stage::Notes: {
        if (st.nextNote == st.notes.size()) {
          if (st.loop) {
            // What rang past the end is heard at the start of the next time round.
            const size_t length = st.loopFrames * 2;
            for (size_t i = length; i < st.out.samples.size(); ++i)
              st.out.samples[i % length] += st.out.samples[i];
            st.out.samples.resize(length);
          } else if (st.sound.reverb > 0) {
            st.out.samples.resize(
                st.out.samples.size() + static_cast<size_t>(kReverbTail * st.sampleRate), 0.0f);
          }
          st.stage = st.sound.reverb > 0 && !st.out.samples.empty() ? Stage::Echo : Stage::Finish;
          for (size_t c = 0; c < channels; ++c)
            st.rooms.emplace_back(st.sampleRate, static_cast<int>(c));
          break;
        }
        const State::Note& n = st.notes[st.nextNote++];
        done += st.players[n.voice].Play(n.ratio, n.start, n.gate);
        break;
      }
      case Stage::Echo: {
        const size_t frames = st.out.samples.size() / channels;
        if (st.loop && !st.warmed) {
          // The loop's last seconds are heard first: the room then holds the echo they leave.
          const size_t from =
              frames - std::min(frames, static_cast<size_t>(kRoomMemory * st.sampleRate));
          for (size_t i = from; i < frames; ++i) {
            for (size_t c = 0; c < channels; ++c)
              st.rooms[c].Process(st.out.samples[i * channels + c]);
          }
          st.warmed = true;
          done += frames - from;
          break;
        }
        const size_t end = std::min(frames, st.echoAt + kEchoChunk);
        for (size_t i = st.echoAt; i < end; ++i) {
          for (size_t c = 0; c < channels; ++c) {
            float& sample = st.out.samples[i * channels + c];
            sample += st.sound.reverb * st.rooms[c].Process(sample);
          }
        }
        done += end - st.echoAt;
        st.echoAt = end;
        if (st.echoAt == frames)
          st.stage = Stage::Finish;
        break;
      }
      case Stage::Finish: {
        std::vector<float>& samples = st.out.samples;
        float peak = 0;
        for (float v : samples)
          peak = std::max(peak, std::abs(v));
        if (peak > 0) {
          const float scale = st.sound.volume / peak;
          for (float& v : samples)
            v *= scale;
        }
        if (!st.loop && !samples.empty()) {
          // The inaudible end is cut, and what is left ends in silence.
          size_t end = samples.size();
          while (end > 0 && std::abs(samples[end - 1]) < kTrimLevel * st.sound.volume)
            --end;
          const size_t fade = std::min(static_cast<size_t>(kEndFade * st.sampleRate), end);
          samples.resize(end);
          for (size_t i = 0; i < fade; ++i)
            samples[end - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
        }
        done += samples.size();
        st.stage = Stage::Done;
        break;
      }
      case Stage::Done:
        break;
    }
  }
  return st.stage == Stage::Done;
}

SampleBuffer SoundRenderer::Take() {
  return std::move(state_->out);
}

SampleBuffer Synthesize(const Sound& sound, int sampleRate) {
  SoundRenderer renderer(sound, sampleRate);
  while (!renderer.Advance(SIZE_MAX)) {
  }
  return renderer.Take();
}

}  // namespace engine::synth
