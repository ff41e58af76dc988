#pragma once
// The inside of a tween, shared by the tween handles, the kinds and the update loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

namespace eng::tween::detail {

// Reads the start value when the tween starts and writes the value for an eased fraction.
struct Driver {
  virtual ~Driver() = default;
  virtual void start(bool relative) = 0;
  virtual void apply(float eased) = 0;
};

struct Item {
  double at = 0;
  std::shared_ptr<Core> child;   // a tween, or
  std::function<void()> callback;  // a callback
  bool fired = false;
  double last_local = -1;  // the child's time last applied; < 0 before its first write
};

struct Core {
  std::uint64_t serial = 0;
  bool is_sequence = false;
  bool has_target = false;
  Handle<Object> target;
  std::unique_ptr<Driver> driver;

  float duration = 0;
  float delay = 0;
  Ease ease = kDefaultEase;
  float overshoot = kCurveDefault;
  float period = 0;
  int loops = 1;
  LoopType loop_type = LoopType::Restart;
  bool real_time = false;
  bool relative = false;

  std::function<void()> on_start, on_update, on_step_complete, on_complete;

  bool started = false;
  bool paused = false;
  bool completed = false;
  bool killed = false;
  Core* parent = nullptr;  // the sequence that drives it
  double delay_left = 0;
  double elapsed = 0;
  int completed_loops = 0;
  std::uint64_t created_frame = 0;

  std::vector<Item> items;  // sequences
  double last_at = 0;
  double position = 0;  // where a sequence was last brought to

  bool running() const { return !completed && !killed; }
  bool targetGone() const { return has_target && !target.get(); }
};

std::shared_ptr<Core> makeCore(Object* target, float duration);
Tween makeTween(Object* target, float duration, std::unique_ptr<Driver> driver);

}  // namespace eng::tween::detail
