// The mixer: effects placed, pitched and limited in number, music that loops and fades over,
// the music stepping back under jingles, muting, and a mix that never leaves full scale or jumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/Mixer.h"

namespace {

using engine::Mixer;
using engine::MixerSound;
using engine::SampleBuffer;

// Divides evenly into the times used below: kRate / 100 is 480 frames (10 ms) and kRate / 20 is
// 2400 (50 ms).
constexpr int kRate = 48000;

// A constant level for `frames` (mono), or a stereo loop of one level.
MixerSound Level(float level, size_t frames, int channels = 1) {
  MixerSound s;
  s.buffer.channels = channels;
  s.buffer.sampleRate = kRate;
  s.buffer.samples.assign(frames * static_cast<size_t>(channels), level);
  // Lets a test start the same sound twice in one moment; the interval test sets its own value.
  s.minInterval = 0;
  return s;
}

// The output is interleaved stereo, two floats a frame. Rendering is also the tests' clock: the
// mixer's time moves on by `frames` with each call.
std::vector<float> Render(Mixer& mixer, int frames) {
  std::vector<float> out(static_cast<size_t>(frames) * 2);
  mixer.Render(out.data(), frames);
  return out;
}

float LargestJump(const std::vector<float>& out) {
  float jump = 0;
  // Two back is the same channel's previous sample. Only steps inside one buffer count, not the
  // join between two Render calls.
  for (size_t i = 2; i < out.size(); ++i)
    jump = std::max(jump, std::abs(out[i] - out[i - 2]));
  return jump;
}

TEST(Mixer, PlaysAnEffectAtItsPlaceWithEqualPower) {
  const struct {
    float pan;
    // Equal power: 0.7071 squared, twice, is 1, the same as one side at full level. In the centre
    // a level of 0.5 gives about 0.354 a side.
    float left;
    float right;
  } cases[] = {{0, 0.7071f, 0.7071f}, {-1, 1, 0}, {1, 0, 1}};
  for (const auto& c : cases) {
    Mixer mixer(kRate);
    const Mixer::SoundId id = mixer.Add(Level(0.5f, 1000));
    mixer.Play(id, c.pan);
    const std::vector<float> out = Render(mixer, 100);
    EXPECT_NEAR(out[100], 0.5f * c.left, 1e-4f) << c.pan;
    EXPECT_NEAR(out[101], 0.5f * c.right, 1e-4f) << c.pan;
  }
}

TEST(Mixer, AnEffectEndsWithItsSamplesAndPitchChangesItsLength) {
  for (const float pitch : {1.0f, 2.0f, 0.5f}) {
    Mixer mixer(kRate);
    mixer.Play(mixer.Add(Level(0.5f, 1000)), 0, pitch);
    // 1000 samples have 999 steps between them. At pitch 2 this renders 497 frames, just short of
    // the end, and the 4 after it reach 501, just past it.
    Render(mixer, static_cast<int>(999 / pitch) - 2);
    EXPECT_EQ(mixer.ActiveVoices(), 1) << pitch;
    Render(mixer, 4);
    EXPECT_EQ(mixer.ActiveVoices(), 0) << pitch;
  }
}

TEST(Mixer, DropsAStartWithinTheSoundsMinimumInterval) {
  Mixer mixer(kRate);
  MixerSound s = Level(0.1f, kRate);
  s.minInterval = 0.05f;
  // High enough that only the interval can refuse a start. The sound lasts a second, so no voice
  // ends during the test either.
  s.maxVoices = 8;
  const Mixer::SoundId id = mixer.Add(s);
  mixer.Play(id);
  mixer.Play(id);  // the same moment: dropped
  EXPECT_EQ(mixer.ActiveVoices(), 1);
  Render(mixer, kRate / 100);  // 10 ms
  mixer.Play(id);
  EXPECT_EQ(mixer.ActiveVoices(), 1);
  Render(mixer, kRate / 20);  // past 50 ms
  // 480 + 2400 frames after the first start, which is 60 ms.
  mixer.Play(id);
  EXPECT_EQ(mixer.ActiveVoices(), 2);
}

TEST(Mixer, APlayPastTheSoundsLimitFadesTheOldestOutWithoutAJump) {
  Mixer mixer(kRate);
  MixerSound s = Level(0.2f, kRate);
  s.maxVoices = 2;
  const Mixer::SoundId id = mixer.Add(s);
  mixer.Play(id);
  Render(mixer, 10);
  mixer.Play(id);
  Render(mixer, 10);
  mixer.Play(id);
  EXPECT_EQ(mixer.ActiveVoices(), 3);  // the oldest is fading
  const std::vector<float> out = Render(mixer, kRate / 50);
  EXPECT_EQ(mixer.ActiveVoices(), 2);
  // The two that go on, at their level, reached by a ramp rather than a step.
  EXPECT_NEAR(out[out.size() - 2], 2 * 0.2f * 0.7071f, 1e-3f);
  // Cutting a voice off in one sample would step by 0.2 * 0.7071, about 0.14.
  EXPECT_LT(LargestJump(out), 0.01f);
}

TEST(Mixer, MutingFadesToExactSilenceAndBack) {
  Mixer mixer(kRate);
  const Mixer::SoundId loop = mixer.Add(Level(0.3f, 4800, 2));
  mixer.PlayMusic(loop, 0.001f);
  Render(mixer, 480);
  mixer.SetMuted(true);
  const std::vector<float> fading = Render(mixer, kRate / 20);
  EXPECT_LT(LargestJump(fading), 0.01f);
  // The 50 ms rendered before must hold the whole fade, as each sample from here on has to be
  // exactly 0.
  const std::vector<float> silent = Render(mixer, 1000);
  EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float x) { return x == 0; }));
  mixer.SetMuted(false);
  const std::vector<float> back = Render(mixer, kRate / 20);
  EXPECT_LT(LargestJump(back), 0.01f);
  EXPECT_NEAR(back.back(), 0.3f, 1e-3f);
}

