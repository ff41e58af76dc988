/*
 * Provides the services that need a living object in the scene: application events, sequences,
 * delayed calls and a queue of actions for the main thread. Each finds or creates its agent with
 * CheckAgent on use. A delayed call is a WaitAndExecute routine run by the SequenceRunner, while
 * queued actions wait until the dispatcher's update drains them. Analytics needs no agent and only
 * writes to the trace.
 */
#include "framework/Services.h"

#include <atomic>
#include <thread>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "framework/Startup.h"

namespace Zell {

// ---------------------------------------------------------------- application events

eng::EventToken ApplicationEventAgent::AddOnPause(std::function<void(bool)> handler) {
  // The agent's onEnable is what connects these events to the engine, so without an agent the
  // handler would not be called. The focus and quit versions depend on it in the same way.
  CheckAgent();
  return OnPause.add(std::move(handler));
}
eng::EventToken ApplicationEventAgent::AddOnFocus(std::function<void(bool)> handler) {
  CheckAgent();
  return OnFocus.add(std::move(handler));
}
eng::EventToken ApplicationEventAgent::AddOnQuit(std::function<void()> handler) {
  CheckAgent();
  return OnQuit.add(std::move(handler));
}

void ApplicationEventAgent::onEnable() {
  if (!isAgent()) return;
  // The lambdas capture nothing and forward to the shared events, so handlers are not tied to one
  // agent instance.
  pause_token_ = eng::Application::onPause().add([](bool paused) {
    if (!OnPause.empty()) OnPause.invoke(paused);
  });
  focus_token_ = eng::Application::onFocus().add([](bool focus) {
    if (!OnFocus.empty()) OnFocus.invoke(focus);
  });
  quit_token_ = eng::Application::onQuit().add([] {
    if (!OnQuit.empty()) OnQuit.invoke();
  });
}

void ApplicationEventAgent::onDisable() {
  eng::Application::onPause().remove(pause_token_);
  eng::Application::onFocus().remove(focus_token_);
  eng::Application::onQuit().remove(quit_token_);
  pause_token_ = focus_token_ = quit_token_ = 0;
}

// ---------------------------------------------------------------- sequences and delayed calls

eng::SequenceHandle SequenceRunner::Start(eng::Routine routine, std::string name) {
  CheckAgent();
  return agent->startSequence(std::move(routine), std::move(name));
}

void SequenceRunner::Stop(const eng::SequenceHandle& handle) {
  // Does not create an agent just to stop something; an empty handle is ignored, which lets
  // ServiceMessage call this without checking.
  if (!handle || !agent) return;
  agent->stopSequence(handle);
}

eng::Routine DelayedCallHandler::WaitAndExecute(std::function<void()> callback, float t) {
  // Unscaled time keeps the delay independent of the game's time scale. Called at 10.0 with t = 2,
  // it fires on the first frame at or after 12.0; with t of zero or less it does not wait at all.
  const double end = eng::Time::unscaledTime() + t;
  // The check runs at once, then once per frame.
  while (eng::Time::unscaledTime() < end) co_await eng::wait::nextFrame();
  if (callback) callback();
}

eng::SequenceHandle DelayedCallHandler::DelayedCall(std::function<void()> callback, float t, bool) {
  return SequenceRunner::Start(WaitAndExecute(std::move(callback), t), "DelayedCall");
}

// ---------------------------------------------------------------- next-frame queue

namespace {
struct Queue {
  std::recursive_mutex mutex;  // the drain holds it while actions run; they may enqueue
  std::deque<Action> actions;
  // Atomic because other threads set it without holding the mutex.
  std::atomic<bool> agent_wanted{false};
  std::thread::id main_thread;
};
Queue& Q() {
  static Queue q;
  return q;
}

// An agent cannot be created from another thread: the next frame creates it on the main thread.
FB_ENGINE_MODULE(eng::EngineModule{"MainThreadDispatcher", -90,
                                   [](const eng::EngineConfig&) {
                                     // Enqueue compares against this id. Until it is recorded it
                                     // equals no running thread, so early calls take the deferred
                                     // path.
                                     Q().main_thread = std::this_thread::get_id();
                                     eng::Engine::addSystem(eng::Phase::FrameStart, "MainThreadDispatcher.agent", [] {
                                       // exchange reads and clears in one step, so a request
                                       // arriving at the same moment is kept for the next frame.
                                       if (Q().agent_wanted.exchange(false)) MainThreadDispatcher::CheckAgent();
                                     });
                                   },
                                   [] { MainThreadDispatcher::Reset(); }});
}  // namespace

// May be called from any thread. Off the main thread it only raises the flag; the action waits in
// the queue until the agent exists and updates.
void MainThreadDispatcher::Enqueue(Action action) {
  Queue& q = Q();
  if (std::this_thread::get_id() == q.main_thread) CheckAgent();
  else q.agent_wanted = true;
  std::lock_guard lock(q.mutex);
  q.actions.push_back(std::move(action));
}

bool MainThreadDispatcher::Contains(const Action& action) {
  for (auto& a : Q().actions)
    if (a.sameAs(action)) return true;
  return false;
}

std::size_t MainThreadDispatcher::QueuedCount() {
  std::lock_guard lock(Q().mutex);
  return Q().actions.size();
}

void MainThreadDispatcher::Reset() {
  std::lock_guard lock(Q().mutex);
  Q().actions.clear();
  // Also drops a pending request, so the next frame does not create an agent for a queue just
  // emptied.
  Q().agent_wanted = false;
}

void MainThreadDispatcher::update() {
  if (!isAgent()) return;
  Queue& q = Q();
  std::lock_guard lock(q.mutex);
  // Runs until the queue is empty, so actions enqueued by a running action are handled in this
  // same pass.
  while (!q.actions.empty()) {
    Action action = std::move(q.actions.front());
    // Removed before it runs, so an action that throws is not repeated and the ones behind it stay
    // queued for the next frame.
    q.actions.pop_front();
    try {
      if (action.run) action.run();
    } catch (const std::exception& e) {
      eng::log::error(std::string("MainThreadDispatcher: an action threw: ") + e.what() +
                      "; the rest run next frame");
      return;
    } catch (...) {
      eng::log::error("MainThreadDispatcher: an action threw; the rest run next frame");
      return;
    }
  }
}

void NextFrameCall::AddOneTimeCall(Action action) {
  // Only waiting actions count as duplicates. One that is already running has left the queue and
  // can be added again.
  if (MainThreadDispatcher::Contains(action)) return;
  MainThreadDispatcher::Enqueue(std::move(action));
}

void NextFrameCall::SavePrefs() {
  // The name is the same on every call, giving the duplicate check something to match, since the
  // lambdas themselves cannot be compared.
  AddOneTimeCall(Action{"Zell.NextFrameCall.SavePrefs", nullptr, [] { eng::Prefs::save(); }});
}

// ---------------------------------------------------------------- analytics

void AnalyticsManager::LogEvent(AnalyticsEvents event, const std::string& message) {
  eng::trace::write("analytics", {{"event", static_cast<int>(event)}, {"message", message}});
}

}  // namespace Zell

FB_COMPONENT(Zell::ApplicationEventAgent, "ApplicationEventAgent") {}
FB_COMPONENT(Zell::SequenceRunner, "SequenceRunner") {}
FB_COMPONENT(Zell::MainThreadDispatcher, "MainThreadDispatcher") {}
