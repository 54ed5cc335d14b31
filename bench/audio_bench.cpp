// What sound costs: making the game's sound bank (each sound whole, and as the game makes the
// bank, a piece each frame from start-up on) and mixing a block of the sound device's output
// with the music and a crowd of effects playing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/runner/Session.h"
#include "bench/BenchSupport.h"
#include "engine/Engine.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/SoundBank.h"
#include "engine/audio/Synth.h"
#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentSource.h"

namespace {

constexpr int kRate = 48000;
// The window's device asks for blocks of this many frames.
constexpr int kBlock = 512;

std::shared_ptr<const engine::SoundBank> SharedBank() {
  static const std::shared_ptr<const engine::SoundBank> bank = [] {
    engine::RegisterEngineTypes();
    engine::AssetDatabase assets(
        std::make_unique<engine::DirectorySource>(arena::Session::ResolveContentDir(
            arena::bench::Option(0, nullptr, "content", "ARENA_CONTENT_DIR", ""))));
    return std::dynamic_pointer_cast<engine::SoundBank>(
        assets.LoadAsset("assets/audio/sounds.json"));
  }();
  return bank;
}

const engine::SoundBank& Bank() {
  return *SharedBank();
}

// A device that takes no mix: what is timed is the making.
class SilentDevice : public engine::AudioDevice {
 public:
  int SampleRate() const override { return kRate; }
  void Start(engine::Mixer&) override {}
  void Stop() override {}
};

// The game's start-up with its sound: attaching the device (before the first frame), then one
// pump a frame until the whole bank is made, the menu's music asked for. Counted: the attach
// and the worst frame's pump, in wall time and in the main thread's CPU time (what the work
// cost, however loaded the machine is), and how many frames it takes.
void BM_StartUp(benchmark::State& state) {
  struct Cost {
    double wall = 0;
    double cpu = 0;
  };
  Cost attach;
  Cost worst;
  int frames = 0;
  // Runs `work`, returning what it cost.
  auto measure = [](auto&& work) {
    const double wall = arena::bench::Now();
    const double cpu = arena::bench::CpuNow();
    work();
    return Cost{arena::bench::Now() - wall, arena::bench::CpuNow() - cpu};
  };
  for (auto _ : state) {
    SilentDevice device;
    engine::Audio audio;
    audio.UseBank(SharedBank());
    audio.PlayMusic(Bank().music.front().name);
    attach = measure([&] { audio.Attach(device); });
    worst = Cost{};
    for (frames = 0; !audio.Ready(); ++frames) {
      const Cost frame = measure([&] { audio.Pump(); });
      worst = Cost{std::max(worst.wall, frame.wall), std::max(worst.cpu, frame.cpu)};
    }
  }
  state.counters["attach_ms"] = attach.wall * 1e3;
  state.counters["attach_cpu_ms"] = attach.cpu * 1e3;
  state.counters["worst_frame_ms"] = worst.wall * 1e3;
  state.counters["worst_frame_cpu_ms"] = worst.cpu * 1e3;
  state.counters["frames"] = frames;
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);

// Every effect, each made whole.
void BM_MakeEffects(benchmark::State& state) {
  for (auto _ : state) {
    for (const engine::Sound& s : Bank().sounds)
      benchmark::DoNotOptimize(engine::synth::Synthesize(s, kRate));
  }
}
BENCHMARK(BM_MakeEffects)->Unit(benchmark::kMillisecond);

// One music loop, whole, and the frames it takes the game to make it.
void BM_MakeLoop(benchmark::State& state) {
  const engine::Sound& loop = Bank().music[static_cast<size_t>(state.range(0))];
  state.SetLabel(loop.name);
  for (auto _ : state)
    benchmark::DoNotOptimize(engine::synth::Synthesize(loop, kRate));
  // How many frames of the game's making budget the loop takes.
  state.counters["game_frames"] = benchmark::Counter(
      std::chrono::duration<double>(engine::Audio::kMakeBudget).count(),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MakeLoop)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// One block of the device's output: the match music and `range(0)` effects playing.
void BM_MixBlock(benchmark::State& state) {
  engine::Mixer mixer(kRate);
  const engine::SoundBank& bank = Bank();
  mixer.SetLevels(bank.effectsVolume, bank.musicVolume, bank.duckLevel);
  mixer.PlayMusic(mixer.Add({engine::synth::Synthesize(bank.music.back(), kRate)}), 0.01f);
  std::vector<engine::Mixer::SoundId> effects;
  for (const engine::Sound& s : bank.sounds) {
    engine::MixerSound m{engine::synth::Synthesize(s, kRate)};
    m.minInterval = 0;
    m.maxVoices = 64;
    effects.push_back(mixer.Add(std::move(m)));
  }
  std::vector<float> out(kBlock * 2);
  const int voices = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Keeps `voices` plays going: each block starts those that ended.
    for (size_t i = 0; mixer.ActiveVoices() < voices; ++i)
      mixer.Play(effects[i % effects.size()], 0, 1);
    mixer.Render(out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
  }
  // Time spent mixing a block, as a share of the time the block lasts.
  state.counters["share_of_real_time_%"] =
      benchmark::Counter(kBlock / (100.0 * kRate), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixBlock)->Arg(0)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
