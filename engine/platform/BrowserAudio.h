#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine::platform {

/// The browser's sound output (browser builds only): Emscripten's OpenAL, which plays on the
/// page's Web Audio. The mix is streamed: once a frame Pump renders the blocks the page has
/// played and queues them again, keeping about 85 ms ahead. Browsers hold a page's audio until
/// a touch, so Resume is called from the touch handlers; vibrations go to navigator.vibrate.
class BrowserAudioDevice : public AudioDevice {
 public:
  BrowserAudioDevice() = default;
  ~BrowserAudioDevice() override;
  BrowserAudioDevice(const BrowserAudioDevice&) = delete;
  BrowserAudioDevice& operator=(const BrowserAudioDevice&) = delete;

  /// Opens the page's audio; false with `error` when the browser offers none.
  bool Open(std::string& error);
  /// Lets the page's audio run (call it from inside a touch or click handler).
  void Resume();
  /// The state of the page's audio: "running", "suspended", "closed" or "none".
  std::string State() const;

  int SampleRate() const override { return sampleRate_; }
  void Start(Mixer& mixer) override;
  void Stop() override;
  void Pump() override;
  void Vibrate(const std::vector<int>& pattern) override;

 private:
  static constexpr int kBlockFrames = 1024;
  static constexpr int kBlocks = 4;

  void Queue(unsigned buffer);

  void* device_ = nullptr;
  void* context_ = nullptr;
  unsigned source_ = 0;
  std::array<unsigned, kBlocks> buffers_{};
  bool started_ = false;
  int sampleRate_ = 48000;
  Mixer* mixer_ = nullptr;
  std::vector<float> block_ = std::vector<float>(kBlockFrames * 2);
};

}  // namespace engine::platform
