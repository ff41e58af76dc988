#pragma once
// Game time (scaled) and real time (unscaled), as the frame loop advances them.

#include <cstdint>

namespace eng {
namespace detail {
struct TimeState {
  double time = 0, unscaled_time = 0, fixed_time = 0;
  float delta = 0, unscaled_delta = 0, fixed_delta = 0.02f;
  float time_scale = 1;
  double fixed_accumulator = 0;
  bool in_fixed_step = false;
  std::uint64_t frame = 0;
};
}  // namespace detail

class Time {
 public:
  // Game time: stops when the time scale is 0.
  static double time() { return s_.time; }
  static float deltaTime() { return s_.in_fixed_step ? s_.fixed_delta : s_.delta; }
  // Real time: follows the engine clock whatever the time scale.
  static double unscaledTime() { return s_.unscaled_time; }
  static float unscaledDeltaTime() { return s_.unscaled_delta; }
  static double realtimeSinceStartup() { return s_.unscaled_time; }

  static float timeScale() { return s_.time_scale; }
  static void setTimeScale(float scale) { s_.time_scale = scale < 0.0f ? 0.0f : scale; }

  static float fixedDeltaTime() { return s_.fixed_delta; }
  static double fixedTime() { return s_.fixed_time; }
  static bool inFixedStep() { return s_.in_fixed_step; }
  static std::uint64_t frameCount() { return s_.frame; }

  // The frame loop's side.
  static void reset();
  // Starts a frame that lasted `real_seconds` of the engine clock; returns the number of fixed steps due.
  static int beginFrame(double real_seconds);
  static void beginFixedStep();
  static void endFixedStep();

  static constexpr float kFixedStep = 0.02f;
  static constexpr float kMaximumDelta = 1.0f / 3.0f;  // longest frame the game is allowed to see

 private:
  static inline detail::TimeState s_{};
};

}  // namespace eng
