/*
 * Has the Java plug-in hide the navigation bar at start-up and apply the mode again when focus
 * returns. HideNavigationBar keeps the activity and the plug-in object, OnPause records the pause
 * state, and OnFocus needs all three before it posts a call to the user-interface thread.
 */
#include "ads/immersive/ImmersiveModeEnabler.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "framework/Services.h"
#include "framework/Startup.h"

namespace Zell::ADS {

namespace {

ZELL_STATIC_STARTUP(ImmersiveModeEnabler, &ImmersiveModeEnabler::StaticStartup);
FB_ENGINE_MODULE(eng::EngineModule{"ImmersiveModeEnabler", 70, nullptr, [] { ImmersiveModeEnabler::Reset(); }});

// Plug-in failures are logged and dropped: the game runs on with the navigation bar as it is.
template <class F>
void guarded(const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    eng::log::error(std::string("ImmersiveModeEnabler: ") + what + " failed: " + e.what());
  }
}

}  // namespace

void ImmersiveModeEnabler::Reset() {
  // A zero token means that there is no subscription to remove, so Reset may run before
  // StaticStartup or twice.
  if (pause_token_) ApplicationEventAgent::RemoveOnPause(pause_token_);
  if (focus_token_) ApplicationEventAgent::RemoveOnFocus(focus_token_);
  pause_token_ = focus_token_ = 0;
  activity_.reset();
  java_obj_.reset();
  paused_ = false;
}

void ImmersiveModeEnabler::StaticStartup() {
  // No editor in this build: the mode is asked for at every start where a Java side exists.
  if (eng::android::hasJavaSide()) HideNavigationBar();
  pause_token_ = ApplicationEventAgent::AddOnPause(&ImmersiveModeEnabler::OnPause);
  focus_token_ = ApplicationEventAgent::AddOnFocus(&ImmersiveModeEnabler::OnFocus);
}

void ImmersiveModeEnabler::HideNavigationBar() {
  using namespace eng::android;
  activity_ = currentActivity();
  if (!activity_) return;
  guarded("EnableImmersiveMode", [] {
    std::shared_ptr<JavaClass> cls = JavaClass::find(plugin_class_name);
    if (!cls) return;
    java_obj_ = cls->callStatic("instance").asObject();
    if (!java_obj_) return;
    // The posted lambda takes its own references, so it still has both objects if Reset clears the
    // static ones before it runs.
    JavaObjectRef obj = java_obj_, act = activity_;
    runOnUiThread(activity_, [obj, act] {
      // Guarded again inside, because the outer guard cannot catch what is thrown when the lambda
      // runs later on the other thread.
      guarded("EnableImmersiveMode", [&] { obj->call("EnableImmersiveMode", {act}); });
    });
  });
}

void ImmersiveModeEnabler::OnPause(bool paused_state) { paused_ = paused_state; }

void ImmersiveModeEnabler::OnFocus(bool has_focus) {
  if (!has_focus || !java_obj_ || paused_ || !activity_) return;
  eng::android::JavaObjectRef obj = java_obj_, act = activity_;
  guarded("ImmersiveModeFromCache", [&] {
    eng::android::runOnUiThread(act, [obj, act] {
      guarded("ImmersiveModeFromCache", [&] { obj->call("ImmersiveModeFromCache", {act}); });
    });
  });
}

}  // namespace Zell::ADS
