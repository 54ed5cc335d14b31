#include "engine/platform/SdlAudio.h"

#include <SDL.h>

#include <algorithm>

#include "engine/audio/Mixer.h"

namespace engine::platform {

namespace {

// Frames SDL asks for at a time: about 11 ms at 48 kHz.
constexpr Uint16 kBlockFrames = 512;

}  // namespace

SdlAudioDevice::~SdlAudioDevice() {
  Stop();
  if (device_)
    SDL_CloseAudioDevice(device_);
  if (subsystem_)
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioDevice::Open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("cannot start SDL audio: ") + SDL_GetError();
    return false;
  }
  subsystem_ = true;
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kBlockFrames;
  want.callback = &SdlAudioDevice::Fill;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) {
    error = std::string("no sound output: ") + SDL_GetError();
    return false;
  }
  return true;
}

void SdlAudioDevice::Fill(void* self, uint8_t* stream, int bytes) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  auto* out = reinterpret_cast<float*>(stream);
  const int frames = bytes / static_cast<int>(2 * sizeof(float));
  if (device->mixer_)
    device->mixer_->Render(out, frames);
  else
    std::fill(out, out + frames * 2, 0.0f);
}

void SdlAudioDevice::Start(Mixer& mixer) {
  if (!device_)
    return;
  Lock();
  mixer_ = &mixer;
  Unlock();
  // The device opened still; it plays from now on (a paused game is faded out by the mixer).
  SDL_PauseAudioDevice(device_, 0);
}

void SdlAudioDevice::Stop() {
  if (!device_)
    return;
  // Once the lock is held, SDL's thread is out of Fill and sees no mixer next time.
  Lock();
  mixer_ = nullptr;
  Unlock();
}

void SdlAudioDevice::Lock() {
  if (device_)
    SDL_LockAudioDevice(device_);
}

void SdlAudioDevice::Unlock() {
  if (device_)
    SDL_UnlockAudioDevice(device_);
}

}  // namespace engine::platform
