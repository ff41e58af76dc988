#include "engine/core/Workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace eng {

namespace {

class Pool {
 public:
  Pool() {
    // One core stays with the main thread; up to five decode a scene's images side by side.
    unsigned hw = std::thread::hardware_concurrency();
    std::size_t n = hw > 1 ? std::min<std::size_t>(hw - 1, 5) : 0;
    for (std::size_t i = 0; i < n; ++i)
      threads_.emplace_back([this] {
        yieldToTheMainThread();
        run();
      });
  }
  ~Pool() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }

  void submit(std::function<void()> job, bool urgent) {
    if (threads_.empty()) {
      runGuarded(job);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      if (urgent) jobs_.push_front(std::move(job));
      else jobs_.push_back(std::move(job));
      ++pending_;
    }
    wake_.notify_one();
  }

  void submitAll(std::vector<std::function<void()>> jobs) {
    if (jobs.empty()) return;
    if (threads_.empty()) {
      for (auto& job : jobs) runGuarded(job);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      for (auto& job : jobs) jobs_.push_back(std::move(job));
      pending_ += jobs.size();
    }
    if (jobs.size() == 1) wake_.notify_one();
    else wake_.notify_all();
  }

  void drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return pending_ == 0; });
  }

  std::size_t threads() const { return threads_.size(); }
  std::size_t pending() {
    std::lock_guard lock(mutex_);
    return pending_;
  }

 private:
  static void runGuarded(const std::function<void()>& job) {
    try {
      job();
    } catch (const std::exception& e) {
      log::error(std::string("Workers: a job threw: ") + e.what());
    } catch (...) {
      log::error("Workers: a job threw");
    }
  }

  // A worker woken for new jobs does not take the core of the thread that queued them (which goes
  // on with its frame), and where the cores are short the frame's thread goes first.
  static void yieldToTheMainThread() {
#if defined(__linux__)
    sched_param param{};
    param.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
    const auto me = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, me);  // the nice value of the thread that made the pool
    if (errno == 0 && nice < 19) setpriority(PRIO_PROCESS, me, std::min(19, nice + 2));
#endif
  }

  void run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, nothing left
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      runGuarded(job);
      job = nullptr;  // what the job captured goes before it counts as done
      bool idle = false;
      {
        std::lock_guard lock(mutex_);
        idle = --pending_ == 0;
      }
      if (idle) idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> jobs_;
  std::size_t pending_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

Pool& pool() {
  static Pool p;
  return p;
}

}  // namespace

void Workers::spread(std::size_t count, const std::function<void(std::size_t)>& part) {
  // The parts are handed out by one counter: helpers that start after the last part was taken find
  // none and leave at once, touching nothing but the shared counter. They go ahead of the queue: a
  // decode under way (one big image) finishes before the workers take up the next.
  struct Shared {
    std::atomic<std::size_t> next{0};
    std::size_t count = 0;
    const std::function<void(std::size_t)>* part = nullptr;
    std::mutex mutex;
    std::condition_variable all_done;
    std::size_t done = 0;
    std::exception_ptr failure;
  };
  auto shared = std::make_shared<Shared>();
  shared->count = count;
  shared->part = &part;
  auto work = [](Shared& s) {
    for (std::size_t i; (i = s.next.fetch_add(1)) < s.count;) {
      std::exception_ptr failure;
      try {
        (*s.part)(i);
      } catch (...) {
        failure = std::current_exception();
      }
      std::lock_guard lock(s.mutex);
      if (failure && !s.failure) s.failure = failure;
      if (++s.done == s.count) s.all_done.notify_all();
    }
  };
  const std::size_t helpers = count > 1 ? std::min(count - 1, pool().threads()) : 0;
  for (std::size_t i = 0; i < helpers; ++i) pool().submit([shared, work] { work(*shared); }, true);
  work(*shared);
  std::unique_lock lock(shared->mutex);
  shared->all_done.wait(lock, [&] { return shared->done == shared->count; });
  if (shared->failure) std::rethrow_exception(shared->failure);
}

void Workers::submit(std::function<void()> job) { pool().submit(std::move(job), false); }
void Workers::submitUrgent(std::function<void()> job) { pool().submit(std::move(job), true); }
void Workers::submitAll(std::vector<std::function<void()>> jobs) { pool().submitAll(std::move(jobs)); }
void Workers::drain() { pool().drain(); }
std::size_t Workers::threadCount() { return pool().threads(); }
std::size_t Workers::pending() { return pool().pending(); }

}  // namespace eng
