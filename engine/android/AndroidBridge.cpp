#include "engine/android/AndroidBridge.h"

#include <atomic>
#include <mutex>
#include <set>

#include "engine/android/StandIns.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"

namespace eng::android {

// ---------------------------------------------------------------- values

namespace {
// Merges several lambdas into one visitor for std::visit. An exact match beats a conversion, which
// is what sends a bool to the generic const auto& branch below and not to an integer one.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;
}  // namespace

// Null is more than the empty state: a null object reference or an empty Runnable counts too.
// kind() and toJson() follow the same rule.
bool Value::isNull() const {
  if (std::holds_alternative<std::monostate>(v_)) return true;
  if (auto* o = std::get_if<JavaObjectRef>(&v_)) return !*o;
  if (auto* r = std::get_if<Runnable>(&v_)) return !*r;
  return false;
}

bool Value::asBool(bool fallback) const {
  if (auto* b = std::get_if<bool>(&v_)) return *b;
  // Integers follow the C rule: a byte 1 or an int -3 is true, 0 is false.
  if (std::holds_alternative<std::int8_t>(v_) || std::holds_alternative<std::int32_t>(v_) ||
      std::holds_alternative<std::int64_t>(v_))
    return asLong() != 0;
  return fallback;
}

// Floating values are cut towards zero, so 2.9 gives 2 and -2.9 gives -2. A boolean is no number
// here: true yields the fallback, as do strings, objects and null.
std::int64_t Value::asLong(std::int64_t fallback) const {
  return std::visit(Overload{[](std::int8_t i) -> std::int64_t { return i; }, [](std::int32_t i) -> std::int64_t { return i; },
                             [](std::int64_t i) -> std::int64_t { return i; },
                             [](float f) -> std::int64_t { return static_cast<std::int64_t>(f); },
                             [](double d) -> std::int64_t { return static_cast<std::int64_t>(d); },
                             [fallback](const auto&) -> std::int64_t { return fallback; }},
                    v_);
}

// A long beyond 2^53 may lose its lowest digits: 9007199254740993 comes back as 9007199254740992.
double Value::asDouble(double fallback) const {
  return std::visit(Overload{[](std::int8_t i) -> double { return i; }, [](std::int32_t i) -> double { return i; },
                             [](std::int64_t i) -> double { return static_cast<double>(i); }, [](float f) -> double { return f; },
                             [](double d) -> double { return d; }, [fallback](const auto&) -> double { return fallback; }},
                    v_);
}

std::optional<std::string> Value::asString() const {
  if (auto* s = std::get_if<std::string>(&v_)) return *s;
  return std::nullopt;
}

JavaObjectRef Value::asObject() const {
  if (auto* o = std::get_if<JavaObjectRef>(&v_)) return *o;
  return nullptr;
}

// The pointer leads into this Value, so it holds only while the Value lives and keeps its content.
// An empty Runnable gives nullptr, so a non-null result can be called.
const Runnable* Value::asRunnable() const {
  auto* r = std::get_if<Runnable>(&v_);
  return r && *r ? r : nullptr;
}

std::string_view Value::kind() const {
  return std::visit(Overload{[](std::monostate) -> std::string_view { return "null"; },
                             [](bool) -> std::string_view { return "boolean"; },
                             [](std::int8_t) -> std::string_view { return "byte"; },
                             [](std::int32_t) -> std::string_view { return "int"; },
                             [](std::int64_t) -> std::string_view { return "long"; },
                             [](float) -> std::string_view { return "float"; },
                             [](double) -> std::string_view { return "double"; },
                             [](const std::string&) -> std::string_view { return "String"; },
                             [](const JavaObjectRef& o) -> std::string_view { return o ? "Object" : "null"; },
                             [](const Runnable& r) -> std::string_view { return r ? "Runnable" : "null"; }},
                    v_);
}

nlohmann::json Value::toJson() const {
  return std::visit(Overload{[](std::monostate) -> nlohmann::json { return nullptr; },
                             [](bool b) -> nlohmann::json { return b; },
                             [](std::int8_t i) -> nlohmann::json { return static_cast<int>(i); },
                             [](std::int32_t i) -> nlohmann::json { return i; },
                             [](std::int64_t i) -> nlohmann::json { return i; },
                             [](float f) -> nlohmann::json { return f; },
                             [](double d) -> nlohmann::json { return d; },
                             [](const std::string& s) -> nlohmann::json { return s; },
                             [](const JavaObjectRef& o) -> nlohmann::json {
                               return o ? nlohmann::json("<" + o->className() + ">") : nlohmann::json(nullptr);
                             },
                             [](const Runnable& r) -> nlohmann::json { return r ? nlohmann::json("<Runnable>") : nlohmann::json(nullptr); }},
                    v_);
}

// ---------------------------------------------------------------- handles

namespace {
std::unique_ptr<Bridge>& installed() {
  static std::unique_ptr<Bridge> b;
  return b;
}
}  // namespace

Bridge& Bridge::current() {
  auto& b = installed();
  if (!b) b = StandIns::makeBridge();
  return *b;
}

void Bridge::install(std::unique_ptr<Bridge> bridge) { installed() = std::move(bridge); }

// The class is checked once, here. The handle keeps just the name and each call goes to the bridge
// current at that moment, so a class that goes away later makes the calls fail while the handle
// stays non-null.
std::shared_ptr<JavaClass> JavaClass::find(std::string_view name) {
  if (!Bridge::current().hasClass(name)) return nullptr;
  return std::make_shared<JavaClass>(std::string(name));
}

Value JavaClass::callStatic(std::string_view method, const Args& args) const { return Bridge::current().callStatic(*this, method, args); }
Value JavaClass::getStatic(std::string_view field) const { return Bridge::current().getStatic(*this, field); }
JavaObjectRef JavaClass::newObject(const Args& args) const { return Bridge::current().newObject(*this, args); }

Value JavaObject::call(std::string_view method, const Args& args) { return Bridge::current().call(*this, method, args); }

// nullptr covers three cases: no player class, a field that holds no object, and a JavaException,
// which is logged and goes no further.
JavaObjectRef currentActivity() {
  auto player = JavaClass::find(kPlayerClass);
  if (!player) return nullptr;
  try {
    return player->getStatic("currentActivity").asObject();
  } catch (const JavaException& e) {
    log::warning(std::string("AndroidBridge: no current activity: ") + e.what());
    return nullptr;
  }
}

// A null activity or empty work is dropped silently, so the result of currentActivity() can be
// passed on unchecked. A JavaException from the call itself still reaches the caller.
void runOnUiThread(const JavaObjectRef& activity, Runnable work) {
  if (!activity || !work) return;
  activity->call("runOnUiThread", {Value(std::move(work))});
}

bool hasJavaSide() {
  const RuntimePlatform p = Platform::platform();
  return p == RuntimePlatform::Android || p == RuntimePlatform::LinuxPlayer;
}

// ---------------------------------------------------------------- messages

namespace {

struct Message {
  std::string object, method, text;
  // Copy of MessageState::frame at the time of sending; the message waits until the frame count is
  // greater.
  std::uint64_t frame;
};

struct MessageState {
  std::mutex mutex;
  std::vector<Message> queue;
  std::set<std::pair<std::string, std::string>, std::less<>> receivers;  // main thread
  // Frame of the last deliver(), kept here so that sending threads need not ask Time.
  std::atomic<std::uint64_t> frame{0};
};

MessageState& M() {
  static MessageState m;
  return m;
}

}  // namespace

// The pairs form a set: registering one twice keeps one entry, and a single unregister removes it.
void Messages::registerReceiver(std::string object_name, std::string method) {
  M().receivers.emplace(std::move(object_name), std::move(method));
}

void Messages::unregisterReceiver(std::string_view object_name, std::string_view method) {
  auto& r = M().receivers;
  for (auto it = r.begin(); it != r.end(); ++it) {
    if (it->first == object_name && it->second == method) {
      r.erase(it);
      return;
    }
  }
}

bool Messages::isRegistered(std::string_view object_name, std::string_view method) {
  for (auto& [o, m] : M().receivers)
    if (o == object_name && m == method) return true;
  return false;
}

void Messages::send(std::string object_name, std::string method, std::string text) {
  auto& m = M();
  std::lock_guard lock(m.mutex);
  m.queue.push_back({std::move(object_name), std::move(method), std::move(text), m.frame.load()});
}

std::size_t Messages::pending() {
  std::lock_guard lock(M().mutex);
  return M().queue.size();
}

// Example: deliver() in frame 10 sets the stamp to 10. A message sent during that frame's updates
// carries 10 and stays queued; in frame 11 the test 10 < 11 holds and it goes out.
void Messages::deliver() {
  auto& m = M();
  const std::uint64_t now = Time::frameCount();
  std::vector<Message> due;
  {
    // The lock covers just the split of the queue. Handlers run after its release, since one that
    // calls send() would otherwise lock the same non-recursive mutex again.
    std::lock_guard lock(m.mutex);
    m.frame = now;
    // The stable form keeps both the due and the waiting messages in sending order.
    auto split = std::stable_partition(m.queue.begin(), m.queue.end(), [now](const Message& msg) { return msg.frame < now; });
    due.assign(std::make_move_iterator(m.queue.begin()), std::make_move_iterator(split));
    m.queue.erase(m.queue.begin(), split);
  }
  for (auto& msg : due) {
    const std::string label = msg.object + "." + msg.method;
    if (!isRegistered(msg.object, msg.method)) {
      log::warning("AndroidBridge: message " + label + " has no registered receiver; dropped");
      continue;
    }
    GameObject* go = GameObject::findByName(msg.object);
    if (!go) {
      log::warning("AndroidBridge: message " + label + ": no active object \"" + msg.object + "\"; dropped");
      continue;
    }
    bool taken = false;
    // Components may be added or removed by the call: collect first.
    std::vector<Handle<Component>> targets;
    for (auto& c : go->components())
      if (c->alive()) targets.emplace_back(c.get());
    for (auto& h : targets) {
      // The handler of an earlier target may have destroyed this component.
      Component* c = h.get();
      if (!c) continue;
      try {
        // The call stands left of || so that it runs for each component, even after another has
        // taken the message.
        taken = ComponentRegistry::call(*c, msg.method, msg.text) || taken;
      } catch (const std::exception& e) {
        // A method that threw did exist, so the warning about a missing method stays off. The
        // remaining components and messages still get their turn.
        taken = true;
        log::error("AndroidBridge: message " + label + " threw: " + e.what());
      }
    }
    if (!taken) log::warning("AndroidBridge: message " + label + ": no component of \"" + msg.object + "\" has the method; dropped");
  }
}

// Sets the stamp back too: if the frame count then starts over, a message sent before the first
// deliver() would otherwise carry the old frame, say 500, and wait for frame 501.
void Messages::reset() {
  auto& m = M();
  std::lock_guard lock(m.mutex);
  m.queue.clear();
  m.receivers.clear();
  m.frame = 0;
}

}  // namespace eng::android
