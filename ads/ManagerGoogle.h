#pragma once
// The ads facade: the one place game and framework code talk to the ad stack.
//
//   ManagerGoogle::HideSmallBanner(true);          // a scene that wants no banner (the balloons)
//   ManagerGoogle::ShowSmallBanner(false, AdPosition::Bottom_Centered);
//   if (ManagerGoogle::ShowInterstitial()) ...     // paced: refused before ads_interstitial_delay
//   ManagerGoogle::AddOnRewardedComplete([] { ... });
//   ManagerGoogle::ShowRewardedVideoAd(false, true);
//   eng::Vec2 px = ManagerGoogle::GetBannerSizeInPX();  // (0, 0) while no banner is on screen
//
// It owns the persisted ads switch ("AdmobDisabled"), the pacing of interstitials and rewarded
// videos (game time since start), which banner the game wants (the small one or the native one,
// never both), and hides both while an external-link panel is on screen. It never talks to a network:
// every command goes through AdsInterop to the ads manager.

#include <functional>
#include <optional>

#include "ads/AdTypes.h"
#include "ads/AtomicEvent.h"

namespace Zell::ADS {

class ManagerGoogle {
 public:
  static constexpr bool children_tagged = true;
  static constexpr bool for_families = false;
  static constexpr bool non_personalized = false;
  static constexpr bool single_ad_mode = true;
  static constexpr const char* kPrefKey = "AdmobDisabled";

  // ---- state ----
  static inline float last_interstitial_time = 0;  // game time when the last interstitial closed
  static inline float last_rewarded_time = 0;
  static inline bool banner_use_home_ads = false;
  static inline bool native_use_home_ads = false;
  static inline bool external_link_present = false;
  static inline bool banner_visible = false;  // the small banner is wanted (not: is on screen)
  static inline bool native_visible = false;
  static inline bool ads_enabled = true;
  static inline AdPosition banner_pos = AdPosition::Bottom_Centered;
  static inline AdPosition native_pos = AdPosition::Bottom_Centered;
  static inline AdSize banner_size = AdSize::Standard_banner_320x50;
  static inline AdSize native_size = AdSize::Native_banner_minimal_320x80;
  static inline AtomicEvent<bool> OnAdsEnabled;

  // Settings (ads_interstitial_delay, ads_rewarded_vidoe_delay).
  static float interstitial_time();
  static float rewarded_time();

  // The start-up routine.
  static void StaticStartup();
  // Runs when the hub reports the ad stack ready.
  static void Init();

  // ---- the switch ----
  static void SetAdsEnabled(bool param, bool save, bool announce);
  static void DisableAdmob() { SetAdsEnabled(false, true, true); }
  static void EnableAdmob() { SetAdsEnabled(true, true, true); }
  static bool IsAdmobEnabled() { return ads_enabled; }

  // ---- the small banner ----
  static void ShowSmallBanner(bool show_home_ads, AdPosition ad_pos);
  // Hides the small banner. `save_state` true: the game no longer wants it (it stays hidden after
  // an external-link panel goes); false: hidden on screen only.
  static void HideSmallBanner(bool save_state);
  static void RefreshSmallBanner(AdPosition ad_pos, AdSize ad_size);
  static bool GetBannerVisible();
  static eng::Vec2 GetBannerSizeInPX();
  static AdSize GetAdSize() { return banner_size; }
  static AdPosition GetAdPos() { return banner_pos; }

  // ---- the native banner ----
  static void ShowNativeBanner(bool show_home_ads);
  static void HideNativeBanner(bool save_state);
  static void RefreshNativeBanner(AdPosition ad_pos, AdSize ad_size);
  static AdSize GetNativeSize() { return native_size; }
  static AdPosition GetNativePos() { return native_pos; }

  // ---- interstitials ----
  static bool IsInterDelayPassed();
  static bool ShowInterstitial() { return ShowInterstitial(false, false); }
  // True when the request went to the ads manager. Otherwise (switched off, too early, nobody
  // listening) an interstitial-closed notification is sent, so whoever waits is released.
  static bool ShowInterstitial(bool show_home_ads, bool force_show);
  static void ShowFullscreenBanner(bool show_home_ads, bool force_show) { ShowInterstitial(show_home_ads, force_show); }
  static bool IsDisplayedInterstitial();
  static void ResetLastInterstitialTime() { last_interstitial_time = now(); }

  // ---- rewarded videos (not affected by the switch) ----
  static bool IsRewardedDelayPassed();
  static void ShowRewardedVideoAd(bool show_home_ads, bool ignore_delay);
  static bool IsDisplayedRewardedVideo();
  static void ResetLastRewardedTime() { last_rewarded_time = now(); }

  // ---- events, forwarded to the hub's ----
  static eng::EventToken AddOnInterstitialShown(std::function<void()> handler);
  static eng::EventToken AddOnInterstitialClosed(std::function<void()> handler);
  static eng::EventToken AddOnRewardedShown(std::function<void()> handler);
  static eng::EventToken AddOnRewardedClosed(std::function<void()> handler);
  static eng::EventToken AddOnRewardedComplete(std::function<void()> handler);
  static void RemoveOnInterstitialShown(eng::EventToken token);
  static void RemoveOnInterstitialClosed(eng::EventToken token);
  static void RemoveOnRewardedShown(eng::EventToken token);
  static void RemoveOnRewardedClosed(eng::EventToken token);
  static void RemoveOnRewardedComplete(eng::EventToken token);

  // An external-link panel is (not) on screen: both banners are hidden meanwhile and come back after.
  static void ExternalLinkPresent(bool present);

  // Engine shut-down: every field back to its start value.
  static void Reset();

 private:
  static float now();
  static void log(const std::string& message);
  static void InterstitialClosedHandler();
  static void RewardedClosedHandler();
  static void RewardedCompleteHandler();
};

}  // namespace Zell::ADS
