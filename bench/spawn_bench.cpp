// Instantiating templates of the real content, a new object every time, in a scene with the
// arena: a charge (what cannons and events fire most) and a whole enemy character (its skin is a
// template of its own). Each timed iteration instantiates a batch; destroying the batch and the
// frame that removes it are not timed. The figure to read is the time per item.
//
//   spawn_bench [Google Benchmark flags]   (content: ARENA_CONTENT_DIR, else the source tree's)
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/runner/Session.h"
#include "bench/BenchSupport.h"
#include "engine/Engine.h"
#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentSource.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/GameTypes.h"

namespace {

constexpr int kBatch = 100;

struct Arena {
  Arena()
      : assets(std::make_unique<engine::DirectorySource>(arena::Session::ResolveContentDir(
            arena::bench::Option(0, nullptr, "content", "ARENA_CONTENT_DIR", "")))) {
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    engine::Log::SetSink([](const engine::Log::Line&) {});
    engine::Instantiate(scene, *assets.LoadTemplate("templates/levels/arena.json"));
    scene.Step(1.0f / 60);
  }

  engine::AssetDatabase assets;
  engine::Scene scene;
};

void Spawn(benchmark::State& state, const char* path) {
  static Arena arena;  // one for every run, so a run times only its batches
  const std::shared_ptr<const engine::Template> source = arena.assets.LoadTemplate(path);
  std::vector<engine::SceneObject*> made(kBatch);
  for (auto _ : state) {
    for (engine::SceneObject*& object : made)
      object = &engine::Instantiate(arena.scene, *source);
    state.PauseTiming();
    for (engine::SceneObject* object : made)
      arena.scene.Destroy(*object);
    arena.scene.Step(1.0f / 60);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void ChargeFromTemplate(benchmark::State& state) {
  Spawn(state, "templates/hazards/charge.json");
}

void EnemyFromTemplate(benchmark::State& state) {
  Spawn(state, "templates/characters/enemy.json");
}

}  // namespace

BENCHMARK(ChargeFromTemplate)->Unit(benchmark::kMicrosecond);
BENCHMARK(EnemyFromTemplate)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
