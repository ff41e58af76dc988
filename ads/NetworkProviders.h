#pragma once
// The providers of the Android build. In this edition none of them loads an ad: they report nothing
// available and every show request answers that nothing was shown. The one request they make is
// the banner plug-in's banner load when ads are switched back on (AdmobPluginProvider::EnableAds),
// through the engine's Android bridge.

#include <string>
#include <vector>

#include "ads/IAdProvider.h"

namespace Zell::ADS {

class GoogleAdsProvider : public IAdProvider {
 public:
  GoogleAdsProvider() : GoogleAdsProvider(AdNetwork::GoogleAds, "GOOGLEADS", true) {}

  AdProviderEvents& events() override { return events_; }
  void SetRequestInterval(float interval) override { request_interval = interval; }
  void Init(bool, bool, bool, bool, const AdParams&) override {}
  AdNetwork GetNetworkType() const override { return network_; }
  std::vector<std::string> GetNecessaryParams() const override {
    std::vector<std::string> keys = {BannerParam(), InterstitialParam()};
    if (rewarded_) keys.push_back(prefix_ + "_REWARDED_ID");
    return keys;
  }
  bool IsBannerAdAvailable() override { return banner_ready; }
  bool IsNativeAdAvailable() override { return false; }
  bool ShowInterstitialAd() override { return false; }
  bool ShowRewardedAd() override { return false; }
  void ShowBannerAd(bool) override {}
  void ShowNativeAd(bool) override {}
  void RefreshBannerAd(AdPosition, AdSize) override {}
  void RefreshNativeAd(AdPosition, AdSize) override {}
  void DisableAds() override { ads_enabled = false; }
  void EnableAds() override { ads_enabled = true; }

  virtual std::string BannerParam() const { return prefix_ + "_BANNER_ID"; }
  virtual std::string InterstitialParam() const { return prefix_ + "_INTERSTITIAL_ID"; }

  bool ads_enabled = true;
  bool tagged_for_children = true;
  bool is_designed_for_families = false;
  bool non_personalized = false;
  bool banner_ready = false;
  float request_interval = 10;

 protected:
  // The variants differ only in their network and the keys of their unit ids ("<PREFIX>_BANNER_ID").
  GoogleAdsProvider(AdNetwork network, std::string prefix, bool rewarded)
      : network_(network), prefix_(std::move(prefix)), rewarded_(rewarded) {}

 private:
  AdNetwork network_;
  std::string prefix_;
  bool rewarded_;
  AdProviderEvents events_;
};

class MidGoogleAdsProvider : public GoogleAdsProvider {
 public:
  MidGoogleAdsProvider() : GoogleAdsProvider(AdNetwork::MidGAD, "MIDGAD", false) {}
};

class HighGoogleAdsProvider : public GoogleAdsProvider {
 public:
  HighGoogleAdsProvider() : GoogleAdsProvider(AdNetwork::HighGAD, "HIGHGAD", false) {}
};

class HomeAdsProvider : public GoogleAdsProvider {
 public:
  HomeAdsProvider() : GoogleAdsProvider(AdNetwork::HomeAds, "HOMEADS", false) {}
};

class AdmobPluginProvider : public IAdProvider {
 public:
  // The banner plug-in's class on the Java side.
  static constexpr const char* kPluginClass = "org.fourbirthdays.ads.BannerPlugin";

  AdProviderEvents& events() override { return events_; }
  void SetRequestInterval(float interval) override { request_interval = interval; }
  void Init(bool, bool, bool, bool, const AdParams&) override {}
  AdNetwork GetNetworkType() const override { return AdNetwork::AdmobPlugin; }
  std::vector<std::string> GetNecessaryParams() const override { return {banner_param, interstitial_param}; }
  bool IsBannerAdAvailable() override { return banner_ready; }
  bool IsNativeAdAvailable() override { return false; }
  bool ShowInterstitialAd() override { return false; }
  bool ShowRewardedAd() override { return false; }
  void ShowBannerAd(bool) override {}
  void ShowNativeAd(bool) override {}
  void RefreshBannerAd(AdPosition, AdSize) override {}
  void RefreshNativeAd(AdPosition, AdSize) override {}
  void DisableAds() override { ads_enabled = false; }
  // Switches ads on and asks the plug-in for a banner (not again while one loads or is ready).
  void EnableAds() override;

  bool ads_enabled = true;
  bool tagged_for_children = true;
  bool is_designed_for_families = false;
  bool non_personalized = false;
  bool is_initialised = false;
  bool banner_loading = false;
  bool banner_ready = false;
  bool interstitial_ready = false;
  float request_interval = 10;
  double last_banner_request = 0;
  int banner_position = 3;  // bottom centre
  AdPosition ad_pos = AdPosition::Undefined;
  std::string banner_param = "ADMOBPLUGIN_BANNER_ID";
  std::string interstitial_param = "ADMOBPLUGIN_INTERSTITIAL_ID";

 private:
  void RequestBanner(bool force);
  void Log(const std::string& text, bool error = false) { events_.OnMessageLogged.invoke("AdmobPluginProvider " + text, error); }
  AdProviderEvents events_;
};

}  // namespace Zell::ADS
