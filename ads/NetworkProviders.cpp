/*
 * Turns ads on for the banner plug-in provider and asks the plug-in's Java class for a banner.
 * EnableAds sets the flag that RequestBanner tests, and RequestBanner then marks a load as under
 * way and calls the plug-in with arguments that depend on the platform. A missing class or a
 * standard exception ends in the provider's log event instead of reaching the caller.
 */
#include "ads/NetworkProviders.h"

#include "engine/android/AndroidBridge.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"

namespace Zell::ADS {

void AdmobPluginProvider::EnableAds() {
  // Set before the request, because RequestBanner returns at once while ads are off.
  ads_enabled = true;
  RequestBanner(false);
}

void AdmobPluginProvider::RequestBanner(bool force) {
  // force passes over the loading and ready checks but not ads_enabled, so a disabled provider
  // makes no request even when forced.
  if (!ads_enabled || (!force && (banner_loading || banner_ready))) return;
  Log(std::string("Requesting banner is_initialised = ") + BoolText(is_initialised));
  banner_loading = true;
  last_banner_request = eng::Time::realtimeSinceStartup();
  try {
    const eng::RuntimePlatform platform = eng::Platform::platform();
    if (platform != eng::RuntimePlatform::Android && platform != eng::RuntimePlatform::IPhonePlayer) return;
    auto plugin = eng::android::JavaClass::find(kPluginClass);
    if (!plugin) {
      Log(std::string("LoadBanner exception: no class ") + kPluginClass, true);
      return;
    }
    // Extras: "is_designed_for_families" → "true"/"false"; "pma" → "1" when non-personalized.
    const std::string families = is_designed_for_families ? "true" : "false";
    const std::string pma = non_personalized ? "1" : "0";
    const std::string child_directed = tagged_for_children ? "yes" : "unset";
    if (platform == eng::RuntimePlatform::Android) {
      // The 320×50 universal banner, bottom centre, offset (0, 0), loaded hidden.
      plugin->callStatic("loadBanner", {"BANNER", banner_position, 0, 0, true, families, pma, child_directed});
    } else {
      // An explicit top-left position from the banner's pixel size.
      const float bw = static_cast<float>(plugin->callStatic("getBannerWidth").asDouble());
      const float bh = static_cast<float>(plugin->callStatic("getBannerHeight").asDouble());
      const float y = eng::Screen::height() * 0.5f - bh * 0.5f;
      const float x = eng::Screen::width() * 0.25f - bw * 0.25f;
      plugin->callStatic("loadBannerAt", {"BANNER", x, y, true, families, pma, child_directed});
    }
  } catch (const std::exception& e) {
    Log(std::string("LoadBanner exception: ") + e.what(), true);
  }
}

}  // namespace Zell::ADS
