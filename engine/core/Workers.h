#pragma once
// A small pool of worker threads for work that must not hold up a frame: decoding clips and
// images. Jobs run in the order they were queued (urgent ones first); their results travel back
// through whatever the job captures (a promise, a shared state with its own lock). The engine
// waits for every queued job at shut-down, so a job never outlives the session whose state it
// touches.
//
//   eng::Workers::submit([clip] { clip->decodeNow(); });
//   eng::Workers::drain();   // every job queued so far has finished

#include <cstddef>
#include <functional>
#include <vector>

namespace eng {

class Workers {
 public:
  // Queues a job; with no worker threads (a single-core machine) it runs at once on the caller.
  static void submit(std::function<void()> job);
  // The same, ahead of every job still waiting: short work something plays from (a music stream's
  // next pieces) does not wait behind a scene's image decodes.
  static void submitUrgent(std::function<void()> job);
  // Queues several jobs at once, in this order, and wakes the workers once for them all.
  static void submitAll(std::vector<std::function<void()>> jobs);
  // Blocks until every job queued so far has run.
  static void drain();
  static std::size_t threadCount();
  // Jobs queued or running.
  static std::size_t pending();
};

}  // namespace eng
