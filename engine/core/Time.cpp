#include "engine/core/Time.h"

#include <algorithm>

namespace eng {

void Time::reset() { s_ = detail::TimeState{}; }

int Time::beginFrame(double real_seconds) {
  ++s_.frame;
  const float real = static_cast<float>(std::clamp(real_seconds, 0.0, static_cast<double>(kMaximumDelta)));
  s_.unscaled_delta = real;
  s_.unscaled_time += real;
  s_.delta = real * s_.time_scale;
  s_.time += s_.delta;
  s_.fixed_accumulator += s_.delta;
  int steps = 0;
  // Catch up on the fixed steps that game time has passed (a small epsilon absorbs float drift).
  while (s_.fixed_accumulator + 1e-6 >= s_.fixed_delta) {
    s_.fixed_accumulator -= s_.fixed_delta;
    ++steps;
  }
  if (s_.fixed_accumulator < 0) s_.fixed_accumulator = 0;
  return steps;
}

void Time::beginFixedStep() {
  s_.in_fixed_step = true;
  s_.fixed_time += s_.fixed_delta;
}

void Time::endFixedStep() { s_.in_fixed_step = false; }

}  // namespace eng
