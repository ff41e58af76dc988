/*
 * Carries ad commands one way and ad notifications the other through static events. A command runs
 * its handlers at once on the caller's thread and leaves a trace line whether or not one is
 * subscribed. A lifecycle notification becomes a dispatcher action, which changes the shared flags
 * and raises the event on the main thread; availability events skip that queue. Reset empties it
 * all, so handlers have to be added again for the next run.
 */
#include "ads/AdsInterop.h"

#include "engine/core/Engine.h"
#include "engine/core/Trace.h"
#include "framework/Services.h"

namespace Zell::ADS {

namespace {

FB_ENGINE_MODULE(eng::EngineModule{"AdsInterop", 60, nullptr, [] { AdsInterop::Reset(); }});

// The trace line is written before the handlers run, so in the trace a command precedes whatever
// its handlers write. With no handler the line says handled = false and nothing else happens.
template <class... A>
void command(AtomicEvent<A...>& event, const char* name, A... args) {
  eng::trace::write("ads", {{"side", "hub"}, {"call", name}, {"handled", !event.empty()}});
  if (!event.empty()) event.invoke(args...);
}

// A notification's main-thread step, queued from whichever thread reported it.
void queue(const char* name, void (*step)()) {
  // Only the pointer `name` is captured and it is read when the action runs, so it must outlive
  // the call; the string literals passed below do. `step` is a plain function pointer, so a step
  // can capture nothing and works on static state alone.
  MainThreadDispatcher::Enqueue(Action{std::string("Zell.ADS.AdsInterop.") + name, nullptr, [name, step] {
                                         eng::trace::write("ads", {{"side", "hub"}, {"notification", name}});
                                         step();
                                       }});
}

}  // namespace

void AdsInterop::InitialiseAds(bool ads_enabled, bool children_tagged, bool for_families, bool non_personalized) {
  command(OnInitialiseAds, "InitialiseAds", ads_enabled, children_tagged, for_families, non_personalized);
}
void AdsInterop::ShowBannerAd(bool show_home_ads) { command(OnShowBannerAd, "ShowBannerAd", show_home_ads); }
void AdsInterop::HideBannerAd() { command(OnHideBannerAd, "HideBannerAd"); }
void AdsInterop::RefreshBannerAd(AdPosition ad_pos, AdSize ad_size) {
  command(OnRefreshBannerAd, "RefreshBannerAd", ad_pos, ad_size);
}
void AdsInterop::ShowNativeAd(bool show_home_ads) { command(OnShowNativeAd, "ShowNativeAd", show_home_ads); }
void AdsInterop::HideNativeAd() { command(OnHideNativeAd, "HideNativeAd"); }
void AdsInterop::RefreshNativeAd(AdPosition ad_pos, AdSize ad_size) {
  command(OnRefreshNativeAd, "RefreshNativeAd", ad_pos, ad_size);
}
bool AdsInterop::ShowInterstitialAd(bool show_home_ads) {
  // Read before the handlers run, so a handler that changes the subscriptions cannot change the
  // answer.
  const bool handled = !OnShowInterstitialAd.empty();
  command(OnShowInterstitialAd, "ShowInterstitialAd", show_home_ads);
  return handled;
}
bool AdsInterop::ShowRewarded(bool show_home_ads) {
  const bool handled = !OnShowRewarded.empty();
  command(OnShowRewarded, "ShowRewarded", show_home_ads);
  return handled;
}
void AdsInterop::DisableAds() { command(OnDisableAds, "DisableAds"); }
void AdsInterop::EnableAds() { command(OnEnableAds, "EnableAds"); }

void AdsInterop::AdsReady() {
  queue("AdsReady", [] {
    ads_ready = true;
    OnAdsReady.invoke();
  });
}
void AdsInterop::InterstitialShown() {
  queue("InterstitialShown", [] {
    // Set before the event, so handlers already see the ad as shown.
    interstitial_shown = true;
    OnInterstitialShown.invoke();
  });
}
void AdsInterop::InterstitialClosed() {
  queue("InterstitialClosed", [] {
    OnInterstitialClosed.invoke();
    // Cleared after the event: handlers of the closing still read true, and code that runs later
    // reads false.
    interstitial_shown = false;
  });
}
void AdsInterop::RewardedShown() {
  queue("RewardedShown", [] {
    rewarded_shown = true;
    OnRewardedShown.invoke();
  });
}
void AdsInterop::RewardedCompleted() {
  queue("RewardedCompleted", [] { OnRewardedCompleted.invoke(); });
}
void AdsInterop::RewardedClosed() {
  queue("RewardedClosed", [] {
    OnRewardedClosed.invoke();
    rewarded_shown = false;
  });
}

// Raised directly, so a handler that touches main-thread state has to queue that work itself.
void AdsInterop::BannerEvent(const std::string& net, bool available) { OnBannerEvent.invoke(net, available); }
void AdsInterop::NativeEvent(const std::string& net, bool available) { OnNativeEvent.invoke(net, available); }
void AdsInterop::InterstitialEvent(const std::string& net, bool available) { OnInterstitialEvent.invoke(net, available); }
void AdsInterop::RewardedEvent(const std::string& net, bool available) { OnRewardedEvent.invoke(net, available); }

// The events are static and outlive an engine run; without this, handlers of the finished run
// would still be subscribed when the next one adds its own.
void AdsInterop::Reset() {
  ads_ready = interstitial_shown = rewarded_shown = false;
  OnInitialiseAds.clear();
  OnShowBannerAd.clear();
  OnHideBannerAd.clear();
  OnRefreshBannerAd.clear();
  OnShowNativeAd.clear();
  OnHideNativeAd.clear();
  OnRefreshNativeAd.clear();
  OnShowInterstitialAd.clear();
  OnShowRewarded.clear();
  OnDisableAds.clear();
  OnEnableAds.clear();
  OnAdsReady.clear();
  OnInterstitialShown.clear();
  OnInterstitialClosed.clear();
  OnRewardedShown.clear();
  OnRewardedCompleted.clear();
  OnRewardedClosed.clear();
  OnBannerEvent.clear();
  OnNativeEvent.clear();
  OnInterstitialEvent.clear();
  OnRewardedEvent.clear();
}

}  // namespace Zell::ADS
