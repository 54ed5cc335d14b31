// What sound costs: making the game's sound bank (the effects at start-up, the music loops a
// piece a frame) and mixing a block of the sound device's output with the music and a crowd of
// effects playing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/runner/Session.h"
#include "bench/BenchSupport.h"
#include "engine/Engine.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/SoundBank.h"
#include "engine/audio/Synth.h"
#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentSource.h"

namespace {

constexpr int kRate = 48000;
// The window's device asks for blocks of this many frames.
constexpr int kBlock = 512;

const engine::SoundBank& Bank() {
  static const std::shared_ptr<engine::SoundBank> bank = [] {
    engine::RegisterEngineTypes();
    engine::AssetDatabase assets(
        std::make_unique<engine::DirectorySource>(arena::Session::ResolveContentDir(
            arena::bench::Option(0, nullptr, "content", "ARENA_CONTENT_DIR", ""))));
    return std::dynamic_pointer_cast<engine::SoundBank>(
        assets.LoadAsset("assets/audio/sounds.json"));
  }();
  return *bank;
}

// Every effect, as Attach makes them before the first frame.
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
