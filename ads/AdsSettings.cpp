/*
 * Turns provider parameter keys into ad unit ids. Init copies the non-empty provider settings and
 * the provider order into static members, and GetSettings answers from that copy, replacing a
 * placeholder value with a unit that fits the kind of key. Init has to run first: on an empty copy
 * every requested key is logged and left out of the result.
 */
#include "ads/AdsSettings.h"

#include <algorithm>
#include <array>

#include "ads/AdsManager.h"
#include "engine/core/Engine.h"
#include "framework/ProjectSettings.h"

namespace Zell::ADS {

namespace {
FB_ENGINE_MODULE(eng::EngineModule{"AdsSettings", 62, nullptr, [] { AdsSettings::Reset(); }});

void log(const std::string& text, bool error = false) { AdsManager::LogMessage("AdsSettings: " + text, error); }

constexpr std::array<const char*, 5> kBannerKeys = {"GOOGLEADS_BANNER_ID", "ADMOBPLUGIN_BANNER_ID", "MIDGAD_BANNER_ID",
                                                    "HIGHGAD_BANNER_ID", "HOMEADS_BANNER_ID"};
constexpr std::array<const char*, 5> kInterstitialKeys = {"GOOGLEADS_INTERSTITIAL_ID", "ADMOBPLUGIN_INTERSTITIAL_ID",
                                                          "MIDGAD_INTERSTITIAL_ID", "HIGHGAD_INTERSTITIAL_ID",
                                                          "HOMEADS_INTERSTITIAL_ID"};
}  // namespace

bool AdsSettings::IsBannerKey(const std::string& key) {
  // Compares the whole text of the key, case included, so a key that merely contains a listed name
  // does not match.
  return std::any_of(kBannerKeys.begin(), kBannerKeys.end(), [&](const char* k) { return key == k; });
}
bool AdsSettings::IsInterstitialKey(const std::string& key) {
  return std::any_of(kInterstitialKeys.begin(), kInterstitialKeys.end(), [&](const char* k) { return key == k; });
}

void AdsSettings::Init() {
  log("AdsSettings initializing");
  // Without this, a second Init would keep keys that the settings no longer hold.
  InitialParams.clear();
  const auto& settings = ZellSettings::settings();
  for (const auto& p : settings.ads_provider_settings()) {
    if (p.value.empty()) continue;
    InitialParams[p.param] = p.value;
  }
  providers_order = settings.providers_order();
}

AdParams AdsSettings::GetSettings(const std::vector<std::string>& params) {
  AdParams out;
  for (const auto& key : params) {
    std::string value;
    if (auto it = InitialParams.find(key); it != InitialParams.end()) value = it->second;
    else log("no settings found for param " + key);
    // DEMO on HOMEADS_BANNER_ID gives ADMOB_BANNER_DEMO, while DEMO on a key in neither list
    // becomes empty and is dropped below without a log line.
    if (value == DEMO_ADS_PARAM) value = IsBannerKey(key) ? ADMOB_BANNER_DEMO : IsInterstitialKey(key) ? ADMOB_INTERSTITIAL_DEMO : "";
    else if (value == HOME_ADS_PARAM) value = IsBannerKey(key) ? HOME_BANNER : IsInterstitialKey(key) ? HOME_INTERSTITIAL : "";
    if (!value.empty()) out[key] = value;
  }
  return out;
}

void AdsSettings::Reset() {
  InitialParams.clear();
  providers_order.clear();
}

}  // namespace Zell::ADS
