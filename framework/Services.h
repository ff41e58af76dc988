#pragma once
// The framework's small persistent services: application events, the timed-sequence host, delayed
// calls, the next-frame queue and analytics.

#include <functional>
#include <mutex>
#include <string>
#include <deque>

#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "framework/AgentObject.h"

namespace Zell {

// Application pause, focus and quit, raised by an agent on the service container.
class ApplicationEventAgent : public AgentObject<ApplicationEventAgent> {
 public:
  static constexpr const char* kQualifiedName = "Zell.ApplicationEventAgent";
  static eng::EventToken AddOnPause(std::function<void(bool)> handler);
  static eng::EventToken AddOnFocus(std::function<void(bool)> handler);
  static eng::EventToken AddOnQuit(std::function<void()> handler);
  static void RemoveOnPause(eng::EventToken token) { OnPause.remove(token); }
  static void RemoveOnFocus(eng::EventToken token) { OnFocus.remove(token); }
  static void RemoveOnQuit(eng::EventToken token) { OnQuit.remove(token); }

  static inline eng::Event<bool> OnPause;
  static inline eng::Event<bool> OnFocus;
  static inline eng::Event<> OnQuit;

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  eng::EventToken pause_token_ = 0, focus_token_ = 0, quit_token_ = 0;
};

// The persistent host of timed sequences.
class SequenceRunner : public AgentObject<SequenceRunner> {
 public:
  static constexpr const char* kQualifiedName = "Zell.SequenceRunner";
  static eng::SequenceHandle Start(eng::Routine routine, std::string name = {});
  static void Stop(const eng::SequenceHandle& handle);
};

class DelayedCallHandler {
 public:
  // Calls `callback` once after `t` seconds of real time, on the persistent host; t <= 0 calls it
  // before returning.
  static eng::SequenceHandle DelayedCall(std::function<void()> callback, float t, bool undestroyable = true);
  // The timed sequence itself (real-time wait, then the callback), for a host of the caller's choice.
  static eng::Routine WaitAndExecute(std::function<void()> callback, float t);
};

// A queued action with an identity (function and target), so equal actions can be recognised.
struct Action {
  std::string function;           // a name that identifies the function
  const void* target = nullptr;   // the object it acts on, if any
  std::function<void()> run;
  bool sameAs(const Action& o) const { return function == o.function && target == o.target; }
};

// The next-frame queue: any thread may enqueue; the main thread drains it once per frame.
class MainThreadDispatcher : public AgentObject<MainThreadDispatcher> {
 public:
  static constexpr const char* kQualifiedName = "Zell.MainThreadDispatcher";
  static void Enqueue(Action action);
  static void Enqueue(std::function<void()> action) { Enqueue(Action{"", nullptr, std::move(action)}); }
  // Main thread only.
  static bool Contains(const Action& action);
  static std::size_t QueuedCount();
  static void Reset();

 protected:
  void update() override;
};

class NextFrameCall {
 public:
  static void Add(std::function<void()> action) { MainThreadDispatcher::Enqueue(std::move(action)); }
  static void Add(Action action) { MainThreadDispatcher::Enqueue(std::move(action)); }
  // Appends unless an equal action is already queued.
  static void AddOneTimeCall(Action action);
  // Queues one flush of the preferences for the next frame, however often it is called.
  static void SavePrefs();
};

enum class AnalyticsEvents : int {
  StartApplication = 0,
  CloseApplication = 1,
  LogScreen = 2,
  OpenPub = 5,
  OpenPromo = 6,
  Custom = 7,
  LevelComplete = 10,
  DownloadFromServer = 11,
  Notification = 12,
  VersionApplication = 13,
};

// The framework reports events here; this edition sends them nowhere but the trace.
class AnalyticsManager {
 public:
  static void LogEvent(AnalyticsEvents event, const std::string& message = "");
};

// Configures the tweening library (no recycling, safe mode, verbose logging, capacities 200 and 10).
class TweenSetup {
 public:
  static void InitDefault();
};

}  // namespace Zell
