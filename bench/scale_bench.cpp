// A crowded arena: enemies of the real content, each steered by its AI with the content's
// settings, and live charges crossing the arena at the height of the AIs' detection spheres, so
// each AI judges every charge every frame. The enemies are immortal, so the crowd stays whole
// however often it is hit. Prints the CPU time of a frame against its budget for 100 enemies
// and 1,000 charges, then (with --grid) the table of 10 to 200 enemies by 100 to 5,000 charges
// and how the cost grows with the charges.
//
//   scale_bench [--content DIR] [--enemies N] [--charges N] [--frames N] [--grid 1]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/runner/Session.h"
#include "bench/BenchSupport.h"
#include "engine/Engine.h"
#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/GameTypes.h"
#include "game/ai/AI_Player.h"
#include "game/character/Player.h"
#include "game/hazards/WeaponCharge.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 60;
// The arena's walls stand at +-10; charges turn back before them.
constexpr float kArenaHalf = 9.5f;
// Charges fly through the characters, level with their detection spheres.
constexpr float kChargeHeight = 0.9f;
constexpr float kChargeSpeed = 5.0f;

struct Crowd {
  Crowd(const std::string& content, int enemyCount, int chargeCount)
      : assets(std::make_unique<engine::DirectorySource>(content)) {
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    engine::Random::Seed(1);
    scene.layers = assets.Layers();
    engine::Instantiate(scene, *assets.LoadTemplate("templates/levels/arena.json"));
    const engine::TemplateRef<Player> enemy(assets.LoadTemplate("templates/characters/enemy.json"));
    const engine::TemplateRef<WeaponCharge> charge(
        assets.LoadTemplate("templates/hazards/charge.json"));
    const auto settings =
        std::dynamic_pointer_cast<AISettings_Player>(assets.LoadAsset("assets/ai/AISettings.json"));
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(enemyCount))));
    const float spacing = 2 * kArenaHalf / static_cast<float>(side);
    for (int i = 0; i < enemyCount; ++i) {
      Player* player = enemy.Instantiate(scene);
      const float x = -kArenaHalf + spacing * (0.5f + static_cast<float>(i % side));
      const float z = -kArenaHalf + spacing * (0.5f + static_cast<float>(i / side));
      player->Owner().SetPosition(engine::Vec3(x, player->height, z));
      player->SetIsImmortal(true);
      auto* ai = player->Owner().AddComponent<AI_Player>();
      ai->target = player;
      ai->Initialize(settings);
      players.emplace_back(player);
    }
    for (int i = 0; i < chargeCount; ++i) {
      WeaponCharge* c = charge.Instantiate(scene);
      c->autoDestroy = false;  // live for the whole run
      const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(chargeCount);
      const float ring = kArenaHalf * (0.2f + 0.8f * static_cast<float>(i % 7) / 6.0f);
      c->Owner().SetPosition(
          engine::Vec3(ring * std::cos(angle), kChargeHeight, ring * std::sin(angle)));
      const float heading = angle * 3.7f + static_cast<float>(i % 5);
      c->moveDirection = engine::Vec3(std::cos(heading), 0, std::sin(heading));
      c->moveSpeed = kChargeSpeed;
      charges.emplace_back(c);
    }
  }

  /// One frame, with charges that reached the walls turned back (they stay the same charges).
  void Frame() {
    for (const engine::Ref<WeaponCharge>& c : charges) {
      const engine::Vec3 p = c->Owner().Position();
      if (std::abs(p.x) > kArenaHalf && p.x * c->moveDirection.x > 0)
        c->moveDirection.x = -c->moveDirection.x;
      if (std::abs(p.z) > kArenaHalf && p.z * c->moveDirection.z > 0)
        c->moveDirection.z = -c->moveDirection.z;
    }
    scene.Step(kStep);
  }

  engine::AssetDatabase assets;
  engine::Scene scene;
  std::vector<engine::Ref<Player>> players;
  std::vector<engine::Ref<WeaponCharge>> charges;
};

/// What one crowd's frames cost, CPU time per frame.
struct Cost {
  double frameMs = 0;
  double medianMs = 0;
  double physicsMs = 0;
  double bulletMs = 0;
  int alive = 0;
  int dodging = 0;
  int live = 0;
};

