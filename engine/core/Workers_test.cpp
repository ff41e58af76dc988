/*
 * Checks that an urgent job overtakes jobs already queued. Hold blocks the whole pool so that the
 * queue can fill, then frees one thread to take the first job, and a shared counter records the
 * order of the runs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Workers.h"

namespace {

// Holds every worker thread until let go, one at a time.
struct Hold {
  std::mutex mutex;
  std::condition_variable cv;
  std::size_t running = 0, released = 0;

  void occupyAll() {
    for (std::size_t i = 0; i < eng::Workers::threadCount(); ++i)
      eng::Workers::submit([this] {
        std::unique_lock lock(mutex);
        const std::size_t me = running++;
        cv.notify_all();
        // Jobs leave in the order they arrived: after letGo(1) only the one with me 0 passes.
        cv.wait(lock, [&] { return released > me; });
      });
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return running == eng::Workers::threadCount(); });
  }
  void letGo(std::size_t n) {
    std::lock_guard lock(mutex);
    released += n;
    cv.notify_all();
  }
};

}  // namespace

TEST(Workers, UrgentJobsRunBeforeTheQueuedOnes) {
  if (eng::Workers::threadCount() == 0) GTEST_SKIP() << "no worker threads: jobs run on the caller";
  Hold hold;
  hold.occupyAll();
  std::atomic<int> order{0};
  std::vector<int> plain(4, -1);
  int urgent = -1;
  for (int& slot : plain) eng::Workers::submit([&] { slot = order++; });
  eng::Workers::submitUrgent([&] { urgent = order++; });
  hold.letGo(1);  // one thread free: the first job it takes runs alone
  while (order.load() == 0) std::this_thread::yield();
  hold.letGo(eng::Workers::threadCount());
  // The jobs hold references to hold and the slots, so all must finish before these are read or
  // destroyed.
  eng::Workers::drain();
  EXPECT_EQ(urgent, 0);
  for (int slot : plain) EXPECT_GT(slot, 0);
}
