#pragma once

#include <cstdint>

namespace engine {

/// A small, portable pseudo-random generator (PCG32): the same seed gives the same sequence on
/// every compiler and standard library.
class RandomGenerator {
 public:
  explicit RandomGenerator(uint64_t seed = 0x853c49e6748fea9bULL) { Seed(seed); }
  void Seed(uint64_t seed);
  uint32_t NextU32();
  /// An integer drawn uniformly from [min, max); `min` when max <= min.
  int Range(int min, int max);
  /// A float drawn uniformly from [min, max], both ends possible.
  float Range(float min, float max);

 private:
  uint64_t state_ = 0;
  uint64_t inc_ = 0;
};

/// The engine's random source, shared by the whole game; seeded by the runner.
class Random {
 public:
  static void Seed(uint64_t seed) { Source().Seed(seed); }
  /// An integer in [min, max).
  static int Range(int min, int max) { return Source().Range(min, max); }
  /// A float in [min, max].
  static float Range(float min, float max) { return Source().Range(min, max); }
  static RandomGenerator& Source();
};

}  // namespace engine
