// The game's sound service: cues by name, counted with or without a device; the bank made at
// the device's rate, the music made a piece a frame; muting kept in the settings; vibrations.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefsStore.h"

namespace {

using engine::Audio;

// A device without a thread: each Pump takes the next block of the mix.
class BlockDevice : public engine::AudioDevice {
 public:
  int SampleRate() const override { return 8000; }
  void Start(engine::Mixer& mixer) override { mixer_ = &mixer; }
  void Stop() override { mixer_ = nullptr; }
  void Pump() override {
    if (!mixer_)
      return;
    block.assign(800 * 2, 1.0f);
    mixer_->Render(block.data(), 800);
  }
  void Vibrate(const std::vector<int>& pattern) override { vibrations.push_back(pattern); }

  bool Silent() const {
    return std::all_of(block.begin(), block.end(), [](float x) { return x == 0; });
  }

  std::vector<float> block;
  std::vector<std::vector<int>> vibrations;

 private:
  engine::Mixer* mixer_ = nullptr;
};

std::shared_ptr<engine::SoundBank> TestBank() {
  auto bank = std::make_shared<engine::SoundBank>();
  engine::Sound beep;
  beep.name = "beep";
  beep.voices.resize(1);
  beep.voices[0].duration = 0.3f;
  beep.voices[0].sustain = 1;
  beep.vibrate = {40};
  bank->sounds.push_back(beep);
  engine::Sound tune;
  tune.name = "tune";
  tune.beats = 2;
  tune.voices.resize(1);
  tune.voices[0].sustain = 1;
  tune.voices[0].notes = "A4 C5";
  bank->music.push_back(tune);
  return bank;
}

// Pumps until the whole bank is made, as the window does over its first frames.
void MakeAll(Audio& audio) {
  for (int i = 0; i < 1000 && !audio.Ready(); ++i)
    audio.Pump();
  ASSERT_TRUE(audio.Ready());
}

TEST(Audio, CountsCuesWithoutADeviceAndReportsAnUnknownNameOnce) {
  engine::Log::Capture log;
  Audio audio;
  audio.Play("beep");  // no bank yet: counted, nothing to look up
  audio.UseBank(TestBank());
  audio.Play("beep");
  audio.Play("nothing");
  audio.Play("nothing");
  audio.PlayMusic("tune");
  EXPECT_EQ(audio.Raised("beep"), 2);
  EXPECT_EQ(audio.Raised("nothing"), 2);
  EXPECT_EQ(audio.LastRaised(), "nothing");
  EXPECT_EQ(audio.Music(), "tune");
  EXPECT_EQ(log.ErrorTexts(),
            std::vector<std::string>{"audio: the sound bank has no sound named \"nothing\""});
  EXPECT_FALSE(audio.HasDevice());
}

TEST(Audio, KeepsTheMuteSwitchInItsSettings) {
  engine::MemoryPrefs settings;
  {
    Audio audio(&settings);
    EXPECT_FALSE(audio.Muted());
    audio.SetMuted(true);
  }
  EXPECT_EQ(settings.GetInt(Audio::kMutedKey), 1);
  EXPECT_EQ(settings.SaveCount(), 1);
  EXPECT_EQ(settings.Values().size(), 1u);
  Audio again(&settings);
  EXPECT_TRUE(again.Muted());
  again.SetMuted(false);
  EXPECT_EQ(settings.GetInt(Audio::kMutedKey), 0);
}

// The switch works for the run whether or not its setting can be kept, and says when it is not;
// a store that fails keeps the change for its next save.
TEST(Audio, TheMuteSwitchHoldsForTheRunWhenItsSettingIsNotKeptAndSaysSo) {
  struct Case {
    const char* what;
    bool store;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"no settings store",
       false,
       {"audio: the sound is muted for this run only: there is no settings store"}},
      {"a store that fails to save",
       true,
       {"prefs: saving failed (the test store refuses saves)",
        "audio: the sound is muted for this run only: the settings could not be saved"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::MemoryPrefs settings;
    settings.failSaves = true;
    BlockDevice device;
    Audio audio(c.store ? &settings : nullptr);
    audio.UseBank(TestBank());
    audio.Attach(device);
    MakeAll(audio);
    engine::Log::Capture log;
    audio.SetMuted(true);
    EXPECT_TRUE(audio.Muted());
    audio.Play("beep");
    audio.Pump();
    EXPECT_TRUE(device.Silent());
    EXPECT_EQ(log.ErrorTexts(), c.errors);
    if (c.store) {
      EXPECT_EQ(settings.GetInt(Audio::kMutedKey), 1);
      settings.failSaves = false;
      log.Clear();
      audio.SetMuted(false);
      EXPECT_EQ(settings.GetInt(Audio::kMutedKey), 0);
      EXPECT_TRUE(log.ErrorTexts().empty());
    }
  }
}

TEST(Audio, PlaysThroughADeviceAndVibratesWithTheCue) {
  BlockDevice device;  // outlives the sound played through it
  Audio audio;
  audio.UseBank(TestBank());
  audio.Attach(device);
  MakeAll(audio);
  EXPECT_TRUE(device.Silent());
  audio.Play("beep");
  audio.Pump();
  EXPECT_FALSE(device.Silent());
  EXPECT_EQ(device.vibrations, std::vector<std::vector<int>>{{40}});
  audio.Detach();
  EXPECT_FALSE(audio.HasDevice());
}

TEST(Audio, MutedItIsSilentAndStill) {
  engine::MemoryPrefs settings;
  BlockDevice device;
  Audio audio(&settings);
  audio.UseBank(TestBank());
  audio.SetMuted(true);
  audio.Attach(device);
  MakeAll(audio);
  audio.PlayMusic("tune");
  audio.Play("beep");
  for (int i = 0; i < 20; ++i) {
    audio.Pump();
    EXPECT_TRUE(device.Silent());
  }
  EXPECT_TRUE(device.vibrations.empty());
  EXPECT_EQ(audio.Raised("beep"), 1);
}

TEST(Audio, APausedGameFadesOutAndBackInKeepingNothing) {
  engine::MemoryPrefs settings;
  BlockDevice device;
  Audio audio(&settings);
  audio.UseBank(TestBank());
  audio.Attach(device);
  MakeAll(audio);
  audio.PlayMusic("tune");
  for (int i = 0; i < 20; ++i)
    audio.Pump();
  ASSERT_FALSE(device.Silent());
  audio.SetPaused(true);
  audio.Pump();  // the fade
  audio.Pump();
  EXPECT_TRUE(device.Silent());
  audio.Play("beep");
  audio.Pump();
  EXPECT_TRUE(device.Silent());
  EXPECT_TRUE(device.vibrations.empty());
  audio.SetPaused(false);
  audio.Pump();
  EXPECT_FALSE(device.Silent());
  EXPECT_FALSE(audio.Muted());
  EXPECT_TRUE(settings.Values().empty());
}

TEST(Audio, TheMusicRaisedBeforeTheDevicePlaysOnceItIsMade) {
  BlockDevice device;
  Audio audio;
  audio.UseBank(TestBank());
  audio.PlayMusic("tune");
  audio.Attach(device);
  MakeAll(audio);
  for (int i = 0; i < 5; ++i)
    audio.Pump();
  EXPECT_FALSE(device.Silent());
  audio.StopMusic();
  EXPECT_EQ(audio.Music(), "");
  for (int i = 0; i < 15; ++i)  // the fade out
    audio.Pump();
  EXPECT_TRUE(device.Silent());
}

TEST(Audio, MakesNoMoreThanTenMinutesOfABank) {
  auto bank = std::make_shared<engine::SoundBank>();
  // Eleven loops of a minute each (silent: no voices, so they are quick to make).
  for (int i = 0; i < 11; ++i) {
    engine::Sound loop;
    loop.name = "loop" + std::to_string(i);
    loop.bpm = 60;
    loop.beats = 60;
    bank->music.push_back(loop);
  }
  engine::Log::Capture log;
  BlockDevice device;
  Audio audio;
  audio.UseBank(bank);
  audio.Attach(device);
  EXPECT_EQ(log.ErrorTexts(),
            std::vector<std::string>{"audio: the sound bank asks for more than 600 s of sound; "
                                     "\"loop10\" and the sounds after it are not made"});
  MakeAll(audio);
}

}  // namespace
