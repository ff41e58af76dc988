/*
 * Keeps the game's wishes about ads in static fields and turns each request into a call on
 * AdsInterop, or holds it back because of the switch, the pacing or an external-link panel.
 * StaticStartup subscribes the handlers, and once the hub is ready Init reads the stored switch
 * and passes it on with both banner placements. The wanted flags and house-ads choices outlive a
 * temporary hide, so they can be replayed afterwards. The two full-screen kinds are each paced
 * from their own last close, a time their close handlers update.
 */
#include "ads/ManagerGoogle.h"

#include <sstream>

#include "ads/AdsInterop.h"
#include "engagement/ExternalLinksManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "framework/ProjectSettings.h"
#include "framework/Services.h"
#include "framework/Startup.h"

namespace Zell::ADS {

namespace {

ZELL_STATIC_STARTUP(ManagerGoogle, &ManagerGoogle::StaticStartup);
// The fields are static and outlive one engine run: without Reset, a second run in the same
// process would begin with the first run's flags, times and subscribers.
FB_ENGINE_MODULE(eng::EngineModule{"ManagerGoogle", 61, nullptr, [] { ManagerGoogle::Reset(); }});

// Default stream formatting drops trailing zeros, so 10.0 becomes "10" and not the "10.000000" of
// std::to_string.
std::string number(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

}  // namespace

float ManagerGoogle::interstitial_time() { return ZellSettings::settings().ads_interstitial_delay; }
float ManagerGoogle::rewarded_time() { return ZellSettings::settings().ads_rewarded_vidoe_delay; }
float ManagerGoogle::now() { return static_cast<float>(eng::Time::time()); }

void ManagerGoogle::log(const std::string& message) {
  if (ZellSettings::settings().manager_google_debug) eng::log::info("ManagerGoogle: " + message);
}

void ManagerGoogle::StaticStartup() {
  AdsInterop::OnAdsReady.add(&ManagerGoogle::Init);
  AdsInterop::OnInterstitialClosed.add(&ManagerGoogle::InterstitialClosedHandler);
  AdsInterop::OnRewardedClosed.add(&ManagerGoogle::RewardedClosedHandler);
  AdsInterop::OnRewardedCompleted.add(&ManagerGoogle::RewardedCompleteHandler);
  Engagement::ExternalLinksManager::OnExternalLinksVisible.add(&ManagerGoogle::ExternalLinkPresent);
  // Catches a hub that was ready before the subscription above was made.
  if (AdsInterop::ads_ready) Init();
}

// The stored value is the inverse of the switch: a missing key reads as 0 and leaves ads on, 1
// turns them off. It is read before the refreshes, because they test ads_enabled.
void ManagerGoogle::Init() {
  log("Initializing");
  // Every platform of this build keeps the switch between runs (the desktop build stands where the
  // editor stands for a mobile game).
  ads_enabled = eng::Prefs::getInt(kPrefKey, 0) == 0;
  eng::trace::write("ads", {{"side", "facade"}, {"call", "Init"}, {"ads_enabled", ads_enabled}});
  AdsInterop::InitialiseAds(ads_enabled, children_tagged, for_families, non_personalized);
  RefreshSmallBanner(banner_pos, banner_size);
  RefreshNativeBanner(native_pos, native_size);
}

// ---------------------------------------------------------------- the switch

void ManagerGoogle::SetAdsEnabled(bool param, bool save, bool announce) {
  // Set before anything is sent, so OnAdsEnabled handlers that ask IsAdmobEnabled already get the
  // new value.
  ads_enabled = param;
  eng::trace::write("ads", {{"side", "facade"}, {"call", "SetAdsEnabled"}, {"enabled", param}, {"save", save},
                            {"announce", announce}});
  // Without a save the change lasts for this run only, since the next Init reads the old
  // preference again.
  if (save) {
    eng::Prefs::setInt(kPrefKey, param ? 0 : 1);
    NextFrameCall::SavePrefs();
  }
  // Unannounced, neither the hub nor the subscribers hear of the change, yet the field still
  // blocks later banner and interstitial requests made here.
  if (announce) {
    if (param) AdsInterop::EnableAds();
    else AdsInterop::DisableAds();
    OnAdsEnabled.invoke(param);
  }
}

// ---------------------------------------------------------------- banners

void ManagerGoogle::RefreshSmallBanner(AdPosition ad_pos, AdSize ad_size) {
  // Stored even while ads are off, so the getters report the last placement asked for and Init can
  // send it.
  banner_pos = ad_pos;
  banner_size = ad_size;
  if (ads_enabled) AdsInterop::RefreshBannerAd(ad_pos, ad_size);
}

void ManagerGoogle::RefreshNativeBanner(AdPosition ad_pos, AdSize ad_size) {
  native_pos = ad_pos;
  native_size = ad_size;
  if (ads_enabled) AdsInterop::RefreshNativeAd(ad_pos, ad_size);
}

// With ads off, the other banner is still given up and the house-ads choice kept, but the small
// banner does not become wanted.
void ManagerGoogle::ShowSmallBanner(bool show_home_ads, AdPosition ad_pos) {
  banner_use_home_ads = show_home_ads;
  if (native_visible) {
    log("Single Ad Mode: Hiding NativeBanner");
    HideNativeBanner(true);
  }
  if (!ads_enabled) return;
  banner_visible = true;
  if (external_link_present) return;  // the banner comes back when the link goes
  log(std::string("Show banner, external_link_present = ") + BoolText(external_link_present));
  // A new position goes out before the show; Undefined leaves the stored position and size as they
  // are.
  if (ad_pos != AdPosition::Undefined) RefreshSmallBanner(ad_pos, banner_size);
  AdsInterop::ShowBannerAd(show_home_ads);
}

void ManagerGoogle::ShowNativeBanner(bool show_home_ads) {
  native_use_home_ads = show_home_ads;
  // Clearing the other kind's flag keeps the two wanted flags from both being set, which
  // ExternalLinkPresent relies on when it picks the banner to bring back.
  if (banner_visible) {
    log("Single Ad Mode: Hiding SmallBanner");
    HideSmallBanner(true);
  }
  if (!ads_enabled) return;
  native_visible = true;
  if (!external_link_present) {
    log("Show native");
    AdsInterop::ShowNativeAd(show_home_ads);
  }
}

// Not guarded by ads_enabled, so a banner left on screen by an unannounced switch-off can still be
// taken down.
void ManagerGoogle::HideSmallBanner(bool save_state) {
  log("Hide banner");
  if (save_state) banner_visible = false;
  AdsInterop::HideBannerAd();
}

void ManagerGoogle::HideNativeBanner(bool save_state) {
  log("Hide native");
  if (save_state) native_visible = false;
  AdsInterop::HideNativeAd();
}

void ManagerGoogle::ExternalLinkPresent(bool present) {
  const bool was = external_link_present;
  // Stored before the branches below, because the show methods send nothing to the hub while this
  // flag is set.
  external_link_present = present;
  if (present == was) return;
  if (present) {
    // Passing false keeps the wanted flags, which decide what returns when the panel goes.
    HideNativeBanner(false);
    HideSmallBanner(false);
  } else if (native_visible) {
    ShowNativeBanner(native_use_home_ads);
  } else if (banner_visible) {
    ShowSmallBanner(banner_use_home_ads, AdPosition::Undefined);
  }
}

bool ManagerGoogle::GetBannerVisible() { return banner_visible && !external_link_present; }

eng::Vec2 ManagerGoogle::GetBannerSizeInPX() {
  // The switch is tested too, because turning it off leaves banner_visible set.
  if (GetBannerVisible() && ads_enabled) return banner_size.ConvertToPixels();
  return {0, 0};
}

// ---------------------------------------------------------------- interstitials

bool ManagerGoogle::IsInterDelayPassed() { return now() - last_interstitial_time >= interstitial_time(); }

bool ManagerGoogle::ShowInterstitial(bool show_home_ads, bool force_show) {
  // The last close starts at 0, so the delay also runs from game start. With a delay of 30 s and a
  // close at 100, a request at 129 is early and one at 130 passes.
  const bool passed = IsInterDelayPassed();
  eng::trace::write("ads", {{"side", "facade"}, {"call", "ShowInterstitial"}, {"home", show_home_ads},
                            {"force", force_show}, {"delay_passed", passed}, {"enabled", ads_enabled}});
  if (ads_enabled && (force_show || passed)) {
    log(std::string("Show interstitial show_home_ads=") + BoolText(show_home_ads));
    // A false answer falls through to the release below, just as a refused request does.
    if (AdsInterop::ShowInterstitialAd(show_home_ads)) return true;
  } else if (ads_enabled) {
    log("It not time to show interstitial, now=" + number(now()) + " last=" + number(last_interstitial_time));
  }
  // Whoever waits for the interstitial is released (during the next frame).
  AdsInterop::InterstitialClosed();
  return false;
}

bool ManagerGoogle::IsDisplayedInterstitial() { return AdsInterop::interstitial_shown; }

// Relies on interstitial_shown still being set while a real close is announced; the release after
// a refused request finds it clear and leaves the time alone.
void ManagerGoogle::InterstitialClosedHandler() {
  log("InterstitialClosed");
  // Only an interstitial that really was on screen restarts the delay.
  if (AdsInterop::interstitial_shown) last_interstitial_time = now();
}

// ---------------------------------------------------------------- rewarded videos

bool ManagerGoogle::IsRewardedDelayPassed() { return now() - last_rewarded_time >= rewarded_time(); }

// An early request ends here without a closed notification, unlike a refused interstitial, so a
// caller must not wait for one.
void ManagerGoogle::ShowRewardedVideoAd(bool show_home_ads, bool ignore_delay) {
  const bool passed = IsRewardedDelayPassed();
  eng::trace::write("ads", {{"side", "facade"}, {"call", "ShowRewardedVideoAd"}, {"home", show_home_ads},
                            {"ignore_delay", ignore_delay}, {"delay_passed", passed}});
  if (ignore_delay || passed) AdsInterop::ShowRewarded(show_home_ads);
}

bool ManagerGoogle::IsDisplayedRewardedVideo() { return AdsInterop::rewarded_shown; }

void ManagerGoogle::RewardedCompleteHandler() { log("RewardedVideoComplete"); }

void ManagerGoogle::RewardedClosedHandler() {
  log("RewardedVideoClosed");
  if (AdsInterop::rewarded_shown) last_rewarded_time = now();
}

// ---------------------------------------------------------------- events

eng::EventToken ManagerGoogle::AddOnInterstitialShown(std::function<void()> h) {
  return AdsInterop::OnInterstitialShown.add(std::move(h));
}
eng::EventToken ManagerGoogle::AddOnInterstitialClosed(std::function<void()> h) {
  return AdsInterop::OnInterstitialClosed.add(std::move(h));
}
eng::EventToken ManagerGoogle::AddOnRewardedShown(std::function<void()> h) {
  return AdsInterop::OnRewardedShown.add(std::move(h));
}
eng::EventToken ManagerGoogle::AddOnRewardedClosed(std::function<void()> h) {
  return AdsInterop::OnRewardedClosed.add(std::move(h));
}
eng::EventToken ManagerGoogle::AddOnRewardedComplete(std::function<void()> h) {
  return AdsInterop::OnRewardedCompleted.add(std::move(h));
}
void ManagerGoogle::RemoveOnInterstitialShown(eng::EventToken t) { AdsInterop::OnInterstitialShown.remove(t); }
void ManagerGoogle::RemoveOnInterstitialClosed(eng::EventToken t) { AdsInterop::OnInterstitialClosed.remove(t); }
void ManagerGoogle::RemoveOnRewardedShown(eng::EventToken t) { AdsInterop::OnRewardedShown.remove(t); }
void ManagerGoogle::RemoveOnRewardedClosed(eng::EventToken t) { AdsInterop::OnRewardedClosed.remove(t); }
void ManagerGoogle::RemoveOnRewardedComplete(eng::EventToken t) { AdsInterop::OnRewardedCompleted.remove(t); }

// Sends nothing to the hub and leaves the stored preference alone, so ads_enabled is true only
// until the next Init reads it.
void ManagerGoogle::Reset() {
  last_interstitial_time = last_rewarded_time = 0;
  banner_use_home_ads = native_use_home_ads = false;
  external_link_present = banner_visible = native_visible = false;
  ads_enabled = true;
  banner_pos = native_pos = AdPosition::Bottom_Centered;
  banner_size = AdSize::Standard_banner_320x50;
  native_size = AdSize::Native_banner_minimal_320x80;
  OnAdsEnabled.clear();
}

}  // namespace Zell::ADS
