/*
 * Carries traffic both ways between the game and its host: calls go straight to the installed
 * activity on the caller's thread, while messages coming back are queued and handed out at frame
 * start. Send only appends to the queue; Deliver takes the whole queue and passes each message
 * through a check against the expected pairs, a lookup of the object by name and a call on every
 * component that has the method. All of it shares one BridgeState, in which the activity and the
 * queue have their own locks. A reply must be registered with ExpectReply before its message is
 * delivered, or it is dropped.
 */
#include "publisher/HostActivity.h"

#include <deque>
#include <mutex>
#include <set>
#include <typeindex>
#include <utility>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Trace.h"

namespace publisher {

namespace {

struct Message {
  std::string object, method, value;
};

struct BridgeState {
  std::mutex activity_lock;
  std::shared_ptr<HostActivity> activity;

  std::mutex queue_lock;
  std::deque<Message> queue;
  std::set<std::pair<std::string, std::string>> expected;  // main thread only
};
// Built on first use, so it does not depend on the order in which static objects of different
// source files are initialised.
BridgeState& B() {
  static BridgeState s;
  return s;
}

void traceMessage(const Message& m, const std::string& result) {
  eng::trace::write("host_message", {{"object", m.object}, {"method", m.method}, {"value", m.value}, {"result", result}});
}

// One message, on the main thread. True when at least one component received it.
bool deliverOne(const Message& m) {
  const std::string what = m.object + "." + m.method + "(\"" + m.value + "\")";
  // The check is made at delivery and not in Send, so a reply registered after its message was
  // queued still gets through if the registration comes before the next frame start.
  if (!HostMessages::IsExpected(m.object, m.method)) {
    eng::log::warning("HostMessages: dropped " + what + ": the game expects no such message");
    traceMessage(m, "dropped: unexpected");
    return false;
  }
  eng::GameObject* target = eng::GameObject::findByName(m.object);
  if (!target) {
    eng::log::warning("HostMessages: dropped " + what + ": no active object named \"" + m.object + "\"");
    traceMessage(m, "dropped: no object");
    return false;
  }
  int received = 0;
  // A receiver may add or remove components: go over a snapshot of handles.
  std::vector<eng::Handle<eng::Component>> receivers;
  for (auto& c : target->components())
    if (c->alive()) receivers.emplace_back(c.get());
  // An earlier receiver may have destroyed a later one; its handle then yields null and it is
  // skipped.
  for (auto& h : receivers) {
    eng::Component* c = h.get();
    if (!c) continue;
    const eng::TypeInfo* info = eng::ComponentRegistry::find(std::type_index(typeid(*c)));
    if (!info || !info->findMethod(m.method)) continue;
    // Counted before the call, so a receiver that throws still counts and the message is traced as
    // delivered.
    ++received;
    // An exception stops here, so one failing receiver cannot keep the message from the other
    // components or hold up the rest of the batch.
    try {
      eng::ComponentRegistry::call(*c, m.method, nlohmann::json(m.value));
    } catch (const std::exception& e) {
      eng::log::error("HostMessages: " + what + " threw: " + e.what());
    } catch (...) {
      eng::log::error("HostMessages: " + what + " threw");
    }
  }
  if (received == 0) {
    eng::log::warning("HostMessages: dropped " + what + ": no component of \"" + m.object + "\" has " + m.method);
    traceMessage(m, "dropped: no receiver");
    return false;
  }
  traceMessage(m, "delivered");
  return true;
}

FB_ENGINE_MODULE(eng::EngineModule{"HostBridge", 40,
                                   [](const eng::EngineConfig&) {
                                     eng::Engine::addSystem(eng::Phase::FrameStart, "HostMessages",
                                                            [] { HostMessages::Deliver(); });
                                   },
                                   [] {
                                     HostMessages::Reset();
                                     HostBridge::Reset();
                                   }});

}  // namespace

// The caller gets its own reference, so the activity stays alive through a call even if Install
// replaces it meanwhile.
std::shared_ptr<HostActivity> HostBridge::CurrentActivity() {
  std::lock_guard lock(B().activity_lock);
  if (!B().activity) throw HostUnavailable("no host application runs this game");
  return B().activity;
}

void HostBridge::Install(std::shared_ptr<HostActivity> activity) {
  std::lock_guard lock(B().activity_lock);
  B().activity = std::move(activity);
}

bool HostBridge::HasActivity() {
  std::lock_guard lock(B().activity_lock);
  return B().activity != nullptr;
}

void HostBridge::Call(const std::string& method, const std::vector<std::string>& args) {
  // Written before the activity is fetched, so a request made without a host is in the trace too,
  // although the next line throws.
  eng::trace::write("host", {{"method", method}, {"args", args}});
  std::shared_ptr<HostActivity> activity = CurrentActivity();
  // No lock is held here, so the host may call Send or Install from inside the call without
  // blocking itself.
  activity->call(method, args);
}

void HostBridge::Reset() { Install(nullptr); }

void HostMessages::Send(std::string object, std::string method, std::string value) {
  std::lock_guard lock(B().queue_lock);
  B().queue.push_back({std::move(object), std::move(method), std::move(value)});
}

void HostMessages::ExpectReply(const std::string& object, const std::string& method) {
  // The pairs form a set, so registering the same reply again changes nothing.
  B().expected.emplace(object, method);
}

bool HostMessages::IsExpected(const std::string& object, const std::string& method) {
  if (object == kAdObject && method == kCallBack) return true;
  return B().expected.count({object, method}) != 0;
}

int HostMessages::Deliver() {
  // Messages sent while these are delivered wait for the next frame.
  std::deque<Message> batch;
  {
    // The lock covers only the swap. A receiver that calls Send during delivery would otherwise
    // wait for a mutex its own thread already holds.
    std::lock_guard lock(B().queue_lock);
    batch.swap(B().queue);
  }
  int delivered = 0;
  // Dropped messages do not count: of three messages with one unexpected and two received, the
  // result is 2.
  for (auto& m : batch) delivered += deliverOne(m) ? 1 : 0;
  return delivered;
}

std::size_t HostMessages::QueuedCount() {
  std::lock_guard lock(B().queue_lock);
  return B().queue.size();
}

// Forgets registrations as well as waiting messages, so controls have to register their replies
// again in the next session.
void HostMessages::Reset() {
  std::lock_guard lock(B().queue_lock);
  B().queue.clear();
  B().expected.clear();
}

}  // namespace publisher
