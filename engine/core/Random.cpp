/*
 * Steps a 64-bit state linearly and scrambles its old value into 32 bits, from which both Range
 * forms draw.
 */
#include "engine/core/Random.h"

namespace engine {

void RandomGenerator::Seed(uint64_t seed) {
  state_ = 0;
  // The low bit keeps the increment odd, which the state needs to reach all 2^64 values.
  inc_ = (seed << 1u) | 1u;
  NextU32();
  state_ += seed ^ 0x9e3779b97f4a7c15ULL;
  NextU32();
}

uint32_t RandomGenerator::NextU32() {
  const uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const uint32_t rot = static_cast<uint32_t>(old >> 59u);
  // When rot is 0 the mask makes the left shift 0 instead of an undefined 32.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int RandomGenerator::Range(int min, int max) {
  if (max <= min)
    return min;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // Rejection keeps the draw exactly uniform.
  const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
  // For Range(0, 10), 2^32 % 10 is 6, so limit is 4294967290 and the six values from there up are
  // redrawn.
  uint64_t r;
  do {
    r = NextU32();
  } while (r >= limit);
  return static_cast<int>(min + static_cast<int64_t>(r % span));
}

float RandomGenerator::Range(float min, float max) {
  // 24 random bits over 2^24 - 1 steps reach both ends exactly.
  const float unit = static_cast<float>(NextU32() >> 8) / static_cast<float>((1u << 24) - 1);
  return min + (max - min) * unit;
}

RandomGenerator& Random::Source() {
  static RandomGenerator source;
  return source;
}

}  // namespace engine
