#include "engagement/notifications/NativeNotifications.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "framework/Services.h"
#include "framework/Startup.h"

namespace Zell::Engagement {

namespace {

ZELL_STATIC_STARTUP(NativeNotifications, &NativeNotifications::StaticStartup);
FB_ENGINE_MODULE(eng::EngineModule{"NativeNotifications", 68, nullptr, [] { NativeNotifications::Reset(); }});

std::function<std::chrono::system_clock::time_point()>& clockFn() {
  static std::function<std::chrono::system_clock::time_point()> c;
  return c;
}

}  // namespace

std::int64_t NativeNotifications::NowUtcMillis() {
  using namespace std::chrono;
  const system_clock::time_point now = clockFn() ? clockFn()() : system_clock::now();
  // duration_cast truncates toward zero.
  return duration_cast<milliseconds>(now.time_since_epoch()).count();
}

void NativeNotifications::SetClock(std::function<std::chrono::system_clock::time_point()> clock) {
  clockFn() = std::move(clock);
}

void NativeNotifications::Reset() {
  valid_class = true;
  clockFn() = nullptr;
}

NativeNotifications::Builder& NativeNotifications::Builder::DelayMillis(std::int64_t delay) {
  targetTime = NowUtcMillis() + delay;
  return *this;
}

void NativeNotifications::Builder::Build() const {
  if (targetTime == 0) {
    eng::log::error("NativeNotifications: Unable to build a notification without target time.");
    return;
  }
  CallNative("initNotificationToTime",
             {title, message, std::int64_t{targetTime}, std::int64_t{repeatRate}, intentInfo,
              static_cast<std::int8_t>(sound ? 1 : 0), static_cast<std::int8_t>(visibleIcon ? 1 : 0), url,
              std::int32_t{style}, backgroundName});
}

void NativeNotifications::StaticStartup() {
  NextFrameCall::Add([] { CallNative("restorePausedNotifications", {}); });
}

std::optional<std::string> NativeNotifications::GetLaunchIntent() { return CallNativeText("getLastIntentContent"); }

std::optional<eng::android::Value> NativeNotifications::Call(std::string_view name_method, const eng::android::Args& args) {
  using namespace eng::android;
  // The handle is released when it goes out of scope, whatever happens.
  std::shared_ptr<JavaClass> cls;
  try {
    cls = JavaClass::find(native_android_class_name);
    // A class that does not exist is a class not found: reported once, like a failing call.
    if (!cls) throw eng::android::JavaException("no such class");
    return cls->callStatic(name_method, args);
  } catch (const std::exception&) {
    eng::log::error("NativeNotifications: com.zellplugins.notification.Notification class not found!");
    valid_class = false;
    return std::nullopt;
  }
}

void NativeNotifications::CallNative(std::string_view name_method, const eng::android::Args& args) {
  if (!valid_class || !eng::android::hasJavaSide()) return;
  Call(name_method, args);
}

std::optional<std::string> NativeNotifications::CallNativeText(std::string_view name_method, const eng::android::Args& args) {
  if (!valid_class) return std::nullopt;
  if (!eng::android::hasJavaSide()) {
    valid_class = false;
    return std::nullopt;
  }
  std::optional<eng::android::Value> v = Call(name_method, args);
  if (!v) return std::nullopt;
  return v->asString();
}

}  // namespace Zell::Engagement
