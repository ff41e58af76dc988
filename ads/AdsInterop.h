#pragma once
// The hub between the ads facade and the ads manager. Commands are events that the ads manager
// subscribes to: a command with no handler does nothing. Notifications come from the providers,
// possibly on an ad network's own thread: the shown/closed/completed/ready notifications are only
// queued on the main-thread dispatcher and announced during the next frame, in the order they were
// reported. The four availability notifications are raised at once on the reporting thread.

#include <string>

#include "ads/AdTypes.h"
#include "ads/AtomicEvent.h"

namespace Zell::ADS {

class AdsInterop {
 public:
  // ---- state (main thread) ----
  static inline bool ads_ready = false;           // the ads manager has announced itself
  static inline bool interstitial_shown = false;  // an interstitial is on screen
  static inline bool rewarded_shown = false;      // a rewarded video is on screen

  // ---- commands (to the ads manager) ----
  static inline AtomicEvent<bool, bool, bool, bool> OnInitialiseAds;  // enabled, children, families, non-personalized
  static inline AtomicEvent<bool> OnShowBannerAd;                     // show_home_ads
  static inline AtomicEvent<> OnHideBannerAd;
  static inline AtomicEvent<AdPosition, AdSize> OnRefreshBannerAd;
  static inline AtomicEvent<bool> OnShowNativeAd;
  static inline AtomicEvent<> OnHideNativeAd;
  static inline AtomicEvent<AdPosition, AdSize> OnRefreshNativeAd;
  static inline AtomicEvent<bool> OnShowInterstitialAd;
  static inline AtomicEvent<bool> OnShowRewarded;
  static inline AtomicEvent<> OnDisableAds;
  static inline AtomicEvent<> OnEnableAds;

  // ---- notifications (from the providers) ----
  static inline AtomicEvent<> OnAdsReady;
  static inline AtomicEvent<> OnInterstitialShown;
  static inline AtomicEvent<> OnInterstitialClosed;
  static inline AtomicEvent<> OnRewardedShown;
  static inline AtomicEvent<> OnRewardedCompleted;
  static inline AtomicEvent<> OnRewardedClosed;
  static inline AtomicEvent<std::string, bool> OnBannerEvent;  // network name, available
  static inline AtomicEvent<std::string, bool> OnNativeEvent;
  static inline AtomicEvent<std::string, bool> OnInterstitialEvent;
  static inline AtomicEvent<std::string, bool> OnRewardedEvent;

  static void InitialiseAds(bool ads_enabled, bool children_tagged, bool for_families, bool non_personalized);
  static void ShowBannerAd(bool show_home_ads);
  static void HideBannerAd();
  static void RefreshBannerAd(AdPosition ad_pos, AdSize ad_size);
  static void ShowNativeAd(bool show_home_ads);
  static void HideNativeAd();
  static void RefreshNativeAd(AdPosition ad_pos, AdSize ad_size);
  // True when the request was handed to a handler; says nothing about whether an ad will show.
  static bool ShowInterstitialAd(bool show_home_ads);
  static bool ShowRewarded(bool show_home_ads);
  static void DisableAds();
  static void EnableAds();

  // Any thread.
  static void AdsReady();
  static void InterstitialShown();
  static void InterstitialClosed();
  static void RewardedShown();
  static void RewardedCompleted();
  static void RewardedClosed();
  static void BannerEvent(const std::string& net, bool available);
  static void NativeEvent(const std::string& net, bool available);
  static void InterstitialEvent(const std::string& net, bool available);
  static void RewardedEvent(const std::string& net, bool available);

  // Engine shut-down: every handler dropped, flags back to false.
  static void Reset();
};

}  // namespace Zell::ADS
