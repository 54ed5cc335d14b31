/*
 * Turns started effects and a music choice into stereo frames. Play and PlayMusic only fill slots
 * in fixed arrays; Render does the sample work, adding the effects into the output first and then
 * taking music, mute fade and limiter frame by frame. The live voices are packed at the front of
 * voices_, and voiceCount_ says how many there are. Time is clock_, the number of frames rendered,
 * so minimum intervals and voice ages stand still while Render isn't called.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// A voice taken away to make room fades out over this long, seconds.
constexpr double kStealFade = 0.008;
// Muting fades everything out (and back in) over this long, seconds.
constexpr double kMuteFade = 0.03;
// The music steps back under a jingle with this time constant, and returns with the other.
constexpr double kDuckDown = 0.06;
constexpr double kDuckUp = 0.5;
// The limiter keeps the mix under this level and lets go with this time constant, seconds.
constexpr float kLimit = 0.9f;
constexpr double kLimiterRelease = 0.15;

// Gives the share of the remaining distance to cover each frame, so that about 63% is covered
// after `seconds`. For 0.5 s at 48000 Hz that is about 1/24000.
float OnePole(double seconds, int rate) {
  return static_cast<float>(1.0 - std::exp(-1.0 / (seconds * rate)));
}

}  // namespace

Mixer::Mixer(int sampleRate) : sampleRate_(sampleRate) {}

// The id is the index in sounds_, which only grows, so ids handed out earlier stay valid.
Mixer::SoundId Mixer::Add(MixerSound sound) {
  sounds_.push_back(SoundState{std::move(sound)});
  return static_cast<SoundId>(sounds_.size() - 1);
}

void Mixer::SetLevels(float effects, float music, float duck) {
  effectsLevel_ = effects;
  musicLevel_ = music;
  duckLevel_ = duck;
}

void Mixer::SetMuted(bool muted) {
  masterTarget_ = muted ? 0.0f : 1.0f;
  // Before the first frame there is nothing to fade.
  if (clock_ == 0)
    master_ = masterTarget_;
}

int Mixer::ActiveVoices() const {
  return static_cast<int>(voiceCount_);
}

// Only marks the voice: Render lowers its fade each frame and frees the slot at zero, after 384
// frames at 48 kHz. A voice already fading keeps its step.
void Mixer::Steal(Voice& voice) {
  if (voice.fadeStep == 0)
    voice.fadeStep = static_cast<float>(1.0 / (kStealFade * sampleRate_));
}

void Mixer::Play(SoundId sound, float pan, float pitch) {
  if (sound < 0 || static_cast<size_t>(sound) >= sounds_.size())
    return;
  SoundState& state = sounds_[static_cast<size_t>(sound)];
  // Render interpolates between two neighbouring samples, and its size() - 1 would wrap round on
  // an empty buffer.
  if (state.sound.buffer.samples.size() < 2)
    return;
  // lastStart begins at half of INT64_MIN, so the first play passes without the subtraction
  // overflowing. Plays between two Render calls see the same clock_, so an interval of at least a
  // frame lets one through.
  if (clock_ - state.lastStart < static_cast<int64_t>(state.sound.minInterval * sampleRate_))
    return;
  state.lastStart = clock_;

  // Past the sound's limit, its oldest play makes way.
  int playing = 0;
  Voice* oldestOfSound = nullptr;
  for (size_t i = 0; i < voiceCount_; ++i) {
    Voice& v = voices_[i];
    // Voices already fading out don't count toward the limit, so with a limit of 3 a fourth play
    // may overlap the outgoing one for a moment.
    if (v.sound != sound || v.fadeStep != 0)
      continue;
    ++playing;
    if (!oldestOfSound || v.started < oldestOfSound->started)
      oldestOfSound = &v;
  }
  if (oldestOfSound && playing >= std::max(state.sound.maxVoices, 1))
    Steal(*oldestOfSound);

  Voice* slot = nullptr;
  if (voiceCount_ < kMaxVoices) {
    slot = &voices_[voiceCount_++];
  } else {
    // Every slot is taken: the oldest play is replaced.
    slot = &*std::min_element(voices_.begin(), voices_.end(),
                              [](const Voice& a, const Voice& b) { return a.started < b.started; });
  }
  // Equal-power gains: pan 0 gives about 0.707 on both sides, pan -1 gives 1 and 0. The voice
  // below is filled by position, so its values must follow the field order of Voice; the pitch
  // floor keeps it moving toward its end.
  const auto [left, right] = synth::PanGains(pan);
  *slot = Voice{sound, 0.0, std::max(pitch, 0.01f), left, right, 1.0f, 0.0f, clock_};
}

void Mixer::PlayMusic(SoundId sound, float fadeSeconds) {
  const bool valid = sound >= 0 && static_cast<size_t>(sound) < sounds_.size();
  for (const MusicTrack& t : music_) {
    // A positive target means the loop is rising or holding. The same loop on its way out doesn't
    // match and starts again from its beginning.
    if (valid && t.sound == sound && t.target > 0)
      return;
  }
  // At least one frame, so a fade of 0 seconds doesn't divide by zero.
  const float fadeFrames = std::max(fadeSeconds * static_cast<float>(sampleRate_), 1.0f);
  for (MusicTrack& t : music_) {
    if (t.sound >= 0) {
      t.target = 0;
      // The step is taken from the present gain, so a track caught at 0.5 with 1000 frames to go
      // loses 0.0005 a frame and is silent on time.
      t.step = std::max(t.gain, 1e-3f) / fadeFrames;
    }
  }
  if (!valid)
    return;
  // Free slots rank below any gain and are taken first; otherwise the quietest track gives up its
  // slot.
  MusicTrack* slot = &*std::min_element(music_.begin(), music_.end(),
                                        [](const MusicTrack& a, const MusicTrack& b) {
                                          const float ga = a.sound < 0 ? -1.0f : a.gain;
                                          const float gb = b.sound < 0 ? -1.0f : b.gain;
                                          return ga < gb;
                                        });
  *slot = MusicTrack{sound, 0, 0.0f, 1.0f, 1.0f / fadeFrames};
}

// Overwrites `out`, which must hold two floats per frame; a negative count is treated as zero.
void Mixer::Render(float* out, int frames) {
  const size_t n = static_cast<size_t>(std::max(frames, 0));
  std::fill(out, out + n * 2, 0.0f);
  const float masterStep = static_cast<float>(1.0 / (kMuteFade * sampleRate_));

  // Both are tested because master_ is also 0 right after unmuting, when the target is 1 already.
  // Effects started during silence are dropped, not heard late.
  if (master_ == 0 && masterTarget_ == 0) {
    // Silent: nothing to mix; the music keeps its time for when the sound comes back.
    voiceCount_ = 0;
    for (MusicTrack& t : music_) {
      if (t.sound >= 0) {
        const size_t length = sounds_[static_cast<size_t>(t.sound)].sound.buffer.Frames();
        // With length 1000, position 900 and 256 frames the loop lands on 156. Gains don't move
        // here, so a music fade waits until the sound is back.
        t.position = length > 0 ? (t.position + n) % length : 0;
      }
    }
    clock_ += static_cast<int64_t>(n);
    return;
  }

  // Effects, voice by voice.
  bool ducking = false;
  for (size_t v = 0; v < voiceCount_;) {
    Voice& voice = voices_[v];
    const MixerSound& sound = sounds_[static_cast<size_t>(voice.sound)].sound;
    const std::vector<float>& samples = sound.buffer.samples;
    const double last = static_cast<double>(samples.size() - 1);
    const float left = voice.left * effectsLevel_;
    const float right = voice.right * effectsLevel_;
    bool done = false;
    for (size_t i = 0; i < n; ++i) {
      // Tested before reading: a position below `last` keeps at + 1 inside the buffer.
      if (voice.position >= last || voice.fade <= 0) {
        done = true;
        break;
      }
      const size_t at = static_cast<size_t>(voice.position);
      const float frac = static_cast<float>(voice.position - static_cast<double>(at));
      // Linear interpolation: position 10.25 takes three quarters of sample 10 and one quarter of
      // sample 11.
      const float s = (samples[at] + (samples[at + 1] - samples[at]) * frac) * voice.fade;
      out[i * 2] += s * left;
      out[i * 2 + 1] += s * right;
      voice.position += voice.rate;
      voice.fade -= voice.fadeStep;
    }
    if (done || voice.position >= last || voice.fade <= 0) {
      // The last live voice moves into this slot, so v stays put and that voice is mixed next.
      voice = voices_[--voiceCount_];
      continue;
    }
    ducking = ducking || sound.ducksMusic;
    ++v;
  }

  // Music, the master fade and the limiter, frame by frame.
  const float duckTarget = ducking ? duckLevel_ : 1.0f;
  // The rate is chosen once a block: quick on the way down, slow on the way back.
  const float duckRate = OnePole(duckTarget < duck_ ? kDuckDown : kDuckUp, sampleRate_);
  const float release = OnePole(kLimiterRelease, sampleRate_);
  for (size_t i = 0; i < n; ++i) {
    duck_ += (duckTarget - duck_) * duckRate;
    float left = out[i * 2];
    float right = out[i * 2 + 1];
    for (MusicTrack& t : music_) {
      if (t.sound < 0)
        continue;
      const SampleBuffer& b = sounds_[static_cast<size_t>(t.sound)].sound.buffer;
      const float g = t.gain * musicLevel_ * duck_;
      if (b.channels == 2) {
        left += b.samples[t.position * 2] * g;
        right += b.samples[t.position * 2 + 1] * g;
      } else {
        left += b.samples[t.position] * g;
        right += b.samples[t.position] * g;
      }
      t.position = (t.position + 1) % b.Frames();
      if (t.gain < t.target)
        t.gain = std::min(t.gain + t.step, t.target);
      else if (t.gain > t.target)
        t.gain = std::max(t.gain - t.step, t.target);
      if (t.gain <= 0 && t.target <= 0)
        t = MusicTrack{};
    }
    // Clamping makes master_ land on exactly 0 or 1, which the comparisons with 0 rely on.
    if (master_ < masterTarget_)
      master_ = std::min(master_ + masterStep, masterTarget_);
    else if (master_ > masterTarget_)
      master_ = std::max(master_ - masterStep, masterTarget_);
    left *= master_;
    right *= master_;
    // One peak for both channels gives them the same gain, so the stereo balance holds. A peak of
    // 1.8 sets the limiter to 0.5 at once, before this frame is written; the release then lets it
    // creep back toward 1.
    const float peak = std::max(std::abs(left), std::abs(right));
    if (peak * limiter_ > kLimit)
      limiter_ = kLimit / peak;
    out[i * 2] = left * limiter_;
    out[i * 2 + 1] = right * limiter_;
    limiter_ += (1 - limiter_) * release;
  }
  if (master_ == 0 && masterTarget_ == 0)
    voiceCount_ = 0;
  clock_ += static_cast<int64_t>(n);
}

}  // namespace engine
