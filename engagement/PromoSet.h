#pragma once
// The promo set as the promo server sends it, and the pieces the promo module builds on:
//   - ParsePromoSet: the JSON body read by field name; an app whose package identifier is not a
//     plain identifier (letters, digits, underscores and dots) is dropped with a log line, since the
//     identifier becomes the name of its icon file in the cache folder;
//   - PromoRequestUrl: the signed request (MD5 of bundle, platform, locale and the signing key);
//   - the next-update moment, written in one fixed ISO 8601 form and read back also in the older
//     locale-dependent forms;
//   - WeightedOrder: a weighted random order without replacement;
//   - MarketBridge::GetAppMarketURL: the store address of an app.

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace Zell::Engagement {

struct PromoItem {
  std::string app_bundle;
  std::string app_alias;
  std::string app_name;
  double app_weight = 0;
  std::string icon_url;
};

struct PromoData {
  std::vector<PromoItem> promo_set;
  std::string pub;
};

// A package identifier that may name a file: letters, digits, underscores and dots, not starting
// with a dot, at most 255 characters.
bool IsPackageIdentifier(std::string_view id);

// Empty text gives nothing; a body that does not parse is logged ("PromoModule: ParsePromoSet
// failed: ...") and gives nothing.
std::optional<PromoData> ParsePromoSet(std::string_view text);

// RFC 1321 MD5 of the bytes, as 32 lowercase hexadecimal digits.
std::string Md5Hex(std::string_view bytes);
// Percent-encoding of everything but the unreserved characters (letters, digits, "-._~").
std::string UrlEscape(std::string_view text);

// host + "getpromosetjson.php?bundle=" + B + "&platform=" + P + "&locale=" + L + "&hash=" + H.
std::string PromoRequestUrl(std::string_view host, std::string_view bundle, int platform, std::string_view locale,
                            std::string_view promo_key);

using PromoClock = std::chrono::system_clock;
// "2026-12-25T01:02:03Z" (UTC).
std::string FormatPromoDate(PromoClock::time_point t);
// The fixed form, or an older one ("12/25/2026 1:02:03 AM", "12/25/2026 13:02:03",
// "25.12.2026 13:02:03"; local time). Nothing for text in no known form.
std::optional<PromoClock::time_point> ParsePromoDate(std::string_view text);

// Positions 0..n-1 of `weights` in a weighted random order without replacement.
std::vector<int> WeightedOrder(const std::vector<float>& weights, std::mt19937& random);
// The first index whose cumulative share reaches `r` (0..1), by bisection; 0 for a single weight;
// the last index when precision leaves `r` beyond the end.
int WeightedChoice(const std::vector<float>& weights, float r);

class ServiceUtils {
 public:
  static constexpr int ANDROID_PLATFORM = 0;
  static constexpr int IOS_PLATFORM = 1;
  static constexpr int WP_PLATFORM = 2;
  static inline int platform_override = -1;
  static int GetPlatform();
  // "Android", "IOS", "WP"; "" for other values; a negative value means the current platform.
  static std::string GetPlatformName(int platform = -1);
};

class MarketBridge {
 public:
  static constexpr const char* kAppStorePrefix = "https://apps.apple.com/app/";
  static std::string GetAppMarketURL(std::string_view app_alias);
  // The store's web address for a market link (app page or publisher search), for platforms
  // without the store app; other links are returned as they are.
  static std::string WebAddress(std::string_view market_url);
  // Opens a store page through the platform's link service: the market link on Android, the web
  // address elsewhere (headless runs only record it).
  static bool OpenStorePage(std::string_view market_url);
};

}  // namespace Zell::Engagement
