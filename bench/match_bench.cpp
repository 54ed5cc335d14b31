// A whole match of the real content played headless by the built-in player, as arena-sim plays
// it: level 1, three enemies, every hazard, frames of 1/60 s. Prints the cost of a frame, its
// ratio to Bullet's own step of the same bodies in the same run, the heap allocations of frames
// in which nothing is created or destroyed, and the resident memory of one match and of many.
//
// Each run plays the same seeded match twice: once untimed, with one clock read before its first
// frame and one after its last, which gives the whole frames' exact CPU time, and once timed,
// with reads around every frame, physics step and Bullet step (a system call each, which costs
// time and disturbs the caches around it; the timed figures have the reads' mean cost taken
// out). The ratio divides the untimed frames by Bullet's own time in the timed pass.
//
//   match_bench [--content DIR] [--runs N] [--seed N] [--soak-matches N] [--where 1]
//
// The content folder is --content, else ARENA_CONTENT_DIR, else the source tree's. With
// --where 1 it replays the first match and prints the call stack of every allocation in its
// steady frames, by operator new or by Bullet, to stderr (the replay is exact: same seed, same
// frames).
#include <LinearMath/btAlignedAllocator.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/runner/Session.h"
#include "bench/BenchSupport.h"
#include "engine/core/CountAllocations.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "game/character/Player.h"
#include "game/hazards/EventSpawnerSettings.h"
#include "game/match/Game.h"
#include "game/match/LevelSettings.h"

