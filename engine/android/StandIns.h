#pragma once
// The desktop's Java side: a registry of C++ stand-ins for the Java classes the game calls. Each
// call is recorded in the trace ("host": class, method, args) and in a call log, then answered as
// the real class would. Tests can make a class missing or a method throw.
//
// Adding a stand-in (or methods to an existing one, such as the host activity):
//
//   FB_STAND_INS() {
//     using namespace eng::android;
//     StandIns::define(kActivityClass)
//         .method("ShowStartAD", [](JavaObject&, const Args&) { return Value(); })
//         .method("SetEmail", [](JavaObject&, const Args& a) { ...; return Value(); })
//         .recordOnly({"ShowButtonClickAD", "ShowSceneAD"});
//   }
//
// The definitions run again whenever the registry is rebuilt (every engine start), so stand-in
// state never leaks from one session into the next.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/android/AndroidBridge.h"
#include "engine/core/Macros.h"

namespace eng::android {

using StaticMethod = std::function<Value(const Args&)>;
using InstanceMethod = std::function<Value(JavaObject& self, const Args&)>;
using StaticField = std::function<Value()>;
// Makes an object's state from the constructor arguments (nullptr for none).
using Constructor = std::function<std::shared_ptr<void>(const Args&)>;

class StandIns {
 public:
  class Builder {
   public:
    Builder& staticMethod(std::string name, StaticMethod fn);
    Builder& method(std::string name, InstanceMethod fn);
    Builder& staticField(std::string name, StaticField fn);
    Builder& constructor(Constructor fn);
    // Instance methods that take any arguments, return null and do nothing but appear in the
    // trace and the call log (a host's fire-and-forget requests).
    Builder& recordOnly(std::initializer_list<std::string_view> names);

   private:
    friend class StandIns;
    explicit Builder(std::string class_name) : class_name_(std::move(class_name)) {}
    std::string class_name_;
  };

  // Creates the class if needed; later definitions add to it or replace members by name.
  static Builder define(std::string class_name);
  static bool defined(std::string_view class_name);

  // Registered once at static initialisation; run at every rebuild.
  static bool addDefinitions(std::function<void()> definitions);
  // Drops every stand-in, fault and log entry, then runs every registered definition again.
  static void rebuild();
  // Drops every stand-in, fault and log entry without defining anything again.
  static void clear();

  // Faults for tests.
  static void setMissing(std::string_view class_name, bool missing = true);
  // Every later call of that method throws a JavaException with the message.
  static void setThrowing(std::string_view class_name, std::string_view method, std::string message);
  static void clearFaults();

  struct Call {
    std::string class_name, method;
    nlohmann::json args;
  };
  static const std::vector<Call>& calls();
  static std::vector<Call> callsTo(std::string_view class_name, std::string_view method = {});
  static void clearCalls();

  // The bridge backed by the registry (installed at engine start on the desktop).
  static std::unique_ptr<Bridge> makeBridge();
};

// The built-in stand-ins' state, for tests and service windows.
namespace standins {
// The immersive-mode plug-in: whether the navigation bar is hidden and how often the mode was
// (re)applied.
struct ImmersiveState {
  bool enabled = false;
  int applied = 0;
};
const ImmersiveState& immersive();

// The notification plug-in's scheduled notifications (kept in the data folder between runs).
struct ScheduledNotification {
  std::string title, message;
  std::int64_t target_time = 0, repeat_rate = 0;
  std::string intent_info;
  bool sound = true, visible_icon = true;
  std::string url;
  std::int32_t style = 0;
  std::string background;
};
const std::vector<ScheduledNotification>& notifications();
// The intent text the application was "opened" with (getLastIntentContent).
void setLaunchIntent(std::string intent);

// The priority-app plug-in.
struct PriorityState {
  std::string data_json;  // as loaded
  std::vector<std::string> rating;
  std::string language;
  std::int32_t stored_version = 0;
  std::int32_t last_position = -1;
  std::int32_t notification_style = 0;
  std::string notification_background;
  bool notifications_built = false;
};
const PriorityState& priority();
}  // namespace standins

}  // namespace eng::android

#define FB_STAND_INS_IMPL(Id)                                                                          \
  static void FB_CONCAT(fb_stand_ins_, Id)();                                                          \
  [[maybe_unused]] static const bool FB_CONCAT(fb_stand_ins_registered_, Id) =                         \
      ::eng::android::StandIns::addDefinitions(&FB_CONCAT(fb_stand_ins_, Id));                         \
  static void FB_CONCAT(fb_stand_ins_, Id)()
#define FB_STAND_INS() FB_STAND_INS_IMPL(__COUNTER__)
