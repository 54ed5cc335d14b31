#pragma once

#include <cstdint>
#include <string>

#include "engine/audio/AudioDevice.h"

namespace engine::platform {

/// The desktop's sound output: the default SDL2 audio device, stereo 32-bit floats at 48 kHz
/// (SDL converts for hardware that wants otherwise), read by SDL's audio thread in small blocks
/// for low latency. SDL's video must be started first.
class SdlAudioDevice : public AudioDevice {
 public:
  SdlAudioDevice() = default;
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  /// Opens the default output; false with `error` when there is none.
  bool Open(std::string& error);

  int SampleRate() const override { return kSampleRate; }
  void Start(Mixer& mixer) override;
  void Stop() override;
  void Lock() override;
  void Unlock() override;

 private:
  static constexpr int kSampleRate = 48000;
  static void Fill(void* self, uint8_t* stream, int bytes);

  uint32_t device_ = 0;
  bool subsystem_ = false;
  Mixer* mixer_ = nullptr;
};

}  // namespace engine::platform
