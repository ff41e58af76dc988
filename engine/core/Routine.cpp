/*
 * Drives coroutine sequences frame by frame. tick() reads the Wait stored in the coroutine's
 * promise, decides whether it is over in this pass, clears it and goes through resume(), which
 * runs the body to its next suspension and logs an exception that ended it. The wait functions
 * only build Wait values; co_await stores them in the promise for a later tick to judge.
 */
#include "engine/core/Routine.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace eng {

void Routine::resume() {
  if (!handle_ || handle_.done()) return;
  handle_.resume();
  // The promise has already caught what the body threw, so the coroutine is finished here and the
  // exception goes to the log, not to the host.
  if (auto error = handle_.promise().error) {
    handle_.promise().error = nullptr;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      log::error(std::string("Sequence: stopped by an exception: ") + e.what());
    } catch (...) {
      log::error("Sequence: stopped by an exception");
    }
  }
}

void Routine::begin() {
  if (started_ || !handle_) return;
  started_ = true;
  resume();
}

void Routine::resumeOnce() {
  if (!started_) {
    begin();
    return;
  }
  resume();
}

void Routine::tick(bool end_of_frame) {
  if (!handle_ || handle_.done()) return;
  if (!started_) {
    begin();
    return;
  }
  Wait& w = handle_.promise().wait;
  bool ready = false;
  switch (w.kind) {
    case Wait::Kind::Frame: ready = !end_of_frame; break;
    case Wait::Kind::EndOfFrame: ready = end_of_frame; break;
    // The slack absorbs rounding in summed frame times: a wait until 0.5 already ends at
    // 0.4999995, not a frame later.
    case Wait::Kind::GameSeconds: ready = !end_of_frame && Time::time() + 1e-6 >= w.until; break;
    case Wait::Kind::RealSeconds: ready = !end_of_frame && Time::unscaledTime() + 1e-6 >= w.until; break;
    case Wait::Kind::Until: ready = !end_of_frame && (!w.ready || w.ready()); break;
    case Wait::Kind::Nested:
      if (w.nested && !w.nested->done()) w.nested->tick(end_of_frame);
      ready = !w.nested || w.nested->done();
      break;
  }
  if (!ready) return;
  w = Wait{};  // drops a finished nested routine before resuming
  resume();
}

namespace wait {

Awaitable nextFrame() { return Awaitable{Wait{Wait::Kind::Frame}}; }
Awaitable endOfFrame() { return Awaitable{Wait{Wait::Kind::EndOfFrame}}; }
Awaitable seconds(double game_seconds) {
  Wait w{Wait::Kind::GameSeconds};
  w.until = Time::time() + game_seconds;
  return Awaitable{std::move(w)};
}
Awaitable realtime(double real_seconds) {
  Wait w{Wait::Kind::RealSeconds};
  w.until = Time::unscaledTime() + real_seconds;
  return Awaitable{std::move(w)};
}
Awaitable until(std::function<bool()> condition) {
  Wait w{Wait::Kind::Until};
  w.ready = std::move(condition);
  return Awaitable{std::move(w)};
}

}  // namespace wait
}  // namespace eng
