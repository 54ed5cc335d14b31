#include "engine/audio/Audio.h"

#include <algorithm>
#include <chrono>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefsStore.h"

namespace engine {

namespace {

// The music fades over to the next loop over this long, seconds.
constexpr float kMusicFade = 1.2f;
// Frames' worth of sound made in one piece: a fraction of a millisecond of work.
constexpr size_t kPieceWork = 8192;
// The most sound a bank is made into, seconds: every sound is held in memory, and a bank of
// thousands of sounds, each within the limits of one, could still ask for gigabytes.
constexpr double kMaxBankSeconds = 600;

void ReportNotes(const Sound& sound) {
  for (const SoundVoice& v : sound.voices) {
    std::vector<std::string> unknown;
    synth::ParseNotes(v.notes, &unknown);
    for (const std::string& token : unknown)
      Log::Error("audio: sound \"" + sound.name + "\": \"" + token + "\" is not a note");
  }
}

}  // namespace

Audio::Audio(PrefsStore* settings) : settings_(settings) {
  muted_ = settings_ && settings_->GetInt(kMutedKey, 0) != 0;
}

Audio::~Audio() {
  Detach();
}

void Audio::UseBank(std::shared_ptr<const SoundBank> bank) {
  if (bank == bank_)
    return;
  bank_ = std::move(bank);
  if (device_) {
    AudioDevice& device = *device_;
    Detach();
    Attach(device);
  }
}

void Audio::Attach(AudioDevice& device) {
  Detach();
  device_ = &device;
  mixer_ = std::make_unique<Mixer>(device.SampleRate());
  mixer_->SetMuted(muted_ || paused_);
  Prepare();
  device.Start(*mixer_);
}

void Audio::Detach() {
  if (!device_)
    return;
  device_->Stop();
  device_ = nullptr;
  mixer_.reset();
  effects_.clear();
  loops_.clear();
  pending_.clear();
}

void Audio::Prepare() {
  if (!bank_)
    return;
  const int rate = mixer_->SampleRate();
  mixer_->SetLevels(bank_->effectsVolume, bank_->musicVolume, bank_->duckLevel);
  // Sounds are planned at the most they can come out as, so the memory reserved for them stays
  // within the bank's limit.
  double planned = 0;  // seconds
  const auto add = [&](const Sound& s, bool loop) {
    if (planned >= kMaxBankSeconds) {
      Log::Error("audio: the sound bank asks for more than " +
                 std::to_string(static_cast<int>(kMaxBankSeconds)) + " s of sound; \"" + s.name +
                 "\" and the sounds after it are not made");
      return false;
    }
    ReportNotes(s);
    synth::SoundRenderer renderer(s, rate);
    planned += renderer.Seconds();
    pending_.push_back(Pending{s.name, loop, std::move(renderer),
                               MixerSound{{}, s.minInterval, s.maxVoices, s.ducksMusic}});
    return true;
  };
  for (const Sound& s : bank_->sounds) {
    if (!add(s, false))
      return;
  }
  for (const Sound& s : bank_->music) {
    if (!add(s, true))
      return;
  }
}

void Audio::MakeSounds() {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + kMakeBudget;
  // The longest piece this frame: one that would not end within the budget waits for the next.
  Clock::duration longest{0};
  while (!pending_.empty()) {
    const auto start = Clock::now();
    // Effects first, in the bank's order; then the music loop asked for, then the others.
    auto next = std::find_if(pending_.begin(), pending_.end(),
                             [this](const Pending& p) { return !p.loop || p.name == music_; });
    if (next == pending_.end())
      next = pending_.begin();
    if (next->renderer.Advance(kPieceWork)) {
      MixerSound made = std::move(next->made);
      made.buffer = next->renderer.Take();
      device_->Lock();
      const Mixer::SoundId id = mixer_->Add(std::move(made));
      if (next->loop && next->name == music_)
        mixer_->PlayMusic(id, kMusicFade);
      device_->Unlock();
      (next->loop ? loops_ : effects_)[next->name] = id;
      pending_.erase(next);
    }
    const auto end = Clock::now();
    longest = std::max(longest, end - start);
    if (end + longest >= until)
      return;
  }
}

void Audio::ReportUnknown(const std::string& what, const std::string& name) {
  if (reported_.insert(what + name).second)
    Log::Error("audio: the sound bank has no " + what + " named \"" + name + "\"");
}

void Audio::Play(const std::string& cue, float pan) {
  ++raised_[cue];
  lastRaised_ = cue;
  const Sound* sound = bank_ ? bank_->FindSound(cue) : nullptr;
  if (bank_ && !sound)
    ReportUnknown("sound", cue);
  if (!sound || muted_ || paused_ || !device_)
    return;
  if (!sound->vibrate.empty())
    device_->Vibrate(sound->vibrate);
  // A sound not made yet (the first moments after start-up) is not heard.
  const auto it = effects_.find(cue);
  if (it == effects_.end())
    return;
  std::uniform_real_distribution<float> spread(-sound->pitchJitter, sound->pitchJitter);
  const float pitch = 1 + spread(jitter_);
  device_->Lock();
  mixer_->Play(it->second, pan, pitch);
  device_->Unlock();
}

void Audio::PlayMusic(const std::string& track) {
  if (bank_ && !bank_->FindMusic(track))
    ReportUnknown("music", track);
  if (track == music_)
    return;
  music_ = track;
  if (!mixer_)
    return;
  // A loop still being made starts once it is ready; until then the old one fades out.
  const auto it = loops_.find(track);
  device_->Lock();
  mixer_->PlayMusic(it != loops_.end() ? it->second : -1, kMusicFade);
  device_->Unlock();
}

void Audio::StopMusic() {
  music_.clear();
  if (!mixer_)
    return;
  device_->Lock();
  mixer_->PlayMusic(-1, kMusicFade);
  device_->Unlock();
}

void Audio::SetMuted(bool muted) {
  muted_ = muted;
  // The switch works for this run whatever happens to the setting; the log says when it is
  // not kept (a store that fails keeps the change and writes it with its next save).
  const char* notKept = nullptr;
  if (!settings_) {
    notKept = "there is no settings store";
  } else {
    settings_->SetInt(kMutedKey, muted ? 1 : 0);
    if (!settings_->Save())
      notKept = "the settings could not be saved";
  }
  if (notKept) {
    Log::Error(std::string("audio: the sound is ") + (muted ? "muted" : "on") +
               " for this run only: " + notKept);
  }
  if (!mixer_)
    return;
  device_->Lock();
  mixer_->SetMuted(muted_ || paused_);
  device_->Unlock();
}

void Audio::SetPaused(bool paused) {
  if (paused == paused_)
    return;
  paused_ = paused;
  if (!mixer_)
    return;
  device_->Lock();
  mixer_->SetMuted(muted_ || paused_);
  device_->Unlock();
}

void Audio::Pump() {
  if (!device_)
    return;
  MakeSounds();
  device_->Pump();
}

int Audio::Raised(const std::string& cue) const {
  const auto it = raised_.find(cue);
  return it != raised_.end() ? it->second : 0;
}

}  // namespace engine