Cost Measure(const std::string& content, int enemies, int chargeCount, int frames) {
  Crowd crowd(content, enemies, chargeCount);
  for (int i = 0; i < kWarmUpFrames; ++i)
    crowd.Frame();
  engine::PhysicsWorld& world = crowd.scene.GetSystem<engine::PhysicsWorld>();
  world.SetTiming(true);
  const engine::PhysicsWorld::Timings before = world.Timing();
  std::vector<double> frameSeconds;
  for (int i = 0; i < frames; ++i) {
    const double start = arena::bench::CpuNow();
    crowd.Frame();
    frameSeconds.push_back(arena::bench::CpuNow() - start);
  }
  double total = 0;
  for (double s : frameSeconds)
    total += s;
  Cost cost;
  cost.frameMs = 1e3 * total / frames;
  cost.medianMs = 1e3 * arena::bench::Median(frameSeconds);
  cost.physicsMs = 1e3 * (world.Timing().stepSeconds - before.stepSeconds) / frames;
  cost.bulletMs = 1e3 * (world.Timing().bulletSeconds - before.bulletSeconds) / frames;
  for (const engine::Ref<Player>& p : crowd.players) {
    cost.alive += p && !p->isDead() ? 1 : 0;
    if (const AI_Player* ai = p ? p->Owner().GetComponent<AI_Player>() : nullptr)
      cost.dodging += ai->state() == AI_Player::State::Dodge ? 1 : 0;
  }
  for (const engine::Ref<WeaponCharge>& c : crowd.charges)
    cost.live += c ? 1 : 0;
  return cost;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string content = arena::Session::ResolveContentDir(
      arena::bench::Option(argc, argv, "content", "ARENA_CONTENT_DIR", ""));
  const int enemies = std::stoi(arena::bench::Option(argc, argv, "enemies", nullptr, "100"));
  const int chargeCount = std::stoi(arena::bench::Option(argc, argv, "charges", nullptr, "1000"));
  const int frames = std::stoi(arena::bench::Option(argc, argv, "frames", nullptr, "300"));
  const bool grid = arena::bench::Option(argc, argv, "grid", nullptr, "0") == "1";
  engine::Log::SetSink([](const engine::Log::Line& line) {
    if (line.error)
      engine::Log::WriteToStandardStreams(line);
  });
  try {
    const Cost cost = Measure(content, enemies, chargeCount, frames);
    std::printf(
        "Crowd: %d enemies with AI (%d alive, %d dodging at the end), %d live charges, "
        "%d frames of 1/60 s, CPU time\n",
        enemies, cost.alive, cost.dodging, cost.live, frames);
    bool met = arena::bench::Figure("frame, mean", cost.frameMs, "ms", "<=", 4);
    arena::bench::Info("frame, median", cost.medianMs, "ms");
    arena::bench::Info("  of which the physics world (PhysicsWorld::Step)", cost.physicsMs, "ms");
    arena::bench::Info("  of which Bullet's own step", cost.bulletMs, "ms");
    arena::bench::Info("  everything else (AI scans, characters, charges)",
                       cost.frameMs - cost.physicsMs, "ms");
    if (grid) {
      const int crowds[] = {10, 50, 100, 200};
      const int loads[] = {100, 1000, 5000};
      std::printf("Frame by crowd and charges, ms of CPU time (mean of %d frames)\n", frames);
      std::printf("  %-10s %10s %10s %10s\n", "enemies", "100", "1000", "5000");
      double hundredBy[3] = {0, 0, 0};
      for (int e : crowds) {
        std::printf("  %-10d", e);
        for (int l = 0; l < 3; ++l) {
          const double ms = Measure(content, e, loads[l], frames).frameMs;
          if (e == 100)
            hundredBy[l] = ms;
          std::printf(" %10.3f", ms);
          std::fflush(stdout);
        }
        std::printf("\n");
      }
      met &= arena::bench::Figure("100 enemies: 5,000 charges / 1,000 charges",
                                  hundredBy[2] / hundredBy[1], "x", "<=", 6);
    }
    return met ? 0 : 3;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "scale_bench: %s\n", e.what());
    return 1;
  }
}
