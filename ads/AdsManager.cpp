/*
 * Connects the hub to the list of ad providers. Start-up builds the list, subscribes the handlers
 * and queues the ready notification; InitAds then wires each provider's events back to the hub and
 * hands over its settings. Banner commands only change the static wish flags, and a selection pass
 * compares those with what the providers have; the same pass runs again when a provider's
 * readiness changes. Full-screen requests walk the list until one provider shows. The list and the
 * flags are static and belong to the main thread.
 */
#include "ads/AdsManager.h"

#include <thread>

#include "ads/AdsInterop.h"
#include "ads/AdsSettings.h"
#include "ads/DesktopAdProvider.h"
#include "ads/NetworkProviders.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Trace.h"
#include "engine/platform/Platform.h"
#include "framework/ProjectSettings.h"
#include "framework/Services.h"
#include "framework/Startup.h"

namespace Zell::ADS {

namespace {

ZELL_STATIC_STARTUP(AdsManager, &AdsManager::StaticStartup);
FB_ENGINE_MODULE(eng::EngineModule{"AdsManager", 63, nullptr, [] { AdsManager::Reset(); }});

// Holds the id that StaticStartup stores. Until then it is a default id, which equals no running
// thread's, so onMainThread would queue everything.
std::thread::id& mainThread() {
  static std::thread::id id;
  return id;
}

// Work that touches the providers' state runs on the main thread: a network that reports from its
// own thread has it queued for the next frame.
void onMainThread(const char* name, std::function<void()> work) {
  // On the main thread the work runs before this returns; from another thread it runs later and
  // reads the state as it is by then. A banner update queued before a HideBanner but run after it
  // therefore keeps the banner hidden.
  if (std::this_thread::get_id() == mainThread()) work();
  else MainThreadDispatcher::Enqueue(Action{std::string("Zell.ADS.AdsManager.") + name, nullptr, std::move(work)});
}

}  // namespace

void AdsManager::LogMessage(const std::string& message, bool error) {
  if (error) eng::log::error("@ AdsError @ " + message);
  else if (ZellSettings::settings().ads_manager_debug) eng::log::info("@ Ads @ " + message);
}

void AdsManager::StaticStartup() {
  // Has to run on the main thread and before a provider can report, since onMainThread compares
  // against this id.
  mainThread() = std::this_thread::get_id();
  AdsSettings::Init();
  // The list exists before the handlers are added, so no command can reach a half-built registry.
  SetProviders(AdsSettings::providers_order);
  AdsInterop::OnInitialiseAds.add(&AdsManager::InitAds);
  AdsInterop::OnShowBannerAd.add(&AdsManager::ShowBanner);
  AdsInterop::OnHideBannerAd.add(&AdsManager::HideBanner);
  AdsInterop::OnRefreshBannerAd.add(&AdsManager::RefreshBannerAd);
  AdsInterop::OnShowNativeAd.add(&AdsManager::ShowNativeAd);
  AdsInterop::OnHideNativeAd.add(&AdsManager::HideNativeAd);
  AdsInterop::OnRefreshNativeAd.add(&AdsManager::RefreshNativeAd);
  AdsInterop::OnShowInterstitialAd.add(&AdsManager::ShowInterstitial);
  AdsInterop::OnShowRewarded.add(&AdsManager::ShowRewarded);
  AdsInterop::OnDisableAds.add(&AdsManager::DisableAds);
  AdsInterop::OnEnableAds.add(&AdsManager::EnableAds);
  // Comes last: whoever reacts to the ready notification by sending commands finds all handlers in
  // place.
  AdsInterop::AdsReady();
}

std::unique_ptr<IAdProvider> AdsManager::CreateProvider(AdNetwork network) {
  // The platform is read on each call, so overriding it changes what is built from then on and
  // leaves existing providers alone.
  if (eng::Platform::isMobile()) {
    switch (network) {
      case AdNetwork::AdmobPlugin: return std::make_unique<AdmobPluginProvider>();
      case AdNetwork::GoogleAds: return std::make_unique<GoogleAdsProvider>();
      case AdNetwork::HomeAds: return std::make_unique<HomeAdsProvider>();
      case AdNetwork::MidGAD: return std::make_unique<MidGoogleAdsProvider>();
      case AdNetwork::HighGAD: return std::make_unique<HighGoogleAdsProvider>();
      case AdNetwork::MobFox:
      case AdNetwork::Kidoz:
      case AdNetwork::Appodeal: return nullptr;
    }
    return nullptr;
  }
  // The desktop has no network: a stand-in answers for each network that has a provider.
  switch (network) {
    case AdNetwork::AdmobPlugin:
    case AdNetwork::GoogleAds:
    case AdNetwork::HomeAds:
    case AdNetwork::MidGAD:
    case AdNetwork::HighGAD: return std::make_unique<DesktopAdProvider>(network);
    case AdNetwork::MobFox:
    case AdNetwork::Kidoz:
    case AdNetwork::Appodeal: return nullptr;
  }
  return nullptr;
}

void AdsManager::SetProviders(const std::vector<AdNetwork>& providers) {
  std::vector<std::unique_ptr<IAdProvider>> list;
  // Position in the built list, not in the configured order. For AdmobPlugin, GoogleAds, Kidoz,
  // AdmobPlugin, HomeAds, the third entry has no provider and the fourth is a duplicate, so
  // HomeAds ends up at index 2 rather than 4. It stays -1 when there is no house-ads provider.
  int home = -1;
  for (AdNetwork network : providers) {
    bool listed = false;
    for (auto& p : list) listed = listed || p->GetNetworkType() == network;
    if (listed) continue;
    auto provider = CreateProvider(network);
    if (!provider) continue;
    if (network == AdNetwork::HomeAds) home = static_cast<int>(list.size());
    list.push_back(std::move(provider));
  }
  // The new list is complete before it replaces the old one, whose providers are destroyed here;
  // pointers to them become invalid. The index is set together with the list because it is only
  // meaningful for this one.
  ad_providers = std::move(list);
  home_ads_index = home;
  nlohmann::json names = nlohmann::json::array();
  for (auto& p : ad_providers) names.push_back(p->ToString());
  eng::trace::write("ads", {{"side", "manager"}, {"call", "SetProviders"}, {"providers", names}});
}

// Shown, closed and completed events go to the hub, which does its own queueing. Readiness changes
// need onMainThread because the selection pass walks the provider list and calls into the
// providers.
void AdsManager::Subscribe(IAdProvider& provider) {
  AdProviderEvents& e = provider.events();
  e.OnInterstitialClosed.add([] { AdsInterop::InterstitialClosed(); });
  e.OnBannerReadyChanged.add([] { onMainThread("UpdateBannerAds", &AdsManager::UpdateBannerAds); });
  e.OnNativeReadyChanged.add([] { onMainThread("UpdateNativeAds", &AdsManager::UpdateNativeAds); });
  e.OnRewardedClosed.add([] { AdsInterop::RewardedClosed(); });
  e.OnRewardedCompleted.add([] { AdsInterop::RewardedCompleted(); });
  e.OnInterstitialShown.add([] { AdsInterop::InterstitialShown(); });
  e.OnRewardedShown.add([] { AdsInterop::RewardedShown(); });
  auto name = [](AdNetwork n) { return std::string(eng::enumName(n)); };
  e.OnBannerEvent.add([name](AdNetwork n, bool a) { AdsInterop::BannerEvent(name(n), a); });
  e.OnInterstitialEvent.add([name](AdNetwork n, bool a) { AdsInterop::InterstitialEvent(name(n), a); });
  e.OnNativeEvent.add([name](AdNetwork n, bool a) { AdsInterop::NativeEvent(name(n), a); });
  e.OnRewardedEvent.add([name](AdNetwork n, bool a) { AdsInterop::RewardedEvent(name(n), a); });
  e.OnMessageLogged.add([](const std::string& message, bool error) {
    // Logging is safe from any thread.
    LogMessage(message, error);
  });
}

void AdsManager::InitAds(bool ads_enabled, bool children_tagged, bool for_families, bool non_personalized) {
  LogMessage("Initializing providers count " + std::to_string(ad_providers.size()), false);
  for (auto& p : ad_providers) {
    // Subscribed before Init, so events a provider raises while initialising are not lost.
    Subscribe(*p);
    p->SetRequestInterval(REQUEST_INTERVAL);
    // Each provider gets only the settings it names in GetNecessaryParams.
    p->Init(ads_enabled, children_tagged, for_families, non_personalized, AdsSettings::GetSettings(p->GetNecessaryParams()));
  }
}

// ---------------------------------------------------------------- banners

namespace {

// Tells every provider whether to show its banner of one kind: the house-ads provider when it is
// preferred and has one, otherwise the first in order that has one; at most one shows.
void selectBanner(bool wanted, bool use_home_ads, bool (IAdProvider::*available)(), void (IAdProvider::*show)(bool)) {
  auto& providers = AdsManager::ad_providers;
  const int count = static_cast<int>(providers.size());
  const int home = AdsManager::home_ads_index;
  int chosen = -1;
  // The index is checked against the list before use; when the house-ads provider has no banner,
  // `chosen` stays -1 and the loop picks by order.
  if (wanted && use_home_ads && home >= 0 && home < count && ((*providers[home]).*available)()) chosen = home;
  for (int i = 0; i < count; ++i) {
    // Once a provider is chosen, later ones are no longer asked but are still told to hide. If the
    // first of three has nothing and the second has a banner, the calls are show(false),
    // show(true), show(false).
    if (chosen < 0 && wanted && ((*providers[i]).*available)()) chosen = i;
    ((*providers[i]).*show)(wanted && i == chosen);
  }
}

// Asks the house-ads provider first when preferred, then every provider in order; true when one showed.
bool showFullscreen(bool use_home_ads, bool (IAdProvider::*show)()) {
  auto& providers = AdsManager::ad_providers;
  const int home = AdsManager::home_ads_index;
  if (use_home_ads && home >= 0 && ((*providers[home]).*show)()) return true;
  // A preferred house-ads provider that showed nothing is asked a second time when the loop
  // reaches it.
  for (auto& p : providers)
    if (((*p).*show)()) return true;
  return false;
}

}  // namespace

void AdsManager::UpdateBannerAds() {
  LogMessage(std::string("UpdateBannerAds, banner_visible = ") + BoolText(banner_visible) +
                 ", banner_use_home_ads = " + BoolText(banner_use_home_ads),
             false);
  // Works from the stored wish rather than from an argument, so a banner that becomes ready long
  // after ShowBanner still appears, and a better-placed provider takes over when it gets one.
  selectBanner(banner_visible, banner_use_home_ads, &IAdProvider::IsBannerAdAvailable, &IAdProvider::ShowBannerAd);
}

void AdsManager::UpdateNativeAds() {
  selectBanner(native_visible, native_use_home_ads, &IAdProvider::IsNativeAdAvailable, &IAdProvider::ShowNativeAd);
}

void AdsManager::ShowBanner(bool use_home_ads) {
  LogMessage(std::string("ShowBanner: use_home_ads ") + BoolText(use_home_ads), false);
  banner_visible = true;
  banner_use_home_ads = use_home_ads;
  UpdateBannerAds();
}

void AdsManager::HideBanner() {
  // The house-ads preference is kept, but the next ShowBanner overwrites it.
  banner_visible = false;
  UpdateBannerAds();
}

void AdsManager::RefreshBannerAd(AdPosition ad_pos, AdSize ad_size) {
  // Every provider gets the new place and size, also those not showing, so that a later switch of
  // provider keeps the layout. The selection pass follows, as the change may affect which banners
  // are available.
  for (auto& p : ad_providers) p->RefreshBannerAd(ad_pos, ad_size);
  UpdateBannerAds();
}

void AdsManager::ShowNativeAd(bool use_home_ads) {
  LogMessage(std::string("ShowNativeAd: use_home_ads ") + BoolText(use_home_ads), false);
  native_visible = true;
  native_use_home_ads = use_home_ads;
  UpdateNativeAds();
}

void AdsManager::HideNativeAd() {
  native_visible = false;
  UpdateNativeAds();
}

void AdsManager::RefreshNativeAd(AdPosition ad_pos, AdSize ad_size) {
  for (auto& p : ad_providers) p->RefreshNativeAd(ad_pos, ad_size);
  UpdateNativeAds();
}

// ---------------------------------------------------------------- full-screen ads

void AdsManager::ShowInterstitial(bool use_home_ads) {
  LogMessage(std::string("ShowInterstitial: use_home_ads ") + BoolText(use_home_ads), false);
  // When nobody shows an ad, the closing is reported anyway, without a shown notification before
  // it. A caller that waits for the ad to end would otherwise wait forever.
  if (!showFullscreen(use_home_ads, &IAdProvider::ShowInterstitialAd)) AdsInterop::InterstitialClosed();
}

void AdsManager::ShowRewarded(bool use_home_ads) {
  LogMessage(std::string("ShowRewarded: use_home_ads ") + BoolText(use_home_ads), false);
  // Same release as for the interstitial; no completed notification is sent, so no reward is
  // given.
  if (!showFullscreen(use_home_ads, &IAdProvider::ShowRewardedAd)) AdsInterop::RewardedClosed();
}

void AdsManager::DisableAds() {
  for (auto& p : ad_providers) p->DisableAds();
}

void AdsManager::EnableAds() {
  for (auto& p : ad_providers) p->EnableAds();
}

// Destroys the providers and returns index and flags to their initial values, since static state
// would otherwise carry over into the next engine run in the same process.
void AdsManager::Reset() {
  ad_providers.clear();
  home_ads_index = -1;
  banner_use_home_ads = native_use_home_ads = banner_visible = native_visible = false;
}

}  // namespace Zell::ADS
