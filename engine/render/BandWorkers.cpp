#include "engine/render/BandWorkers.h"

#include <algorithm>
#include <chrono>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng::raster {

namespace {

inline void pause() {
#if defined(__SSE2__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// How long a helper keeps looking for the next piece of work before it sleeps: long enough for the
// next band work of the same frame, short enough to cost nothing between frames.
constexpr auto kHelperSpin = std::chrono::microseconds(150);

// How long helpers asked to stand by keep looking for the work that is coming.
constexpr auto kStandBy = std::chrono::milliseconds(3);

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// How long the asking thread spins for the helpers' last parts before it lets others run.
constexpr auto kAskerSpin = std::chrono::microseconds(50);

constexpr std::uint64_t kPartMask = 0xFFFF;

}  // namespace

BandWorkers::BandWorkers(int helpers) {
  for (int i = 0; i < helpers; ++i) threads_.emplace_back([this] { helperLoop(); });
}

BandWorkers::~BandWorkers() {
  stop_.store(true, std::memory_order_release);
  wakeHelpers();
  for (auto& t : threads_) t.join();
}

void BandWorkers::wakeHelpers() {
  bool sleepers = false;
  {
    std::lock_guard lock(sleep_mutex_);
    wake_.fetch_add(1, std::memory_order_release);
    sleepers = sleeping_ > 0;
  }
  if (sleepers) sleep_cv_.notify_all();
}

void BandWorkers::takeParts() {
  std::uint64_t s = state_.load(std::memory_order_acquire);
  for (;;) {
    const std::uint64_t next = s & kPartMask, parts = (s >> 16) & kPartMask;
    if (next >= parts) return;
    if (!state_.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
    // The part is ours, of the piece still being waited for: its function stays as it is until
    // this part is counted done.
    (*part_)(static_cast<int>(next));
    done_.fetch_add(1, std::memory_order_release);
    s = state_.load(std::memory_order_acquire);
  }
}

void BandWorkers::helperLoop() {
  // Counted from the value before any piece (a helper may start after the first ones are out).
  std::uint32_t seen = 0;
  auto spin_until = std::chrono::steady_clock::now();
  for (;;) {
    std::uint32_t now = wake_.load(std::memory_order_acquire);
    if (now == seen) {
      if (std::chrono::steady_clock::now() < spin_until || nowNs() < stand_by_until_.load(std::memory_order_relaxed)) {
        for (int i = 0; i < 64; ++i) pause();
        continue;
      }
      std::unique_lock lock(sleep_mutex_);
      ++sleeping_;
      sleep_cv_.wait(lock, [&] { return wake_.load(std::memory_order_acquire) != seen; });
      --sleeping_;
      continue;
    }
    seen = now;
    if (stop_.load(std::memory_order_acquire)) return;
    takeParts();
    spin_until = std::chrono::steady_clock::now() + kHelperSpin;
  }
}

void BandWorkers::standBy() {
  if (threads_.empty()) return;
  stand_by_until_.store(nowNs() + std::chrono::duration_cast<std::chrono::nanoseconds>(kStandBy).count(),
                        std::memory_order_relaxed);
  wakeHelpers();
}

void BandWorkers::run(int parts, const std::function<void(int)>& part) {
  if (parts <= 0) return;
  parts = std::min(parts, static_cast<int>(kPartMask));
  if (threads_.empty() || parts == 1) {
    for (int i = 0; i < parts; ++i) part(i);
    return;
  }
  part_ = &part;
  done_.store(0, std::memory_order_relaxed);
  const std::uint64_t piece = (state_.load(std::memory_order_relaxed) >> 32) + 1;
  state_.store((piece << 32) | (static_cast<std::uint64_t>(parts) << 16), std::memory_order_release);
  wakeHelpers();
  takeParts();
  // What is left are parts the helpers are doing now; one that was held up gets the processor
  // more easily when this thread stops spinning.
  const auto yield_after = std::chrono::steady_clock::now() + kAskerSpin;
  while (done_.load(std::memory_order_acquire) < parts) {
    pause();
    if (std::chrono::steady_clock::now() > yield_after) std::this_thread::yield();
  }
}

}  // namespace eng::raster