TEST(Mixer, MusicLoopsAndFadesOverToTheNextLoop) {
  Mixer mixer(kRate);
  SampleBuffer ramp;
  ramp.channels = 2;
  for (int i = 0; i < 1000; ++i) {
    // The value tells the position in the loop: frame 500 reads 0.125 on every pass.
    ramp.samples.push_back(i / 4000.0f);
    ramp.samples.push_back(i / 4000.0f);
  }
  const Mixer::SoundId first = mixer.Add(MixerSound{ramp});
  const Mixer::SoundId second = mixer.Add(Level(0.2f, 4800, 2));
  mixer.PlayMusic(first, 0.0001f);
  const std::vector<float> once = Render(mixer, 1000);
  const std::vector<float> again = Render(mixer, 1000);
  EXPECT_NEAR(again[500 * 2], once[500 * 2], 1e-6f);  // round the loop
  mixer.PlayMusic(first, 1);                          // the same loop goes on
  EXPECT_NEAR(Render(mixer, 1)[0], 0, 1e-6f);

  mixer.PlayMusic(second, 0.1f);
  // The fade takes 4800 frames; the 10 more land after it.
  const std::vector<float> over = Render(mixer, kRate / 10 + 10);
  EXPECT_NEAR(over[over.size() - 2], 0.2f, 1e-3f);  // only the new loop, at full level
}

TEST(Mixer, TheMusicStepsBackUnderAJingleAndReturns) {
  Mixer mixer(kRate);
  mixer.SetLevels(1, 1, 0.25f);
  mixer.PlayMusic(mixer.Add(Level(0.4f, 4800, 2)), 0.0001f);
  // Silent, so that what is heard is the music alone.
  MixerSound jingle = Level(0, kRate / 2);
  jingle.ducksMusic = true;
  const Mixer::SoundId id = mixer.Add(jingle);
  Render(mixer, 100);
  mixer.Play(id);
  // 23800 frames, which stops while the 24000-frame jingle is still playing. The music should be
  // down to 0.4 * 0.25 = 0.1 by then.
  const std::vector<float> under = Render(mixer, kRate / 2 - 200);
  EXPECT_NEAR(under[under.size() - 2], 0.4f * 0.25f, 0.01f);
  Render(mixer, kRate * 3);
  EXPECT_NEAR(Render(mixer, 1)[0], 0.4f, 0.01f);
}

TEST(Mixer, TheLimiterKeepsAnyCrowdInsideFullScale) {
  Mixer mixer(kRate);
  std::vector<Mixer::SoundId> ids;
  // Twelve separate sounds, so no single sound's voice limit thins the crowd. Unlimited they would
  // add up to 12 * 0.6 * 0.7071, about 5.1 a side.
  for (int i = 0; i < 12; ++i)
    ids.push_back(mixer.Add(Level(0.6f, kRate / 10)));
  for (Mixer::SoundId id : ids)
    mixer.Play(id);
  const std::vector<float> out = Render(mixer, kRate / 20);
  for (float x : out)
    ASSERT_LE(std::abs(x), 0.9f + 1e-6f);
}

}  // namespace
