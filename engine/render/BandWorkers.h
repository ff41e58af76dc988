#pragma once
// Helper threads that share a piece of work cut into numbered parts (the bands of rows of a frame)
// with the thread that asks for it. They are started once and stay ready between frames: each
// spins a little after a piece of work, in case the next one follows soon, then sleeps until woken.
// Parts are handed out one at a time, so a helper that is slow to wake (or is held up) takes fewer
// of them, and the asking thread never waits for a part nobody has started.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace eng::raster {

class BandWorkers {
 public:
  explicit BandWorkers(int helpers);
  ~BandWorkers();
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  int helpers() const { return static_cast<int>(threads_.size()); }
  // Calls part(i) for every i in [0, parts) (at most 65535), here and on the helpers, each once;
  // returns when every call has returned. Calls may run in any order and at the same time.
  void run(int parts, const std::function<void(int)>& part);
  // Work is coming within a few milliseconds: the helpers wake now and keep looking for it, so
  // that they start on it at once (waking a sleeping thread takes a while).
  void standBy();

 private:
  void helperLoop();
  void wakeHelpers();
  // Takes and does parts of the current piece of work until none is left.
  void takeParts();

  // The piece of work: a counter of pieces (bits 32..63), the number of parts (16..31) and the next
  // part to hand out (0..15), changed together so that a part is only ever taken from the piece
  // it belongs to.
  std::atomic<std::uint64_t> state_{0};
  std::atomic<int> done_{0};
  const std::function<void(int)>* part_ = nullptr;  // set before a piece is published
  std::atomic<std::uint32_t> wake_{0};                // bumped for each piece, to stand by and to stop
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> stand_by_until_{0};  // steady clock, nanoseconds
  // Helpers that found nothing to do for a while sleep here.
  std::mutex sleep_mutex_;
  std::condition_variable sleep_cv_;
  int sleeping_ = 0;  // under sleep_mutex_
  std::vector<std::thread> threads_;
};

}  // namespace eng::raster
