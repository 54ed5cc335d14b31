#include "engine/audio/Audio.h"

#include <algorithm>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefsStore.h"

namespace engine {

namespace {

// The music fades over to the next loop over this long, seconds.
constexpr float kMusicFade = 1.2f;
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
  mixer_->SetMuted(muted_);
  Synthesize();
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

void Audio::Synthesize() {
  if (!bank_)
    return;
  const int rate = mixer_->SampleRate();
  mixer_->SetLevels(bank_->effectsVolume, bank_->musicVolume, bank_->duckLevel);
  double made = 0;  // seconds of sound made or planned so far
  const auto within = [&made](const Sound& s) {
    if (made < kMaxBankSeconds)
      return true;
    Log::Error("audio: the sound bank asks for more than " +
               std::to_string(static_cast<int>(kMaxBankSeconds)) + " s of sound; \"" + s.name +
               "\" and the sounds after it are not made");
    return false;
  };
  for (const Sound& s : bank_->sounds) {
    if (!within(s))
      return;
    ReportNotes(s);
    SampleBuffer samples = synth::Synthesize(s, rate);
    made += static_cast<double>(samples.Frames()) / rate;
    effects_[s.name] =
        mixer_->Add(MixerSound{std::move(samples), s.minInterval, s.maxVoices, s.ducksMusic});
  }
  for (const Sound& s : bank_->music) {
    if (!within(s))
      return;
    ReportNotes(s);
    made += synth::LoopSeconds(s);
    pending_.push_back(PendingLoop{s.name, synth::SoundRenderer(s, rate), s.minInterval});
  }
}

void Audio::MakeMusic() {
  if (pending_.empty())
    return;
  // The loop asked for is made first.
  const auto wanted = std::find_if(pending_.begin(), pending_.end(),
                                   [this](const PendingLoop& p) { return p.name == music_; });
  if (wanted != pending_.end() && wanted != pending_.begin())
    std::rotate(pending_.begin(), wanted, wanted + 1);
  PendingLoop& next = pending_.front();
  if (!next.renderer.Advance(kMusicWorkPerFrame))
    return;
  device_->Lock();
  const Mixer::SoundId id =
      mixer_->Add(MixerSound{next.renderer.Take(), next.minInterval, 1, false});
  if (next.name == music_)
    mixer_->PlayMusic(id, kMusicFade);
  device_->Unlock();
  loops_[next.name] = id;
  pending_.erase(pending_.begin());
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
  if (!sound || muted_ || !device_)
    return;
  if (!sound->vibrate.empty())
    device_->Vibrate(sound->vibrate);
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
  if (settings_) {
    settings_->SetInt(kMutedKey, muted ? 1 : 0);
    settings_->Save();
  }
  if (!mixer_)
    return;
  device_->Lock();
  mixer_->SetMuted(muted);
  device_->Unlock();
}

void Audio::Pump() {
  if (!device_)
    return;
  MakeMusic();
  device_->Pump();
}

int Audio::Raised(const std::string& cue) const {
  const auto it = raised_.find(cue);
  return it != raised_.end() ? it->second : 0;
}

}  // namespace engine
