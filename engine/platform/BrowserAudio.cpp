#include "engine/platform/BrowserAudio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <emscripten/emscripten.h>

#include "engine/audio/Mixer.h"

// JavaScript, which clang-format would mangle.
// clang-format off
// The page's audio context as Emscripten's OpenAL made it: 0 none, 1 suspended, 2 running,
// 3 closed; `resume` asks a suspended one to run.
EM_JS(int, ArenaAudioContext, (int resume), {
  var ctx = (typeof AL !== 'undefined' && AL.currentCtx) ? AL.currentCtx.audioCtx : null;
  if (!ctx)
    return 0;
  if (resume && ctx.state === 'suspended')
    ctx.resume();
  return ctx.state === 'running' ? 2 : (ctx.state === 'suspended' ? 1 : 3);
});

// Vibrates the phone where the browser can: on, off, on, ... milliseconds.
EM_JS(void, ArenaVibrate, (const int* pattern, int count), {
  if (!navigator.vibrate)
    return;
  var steps = [];
  for (var i = 0; i < count; ++i)
    steps.push(HEAP32[(pattern >> 2) + i]);
  try {
    navigator.vibrate(steps);
  } catch (e) {
  }
});
// clang-format on

namespace engine::platform {

namespace {

// Emscripten's OpenAL takes 32-bit float samples (the AL_EXT_float32 format), though its al.h
// does not name them.
constexpr ALenum kStereoFloat32 = 0x10011;

}  // namespace

BrowserAudioDevice::~BrowserAudioDevice() {
  Stop();
  if (source_)
    alDeleteSources(1, &source_);
  if (buffers_[0])
    alDeleteBuffers(kBlocks, buffers_.data());
  if (context_) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
  }
  if (device_)
    alcCloseDevice(static_cast<ALCdevice*>(device_));
}

bool BrowserAudioDevice::Open(std::string& error) {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    error = "this browser offers no Web Audio";
    return false;
  }
  device_ = device;
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    error = "cannot start the page's audio";
    return false;
  }
  context_ = context;
  ALCint rate = 0;
  alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
  if (rate > 0)
    sampleRate_ = rate;
  alGenSources(1, &source_);
  alGenBuffers(kBlocks, buffers_.data());
  if (alGetError() != AL_NO_ERROR) {
    error = "cannot make the page's audio buffers";
    return false;
  }
  return true;
}

void BrowserAudioDevice::Resume() {
  ArenaAudioContext(1);
}

std::string BrowserAudioDevice::State() const {
  switch (ArenaAudioContext(0)) {
    case 1:
      return "suspended";
    case 2:
      return "running";
    case 3:
      return "closed";
    default:
      return "none";
  }
}

void BrowserAudioDevice::Queue(unsigned buffer) {
  mixer_->Render(block_.data(), kBlockFrames);
  alBufferData(buffer, kStereoFloat32, block_.data(),
               static_cast<ALsizei>(block_.size() * sizeof(float)), sampleRate_);
  alSourceQueueBuffers(source_, 1, &buffer);
}

void BrowserAudioDevice::Start(Mixer& mixer) {
  if (!source_)
    return;
  mixer_ = &mixer;
  for (unsigned buffer : buffers_)
    Queue(buffer);
  alSourcePlay(source_);
  started_ = true;
}

void BrowserAudioDevice::Stop() {
  if (!started_)
    return;
  alSourceStop(source_);
  // Stopped, every queued block counts as played and can be taken back.
  ALint queued = 0;
  alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
  for (ALint i = 0; i < queued; ++i) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(source_, 1, &buffer);
  }
  mixer_ = nullptr;
  started_ = false;
}

void BrowserAudioDevice::Pump() {
  if (!started_)
    return;
  ALint played = 0;
  alGetSourcei(source_, AL_BUFFERS_PROCESSED, &played);
  for (ALint i = 0; i < played; ++i) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(source_, 1, &buffer);
    Queue(buffer);
  }
  // A page that fell behind (hidden, or a long frame) ran dry and stopped: it plays on.
  ALint state = 0;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING)
    alSourcePlay(source_);
}

void BrowserAudioDevice::Vibrate(const std::vector<int>& pattern) {
  if (!pattern.empty())
    ArenaVibrate(pattern.data(), static_cast<int>(pattern.size()));
}

}  // namespace engine::platform
