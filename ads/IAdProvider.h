#pragma once
// An ad provider: one ad network behind the ads manager. Its twelve events are the network's
// callbacks; a real network may raise them on its own thread.

#include <map>
#include <string>
#include <vector>

#include "ads/AdTypes.h"
#include "engine/core/Event.h"

namespace Zell::ADS {

using AdParams = std::map<std::string, std::string>;  // parameter key → ad unit id

struct AdProviderEvents {
  eng::Event<AdNetwork, bool> OnBannerEvent, OnNativeEvent, OnInterstitialEvent, OnRewardedEvent;  // available
  eng::Event<std::string, bool> OnMessageLogged;                                                // text, is an error
  eng::Event<> OnInterstitialShown, OnInterstitialClosed, OnBannerReadyChanged, OnNativeReadyChanged, OnRewardedShown,
      OnRewardedClosed, OnRewardedCompleted;
};

class IAdProvider {
 public:
  virtual ~IAdProvider() = default;

  // The provider's callbacks (subscribe and unsubscribe through add/remove).
  virtual AdProviderEvents& events() = 0;

  virtual void SetRequestInterval(float interval) = 0;
  virtual void Init(bool ads_enabled, bool children_tagged, bool for_families, bool non_personalized,
                    const AdParams& settings) = 0;
  virtual AdNetwork GetNetworkType() const = 0;
  virtual std::vector<std::string> GetNecessaryParams() const = 0;
  virtual bool IsBannerAdAvailable() = 0;
  virtual bool IsNativeAdAvailable() = 0;
  virtual bool ShowInterstitialAd() = 0;  // true = shown
  virtual bool ShowRewardedAd() = 0;
  virtual void ShowBannerAd(bool show) = 0;
  virtual void ShowNativeAd(bool show) = 0;
  virtual void RefreshBannerAd(AdPosition ad_pos, AdSize ad_size) = 0;
  virtual void RefreshNativeAd(AdPosition ad_pos, AdSize ad_size) = 0;
  virtual void DisableAds() = 0;
  virtual void EnableAds() = 0;
  virtual std::string ToString() const { return std::string(eng::enumName(GetNetworkType())); }
};

}  // namespace Zell::ADS
