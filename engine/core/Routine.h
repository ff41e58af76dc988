#pragma once
// Timed sequences as C++20 coroutines.
//
//   eng::Routine Blink(Lamp& lamp) {
//     for (;;) {
//       lamp.toggle();
//       co_await eng::wait::seconds(0.5f);        // game time: freezes at time scale 0
//     }
//   }
//   host.startSequence(Blink(lamp), "blink");
//
// A routine runs at once up to its first wait when started; the host resumes it once per frame
// when its wait is over. Awaiting another Routine runs it as a nested sequence to its end.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace eng {

class Routine;

// What a suspended routine is waiting for.
struct Wait {
  enum class Kind { Frame, EndOfFrame, GameSeconds, RealSeconds, Until, Nested };
  Kind kind = Kind::Frame;
  double until = 0;              // game or real time at which the wait is over
  std::function<bool()> ready;   // Until
  std::shared_ptr<Routine> nested;
};

class Routine {
 public:
  struct promise_type {
    Wait wait;
    std::exception_ptr error;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using handle_type = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(handle_type h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})), started_(o.started_) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      destroy();
      handle_ = std::exchange(o.handle_, {});
      started_ = o.started_;
    }
    return *this;
  }
  ~Routine() { destroy(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }

  // Runs the routine to its first wait (a no-op once started).
  void begin();
  // Resumes the routine if its wait is over. `end_of_frame` is true in the end-of-frame pass,
  // the only pass that ends EndOfFrame waits (and the only one in which those routines resume).
  void tick(bool end_of_frame);
  // Resumes once, ignoring the current wait: for drivers that step a routine themselves and
  // then wait on what it yielded (see yielded()).
  void resumeOnce();
  // The wait that the routine is suspended on (valid while !done()).
  const Wait& currentWait() const { return handle_.promise().wait; }
  // Moves the routine's current wait out, so a driver can co_await it in its own routine.
  Wait takeWait() { return std::move(handle_.promise().wait); }

  // Awaiting a routine nests it.
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> outer);
  void await_resume() const noexcept {}

 private:
  void resume();
  void destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  handle_type handle_;
  bool started_ = false;
};

namespace wait {

// The awaitable form of a Wait.
struct Awaitable {
  Wait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) { h.promise().wait = std::move(wait); }
  void await_resume() const noexcept {}
};

Awaitable nextFrame();
Awaitable endOfFrame();
Awaitable seconds(double game_seconds);
Awaitable realtime(double real_seconds);
// Written inside a co_await, the condition captures by reference: GCC 12 destroys a temporary of a
// co_await expression twice, so a lambda there that holds a shared_ptr (or anything else with a
// destructor) by value frees it one time too many. Build such an awaitable in a plain function.
Awaitable until(std::function<bool()> condition);
inline Awaitable forward(Wait w) { return Awaitable{std::move(w)}; }

}  // namespace wait

template <class P>
void Routine::await_suspend(std::coroutine_handle<P> outer) {
  auto nested = std::make_shared<Routine>(std::move(*this));
  nested->begin();
  Wait w;
  w.kind = Wait::Kind::Nested;
  w.nested = std::move(nested);
  outer.promise().wait = std::move(w);
}

}  // namespace eng
