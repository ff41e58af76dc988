/*
 * Advances one shared 64-bit state per draw, so results depend on the seed and the order of calls.
 */
#include "engine/core/Random.h"

namespace eng {

void Random::seed(std::uint64_t seed) { state_ = seed ^ 0x9E3779B97F4A7C15ull; }

std::uint64_t Random::next() {
  // splitmix64: tiny, fast and the same on every platform.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// 24 bits convert to float exactly, so the largest result is 16777215/16777216, below 1.
float Random::value() { return static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24); }

int Random::range(int min, int max) {
  if (max <= min) return min;
  // Widened first, since max - min can overflow an int.
  auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
  return static_cast<int>(min + static_cast<std::int64_t>(next() % span));
}

float Random::range(float min, float max) { return min + (max - min) * value(); }

}  // namespace eng
