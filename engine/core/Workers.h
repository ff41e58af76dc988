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
  // Runs part(0) … part(count - 1), each once, on the calling thread and on as many workers as are
  // free to help, and returns when every part has finished. The caller takes parts itself instead of
  // waiting for them to be picked up, so it may be a worker job too (one image's segments, decoded
  // inside that image's own decode job). The helpers are queued ahead of the jobs waiting, so work
  // already under way is finished before new work starts. An exception of a part is thrown again
  // here once every part has finished.
  static void spread(std::size_t count, const std::function<void(std::size_t)>& part);
  // Blocks until every job queued so far has run.
  static void drain();
  static std::size_t threadCount();
  // Jobs queued or running.
  static std::size_t pending();
};

}  // namespace eng
