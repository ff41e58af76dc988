#pragma once
// Full screen with the system navigation bar hidden: switched on once at start-up and again
// whenever the application regains the focus while it is not paused. The immersive-mode plug-in
// of the host application does the work; this class only calls it, on the user-interface thread.

#include "engine/android/AndroidBridge.h"
#include "engine/core/Event.h"

namespace Zell::ADS {

class ImmersiveModeEnabler {
 public:
  static constexpr const char* plugin_class_name = "com.vel93.androidimmersivemode.Main";

  // The start-up routine: switches the mode on and subscribes to pause and focus.
  static void StaticStartup();
  // Obtains the activity and the plug-in object and switches the mode on.
  static void HideNavigationBar();
  static void OnPause(bool paused_state);
  static void OnFocus(bool has_focus);

  static const eng::android::JavaObjectRef& activity() { return activity_; }
  static const eng::android::JavaObjectRef& javaObj() { return java_obj_; }
  static bool paused() { return paused_; }

  // Engine shut-down: a new process.
  static void Reset();

 private:
  static inline eng::android::JavaObjectRef activity_;
  static inline eng::android::JavaObjectRef java_obj_;
  static inline bool paused_ = false;
  static inline eng::EventToken pause_token_ = 0, focus_token_ = 0;
};

}  // namespace Zell::ADS
