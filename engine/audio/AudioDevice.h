#pragma once

#include <vector>

namespace engine {

class Mixer;

/// Where the mix is heard: the platform's sound output. A device reads the mix from the mixer
/// either on a thread of its own (then Lock and Unlock keep it off while the main thread changes
/// the mixer) or when the main thread pumps it once a frame.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  /// Frames per second the device plays.
  virtual int SampleRate() const = 0;
  /// Starts reading the mix from `mixer`, which lives until Stop.
  virtual void Start(Mixer& mixer) = 0;
  /// Stops reading the mix; no read of the mixer is under way when it returns.
  virtual void Stop() = 0;
  /// Keeps the device from reading the mixer until Unlock.
  virtual void Lock() {}
  virtual void Unlock() {}
  /// Called on the main thread once a frame: a device without a thread of its own reads the mix
  /// it needs next.
  virtual void Pump() {}
  /// Vibrates the device, where it can: on, off, on, ... milliseconds.
  virtual void Vibrate(const std::vector<int>& /*pattern*/) {}
};

}  // namespace engine
