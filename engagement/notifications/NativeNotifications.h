#pragma once
// The front end of the device's local-notification plug-in (a Java class of the host application).
// A notification is scheduled for an absolute moment (milliseconds since 1970-01-01 00:00 UTC); at
// start-up the plug-in is asked, one frame after the start-up routine, to restore the notifications
// it keeps; texts are queried from it. Calls reach the plug-in only on a platform with a Java side
// (on the desktop that is the stand-in, which keeps its notifications in the data folder). Once the
// class turns out to be missing or a call fails, nothing reaches it for the rest of the process.
//
//   NativeNotifications::Builder("Title", "Message").DelaySeconds(3600).OpenIntent("Morning").Build();

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/android/AndroidBridge.h"

namespace Zell::Engagement {

class NativeNotifications {
 public:
  static constexpr const char* native_android_class_name = "com.zellplugins.notification.Notification";
  // True when the process starts; false for good once the class is missing or a call failed.
  static inline bool valid_class = true;

  class Builder {
   public:
    Builder(std::string title, std::string message) : title(std::move(title)), message(std::move(message)) {}

    Builder& DelaySeconds(std::int64_t delay) { return DelayMillis(delay * 1000); }
    // The target time becomes now (UTC, whole milliseconds since the epoch) + delay.
    Builder& DelayMillis(std::int64_t delay);
    Builder& OpenIntent(std::string info) {
      intentInfo = std::move(info);
      return *this;
    }
    Builder& StyleType(std::int32_t type) {
      style = type;
      return *this;
    }
    Builder& Background(std::string res_name) {
      backgroundName = std::move(res_name);
      return *this;
    }
    // Hands the notification to the plug-in; refused (logged) without a target time. The builder
    // stays usable.
    void Build() const;

    std::string title;
    std::string message;
    std::int64_t targetTime = 0;  // 0: not set
    std::int64_t repeatRate = 0;  // 0: once
    std::string intentInfo;
    bool sound = true;
    bool visibleIcon = true;
    std::string url;
    std::int32_t style = 0;
    std::string backgroundName;
  };

  // The start-up routine: queues the restore call for the next frame.
  static void StaticStartup();

  // The intent info of the notification that opened the application, or none.
  static std::optional<std::string> GetLaunchIntent();

  // A plug-in method without a result.
  static void CallNative(std::string_view name_method, const eng::android::Args& args = {});
  // A plug-in method with a text result; none when nothing reached the plug-in or it answered null.
  static std::optional<std::string> CallNativeText(std::string_view name_method, const eng::android::Args& args = {});

  // The current UTC time in whole milliseconds since 1970-01-01 00:00 UTC. Tests may fix the clock
  // (an empty function restores the system clock).
  static std::int64_t NowUtcMillis();
  static void SetClock(std::function<std::chrono::system_clock::time_point()> clock);

  // Engine shut-down: a new process.
  static void Reset();

 private:
  // The call itself, shared by both forms; none when the class is missing or the call failed.
  static std::optional<eng::android::Value> Call(std::string_view name_method, const eng::android::Args& args);
};

}  // namespace Zell::Engagement