namespace {

using engine::allocationCount;

/// Prints the caller's stack to stderr.
void PrintStack() {
  void* frames[48];
  const int n = backtrace(frames, 48);
  backtrace_symbols_fd(frames, n, 2);
  std::fputs("--\n", stderr);
}

// Bullet allocates through its own hook, which these count (and trace, while asked to).
uint64_t bulletAllocations = 0;
bool traceBulletAllocations = false;

void* CountedBulletAlloc(size_t size) {
  ++bulletAllocations;
  if (traceBulletAllocations) {
    std::fputs("Bullet allocation:\n", stderr);
    PrintStack();
  }
  return std::malloc(size);
}

void BulletFree(void* memory) {
  std::free(memory);
}

struct Figures {
  int64_t frames = 0;
  int64_t steps = 0;  // fixed steps of the physics world
  int matches = 0;
  // CPU time, less what the clock reads of the timing itself cost (see CpuReadCost).
  double frameSeconds = 0;    // inside Session::Frame
  double physicsSeconds = 0;  // inside the physics world's Step
  double bulletSeconds = 0;   // inside Bullet's own step
  int64_t steadyFrames = 0;
  uint64_t steadyAllocations = 0;
  uint64_t steadyBulletAllocations = 0;
  long peakKiBAfterFirstMatch = 0;
  std::set<int64_t> allocatingSteadyFrames;  // by operator new or by Bullet
};

arena::RunOptions MatchOptions(const std::string& content, const std::string& prefs, uint64_t seed,
                               int matches) {
  arena::RunOptions options;
  options.contentDir = content;
  options.prefsFile = prefs;
  options.seed = seed;
  options.autoplay = true;
  options.matches = matches;
  options.resetProgress = true;  // the first match plays level 1
  return options;
}

/// Turns on every kind of event on the first level (a player's first match there meets only
/// spikes).
void EveryHazard(arena::Session& session) {
  if (const Game* game = session.Scene().FindFirst<Game>()) {
    for (const auto& level : game->levels) {
      if (level && level->id == 1 && level->eventSpawner) {
        EventSpawnerSettings& events = *level->eventSpawner;
        events.saw = events.laser = events.cannons = events.spikes = true;
      }
    }
  }
}

/// Plays one match untimed and returns the CPU seconds of all its frames, and their number.
std::pair<double, int64_t> PlayUntimed(const std::string& content, uint64_t seed) {
  arena::bench::ScratchDir dir;
  arena::Session session(MatchOptions(content, dir.File("prefs.sqlite"), seed, 1), {});
  EveryHazard(session);
  const float dt = session.Options().dt;
  int64_t frames = 0;
  const double start = arena::bench::CpuNow();
  while (!session.Finished()) {
    session.Frame(dt);
    ++frames;
  }
  // The interval holds one read's cost.
  return {arena::bench::CpuNow() - start - arena::bench::CpuReadCost(), frames};
}

/// Matches ended so far in the session (the report's tally).
int MatchesEnded(arena::Session& session) {
  const nlohmann::json report = session.Report();
  return report["matches"]["wins"].get<int>() + report["matches"]["defeats"].get<int>();
}

/// Plays `matches` matches in one session and measures every frame. With `watchMemory` the
/// peak resident memory is read when the first match ends; steady frames count once
/// `warmUpMatches` have ended (both cost a report between frames, outside what is measured).
Figures Play(const std::string& content, uint64_t seed, int matches, bool watchMemory,
             int warmUpMatches = 0, const std::set<int64_t>& traceFrames = {}) {
  arena::bench::ScratchDir dir;
  arena::Session session(MatchOptions(content, dir.File("prefs.sqlite"), seed, matches), {});
  engine::Scene& scene = session.Scene();
  EveryHazard(session);
  engine::PhysicsWorld& world = scene.GetSystem<engine::PhysicsWorld>();
  world.SetTiming(true);
  const engine::PhysicsWorld::Timings timings = world.Timing();
  const int64_t firstStep = world.StepCount();
  const float dt = session.Options().dt;
  Figures f;
  int deaths = 0;
  const auto token = Player::OnDead.Subscribe([&deaths](Player*) { ++deaths; });
  // What spawns or dies: objects and components created or destroyed, bodies entering or
  // leaving the physics world (a knock-over swaps the body for the ragdoll), deaths and the
  // hiding of the dead, the match starting or ending. Things created in one frame start in
  // the next, so a steady frame follows a steady frame.
  const auto census = [&] {
    const Game* game = Game::Instance();
    int shown = 0;  // characters shown, and their renderers switched on
    if (game) {
      std::vector<const Player*> players;
      for (const engine::Ref<Player>& enemy : game->enemies())
        players.push_back(enemy.Get());
      players.push_back(game->localPlayer());
      for (const Player* p : players) {
        if (!p || !p->Owner().ActiveInHierarchy())
          continue;
        ++shown;
        for (const engine::Renderer* r : p->Owner().GetComponentsInChildren<engine::Renderer>(true))
          shown += r->Enabled() ? 1 : 0;
      }
    }
    return std::make_tuple(scene.LastInstanceId(), scene.ObjectCount(),
                           world.CollisionObjectCount(), deaths,
                           game ? static_cast<int>(game->state()) : -1, shown);
  };
  bool previousSteady = false;
  bool warm = warmUpMatches == 0;
  while (!session.Finished()) {
    const auto before = census();
    const uint64_t allocations = allocationCount;
    const uint64_t bullet = bulletAllocations;
    if (traceFrames.count(f.frames)) {
      engine::onAllocation = &PrintStack;
      traceBulletAllocations = true;
    }
    const double start = arena::bench::CpuNow();
    session.Frame(dt);
    f.frameSeconds += arena::bench::CpuNow() - start;
    engine::onAllocation = nullptr;
    traceBulletAllocations = false;
    const uint64_t frameAllocations = allocationCount - allocations;
    const uint64_t frameBulletAllocations = bulletAllocations - bullet;
    const bool steady = census() == before;
    if (steady && previousSteady && warm) {
      ++f.steadyFrames;
      f.steadyAllocations += frameAllocations;
      f.steadyBulletAllocations += frameBulletAllocations;
      if (frameAllocations > 0 || frameBulletAllocations > 0)
        f.allocatingSteadyFrames.insert(f.frames);
    }
    ++f.frames;
    previousSteady = steady;
    if ((watchMemory && f.peakKiBAfterFirstMatch == 0) || !warm) {
      const int ended = MatchesEnded(session);
      if (watchMemory && f.peakKiBAfterFirstMatch == 0 && ended >= 1)
        f.peakKiBAfterFirstMatch = arena::bench::StatusKiB("VmHWM");
      warm = ended >= warmUpMatches;
    }
  }
  Player::OnDead.Unsubscribe(token);
  f.steps = world.StepCount() - firstStep;
  f.physicsSeconds = world.Timing().stepSeconds - timings.stepSeconds;
  f.bulletSeconds = world.Timing().bulletSeconds - timings.bulletSeconds;
  // The reads of the timing: a frame's interval holds one, its Step the two around it and each
  // fixed step the two around Bullet's; Step's interval holds one and its steps' two each; each
  // of Bullet's intervals holds one.
  const double read = arena::bench::CpuReadCost();
  const double frames = static_cast<double>(f.frames);
  const double steps = static_cast<double>(f.steps);
  f.frameSeconds -= read * (3 * frames + 2 * steps);
  f.physicsSeconds -= read * (frames + 2 * steps);
  f.bulletSeconds -= read * steps;
  f.matches = matches;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  using arena::bench::Figure;
  using arena::bench::Info;
  btAlignedAllocSetCustom(&CountedBulletAlloc, &BulletFree);
  const std::string content = arena::Session::ResolveContentDir(
      arena::bench::Option(argc, argv, "content", "ARENA_CONTENT_DIR", ""));
  const int runs = std::max(1, std::stoi(arena::bench::Option(argc, argv, "runs", nullptr, "5")));
  const uint64_t seed = std::stoull(arena::bench::Option(argc, argv, "seed", nullptr, "1"));
  const int soakMatches =
      std::stoi(arena::bench::Option(argc, argv, "soak-matches", nullptr, "1000"));
  // The game's log lines are not what is measured; errors still show.
  engine::Log::SetSink([](const engine::Log::Line& line) {
    if (line.error)
      engine::Log::WriteToStandardStreams(line);
  });
  bool met = true;
  try {
    // The first match of the process: its peak is that of one headless match.
    const Figures first = Play(content, seed, 1, true);
    // Steady frames of the matches after the first: buffers have grown to what play needs.
    const Figures steady = Play(content, seed, 3, false, 1);
    if (arena::bench::Option(argc, argv, "where", nullptr, "0") == "1") {
      Play(content, seed, 3, false, 1, steady.allocatingSteadyFrames);
      return 0;
    }
    const double firstPeakMiB = static_cast<double>(first.peakKiBAfterFirstMatch) / 1024;

    std::vector<double> frameMicros, timedFrameMicros, bulletMicros, framesPerSecond, ratios,
        physicsShares;
    int64_t matchFrames = 0;
    for (int r = 0; r < runs; ++r) {
      const Figures f = r == 0 ? first : Play(content, seed, 1, false);
      const auto [untimedSeconds, untimedFrames] = PlayUntimed(content, seed);
      if (untimedFrames != f.frames)
        throw std::runtime_error("the untimed match played another number of frames");
      const double frames = static_cast<double>(f.frames);
      frameMicros.push_back(1e6 * untimedSeconds / frames);
      timedFrameMicros.push_back(1e6 * f.frameSeconds / frames);
      bulletMicros.push_back(1e6 * f.bulletSeconds / frames);
      framesPerSecond.push_back(frames / untimedSeconds);
      ratios.push_back(untimedSeconds / f.bulletSeconds);
      physicsShares.push_back(100 * f.physicsSeconds / f.frameSeconds);
      matchFrames = f.frames;
    }
    std::printf("Whole match, %s: level 1, 3 enemies, every hazard, autoplay, 1/60 s frames\n",
                content.c_str());
    std::printf(
        "  (%lld frames a match; median of %d runs, each an untimed and a timed match in\n"
        "  sessions of their own; timed CPU times less the cost of their clock reads, %.0f ns\n"
        "  each)\n",
        static_cast<long long>(matchFrames), runs, 1e9 * arena::bench::CpuReadCost());
    Info("frame, whole (Session::Frame), CPU time, untimed", arena::bench::Median(frameMicros),
         "us");
    Info("frame, whole, in the timed match", arena::bench::Median(timedFrameMicros), "us");
    Info("Bullet's own step, per frame, in the timed match", arena::bench::Median(bulletMicros),
         "us");
    met &= Figure("simulated frames per second, one core", arena::bench::Median(framesPerSecond),
                  "fps", ">=", 20000);
    met &= Figure("whole frame, untimed / Bullet's own step, timed, CPU",
                  arena::bench::Median(ratios), "x", "<=", 1.6);
    Info("physics world's share of the timed frame (PhysicsWorld::Step)",
         arena::bench::Median(physicsShares), "%");

    std::printf(
        "Steady frames of matches 2 and 3 of a session: %lld of %lld frames, in which\n"
        "  nothing spawns or dies\n",
        static_cast<long long>(steady.steadyFrames), static_cast<long long>(steady.frames));
    const double steadyFrames = static_cast<double>(std::max<int64_t>(1, steady.steadyFrames));
    met &= Figure("heap allocations per steady frame (operator new)",
                  static_cast<double>(steady.steadyAllocations) / steadyFrames, "", "<=", 0);
    Info("Bullet's own allocations per steady frame",
         static_cast<double>(steady.steadyBulletAllocations) / steadyFrames, "");

    std::printf("Memory\n");
    met &=
        Figure("peak resident memory of a headless match (VmHWM)", firstPeakMiB, "MiB", "<=", 64);
    if (soakMatches > 1) {
      const double start = arena::bench::Now();
      const Figures soak = Play(content, seed, soakMatches, true);
      const double endPeakMiB = static_cast<double>(arena::bench::StatusKiB("VmHWM")) / 1024;
      const double basePeakMiB = static_cast<double>(soak.peakKiBAfterFirstMatch) / 1024;
      std::printf("  %d matches in one session: %lld frames in %.1f s\n", soakMatches,
                  static_cast<long long>(soak.frames), arena::bench::Now() - start);
      Info("peak resident after its first match", basePeakMiB, "MiB");
      Info("peak resident after its last match", endPeakMiB, "MiB");
      met &= Figure("growth of the peak over the matches", 100 * (endPeakMiB / basePeakMiB - 1),
                    "%", "<", 5);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "match_bench: %s\n", e.what());
    return 1;
  }
  return met ? 0 : 3;
}
