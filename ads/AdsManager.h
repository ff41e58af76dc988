#pragma once
// The registry of ad providers. At start-up it builds the providers in the configured order
// (`android_providers_order`), subscribes to the hub's commands and reports itself ready; when the
// facade then initialises the stack, every provider gets its ad unit ids. From then on it decides
// which provider shows the banner and the native banner (the house-ads provider first when asked,
// then the first in order that has one), tries providers in order for an interstitial or a
// rewarded video, and turns provider callbacks into hub notifications.
//
// Providers: on Android the network providers behind the Android bridge; on the desktop one
// stand-in per configured network (DesktopAdProvider), which answers as a network would.

#include <memory>
#include <string>
#include <vector>

#include "ads/IAdProvider.h"

namespace Zell::ADS {

class AdsManager {
 public:
  static constexpr AdNetwork HOME_NETWORK = AdNetwork::HomeAds;
  static constexpr float REQUEST_INTERVAL = 10.0f;

  static inline std::vector<std::unique_ptr<IAdProvider>> ad_providers;
  static inline int home_ads_index = -1;
  static inline bool banner_use_home_ads = false;
  static inline bool native_use_home_ads = false;
  static inline bool banner_visible = false;
  static inline bool native_visible = false;

  static void StaticStartup();

  // The handlers of the hub's commands.
  static void InitAds(bool ads_enabled, bool children_tagged, bool for_families, bool non_personalized);
  static void ShowBanner(bool use_home_ads);
  static void HideBanner();
  static void RefreshBannerAd(AdPosition ad_pos, AdSize ad_size);
  static void ShowNativeAd(bool use_home_ads);
  static void HideNativeAd();
  static void RefreshNativeAd(AdPosition ad_pos, AdSize ad_size);
  static void ShowInterstitial(bool use_home_ads);
  static void ShowRewarded(bool use_home_ads);
  static void DisableAds();
  static void EnableAds();

  // Builds the provider list for `providers` (duplicates and networks without a provider skipped).
  static void SetProviders(const std::vector<AdNetwork>& providers);
  // Errors always ("@ AdsError @ ..."), other messages only with ads_manager_debug ("@ Ads @ ...").
  static void LogMessage(const std::string& message, bool error);

  // The provider made for a network on this platform (nullptr: none).
  static std::unique_ptr<IAdProvider> CreateProvider(AdNetwork network);

  static void Reset();

 private:
  static void UpdateBannerAds();
  static void UpdateNativeAds();
  static void Subscribe(IAdProvider& provider);
};

}  // namespace Zell::ADS
