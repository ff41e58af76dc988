#pragma once
// The bridge to the Android Java side: classes by name, the current activity, static and instance
// calls with boxed arguments and results, static fields, work on the user-interface thread, and
// messages from Java to a scene object (by object name and method name).
//
//   auto cls = eng::android::JavaClass::find("com.zellplugins.notification.Notification");
//   if (!cls) ...                                   // no such class
//   try {
//     cls->callStatic("initNotificationToTime", {title, message, std::int64_t{t}, ...});
//     std::string text = cls->callStatic("getAllSavedNotificationsString").asString();
//   } catch (const eng::android::JavaException& e) { ... }
//
// On the desktop the classes are stand-ins written in C++ (StandIns.h); every call is recorded in
// the trace as {"ev": "host", "class", "method", "args"}.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng::android {

// The player class of the host application, with the static field "currentActivity".
inline constexpr const char* kPlayerClass = "org.fourbirthdays.engine.GamePlayer";
// The class of the host application's activity.
inline constexpr const char* kActivityClass = "org.fourbirthdays.host.HostActivity";

class JavaObject;
using JavaObjectRef = std::shared_ptr<JavaObject>;
using Runnable = std::function<void()>;

// A Java exception (or a missing method) surfacing in C++.
class JavaException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A boxed argument or result: null, boolean, byte, int, long, float, double, string, object, runnable.
class Value {
 public:
  using Storage = std::variant<std::monostate, bool, std::int8_t, std::int32_t, std::int64_t, float, double, std::string,
                               JavaObjectRef, Runnable>;
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
  Value(I i) {
    if constexpr (sizeof(I) == 1) v_ = static_cast<std::int8_t>(i);
    else if constexpr (sizeof(I) <= 4) v_ = static_cast<std::int32_t>(i);
    else v_ = static_cast<std::int64_t>(i);
  }
  Value(float f) : v_(f) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s ? s : "")) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(JavaObjectRef o) : v_(std::move(o)) {}
  Value(Runnable r) : v_(std::move(r)) {}

  const Storage& storage() const { return v_; }
  bool isNull() const;
  // Loose reads: numbers convert between the numeric kinds; the fallback otherwise.
  bool asBool(bool fallback = false) const;
  std::int64_t asLong(std::int64_t fallback = 0) const;
  std::int32_t asInt(std::int32_t fallback = 0) const { return static_cast<std::int32_t>(asLong(fallback)); }
  double asDouble(double fallback = 0) const;
  std::optional<std::string> asString() const;  // nullopt unless a string
  JavaObjectRef asObject() const;               // nullptr unless an object
  const Runnable* asRunnable() const;
  // Kind name for messages: "null", "boolean", "byte", "int", "long", "float", "double", "String",
  // "Object", "Runnable".
  std::string_view kind() const;
  nlohmann::json toJson() const;  // for the trace: objects as "<ClassName>", runnables as "<Runnable>"

 private:
  Storage v_;
};
using Args = std::vector<Value>;

class Bridge;

// A handle to a Java class. Obtained by name; nullptr when the class does not exist.
class JavaClass {
 public:
  static std::shared_ptr<JavaClass> find(std::string_view name);
  const std::string& name() const { return name_; }

  // All of these throw JavaException when Java throws or the member does not exist.
  Value callStatic(std::string_view method, const Args& args = {}) const;
  Value getStatic(std::string_view field) const;
  JavaObjectRef newObject(const Args& args = {}) const;

  explicit JavaClass(std::string name) : name_(std::move(name)) {}

 private:
  std::string name_;
};

// A handle to a Java object.
class JavaObject {
 public:
  JavaObject(std::string class_name, std::shared_ptr<void> state = nullptr)
      : class_name_(std::move(class_name)), state_(std::move(state)) {}
  const std::string& className() const { return class_name_; }
  // Throws JavaException when Java throws or the method does not exist.
  Value call(std::string_view method, const Args& args = {});
  // Backend data (the desktop keeps a stand-in's per-object state here).
  template <class T>
  T* state() const { return static_cast<T*>(state_.get()); }

 private:
  std::string class_name_;
  std::shared_ptr<void> state_;
};

// The host's current activity (nullptr when there is none or no Java side).
JavaObjectRef currentActivity();
// Runs `work` on the user-interface thread through the activity's "runOnUiThread".
void runOnUiThread(const JavaObjectRef& activity, Runnable work);
// Whether the running platform has a Java side to call: Android, and the desktop player, whose Java
// side is the stand-in registry. Other platforms (and tests that pretend to be one) have none.
bool hasJavaSide();

// What a platform provides. The desktop installs the stand-in registry; an Android build installs
// the real thing.
class Bridge {
 public:
  virtual ~Bridge() = default;
  virtual bool hasClass(std::string_view name) = 0;
  virtual Value callStatic(const JavaClass& cls, std::string_view method, const Args& args) = 0;
  virtual Value getStatic(const JavaClass& cls, std::string_view field) = 0;
  virtual JavaObjectRef newObject(const JavaClass& cls, const Args& args) = 0;
  virtual Value call(JavaObject& object, std::string_view method, const Args& args) = 0;

  static Bridge& current();
  static void install(std::unique_ptr<Bridge> bridge);
};

// Messages from Java to a scene object. Java may send from any thread; each message is delivered
// on the main thread at the start of the next frame, and only to a registered (object, method)
// pair: the method is called by name, with the text as its argument, on the components of the
// active object with that name. Anything else is logged and dropped.
class Messages {
 public:
  static void registerReceiver(std::string object_name, std::string method);
  static void unregisterReceiver(std::string_view object_name, std::string_view method);
  static bool isRegistered(std::string_view object_name, std::string_view method);
  static void send(std::string object_name, std::string method, std::string text);  // any thread
  static void deliver();  // the engine's frame-start system
  static std::size_t pending();
  static void reset();
};

}  // namespace eng::android
