#pragma once
// The ad unit ids of the providers, resolved from the project settings' provider settings.
// "DEMO" on a banner or interstitial key means the network's published test unit, "HOME" the
// maker's own house-ad unit; on a key of another kind either gives nothing.

#include <string>
#include <vector>

#include "ads/IAdProvider.h"

namespace Zell::ADS {

class AdsSettings {
 public:
  static constexpr const char* HOME_ADS_PARAM = "HOME";
  static constexpr const char* DEMO_ADS_PARAM = "DEMO";
  static constexpr const char* ADMOB_BANNER_DEMO = "ca-app-pub-3940256099942544/6300978111";
  static constexpr const char* ADMOB_INTERSTITIAL_DEMO = "ca-app-pub-3940256099942544/4411468910";
  // The maker's house-ad units.
  static constexpr const char* HOME_BANNER = "ca-app-pub-0000000000000000/1000000001";
  static constexpr const char* HOME_INTERSTITIAL = "ca-app-pub-0000000000000000/1000000002";

  static inline AdParams InitialParams;
  static inline std::vector<AdNetwork> providers_order;

  // Copies the settings' provider settings (empty values skipped, a later key replacing an earlier
  // one) and takes the provider order.
  static void Init();
  // key → id for each key that resolves to a non-empty id; a key without a setting is logged.
  static AdParams GetSettings(const std::vector<std::string>& params);

  static bool IsBannerKey(const std::string& key);
  static bool IsInterstitialKey(const std::string& key);

  static void Reset();
};

}  // namespace Zell::ADS
