#pragma once
// The one seeded random source of the game (--seed). Same seed, same game.

#include <cstdint>

namespace eng {

class Random {
 public:
  static void seed(std::uint64_t seed);
  static std::uint64_t next();
  // [0, 1)
  static float value();
  // [min, max) for integers (min when max <= min), [min, max] for floats.
  static int range(int min, int max);
  static float range(float min, float max);

 private:
  static inline std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

}  // namespace eng
