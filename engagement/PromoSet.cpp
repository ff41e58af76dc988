/*
 * Builds the signed request for the promo set, turns the server's JSON answer into a list of apps,
 * and supplies the date, ordering and store-link helpers around it. PromoRequestUrl hashes its raw
 * arguments with Md5Hex and escapes values through UrlEscape; ParsePromoSet keeps an entry only if
 * IsPackageIdentifier accepts it. WeightedOrder draws through WeightedChoice until nothing is
 * left. Store links are built for the platform that ServiceUtils reports, which platform_override
 * can force; that override is the one piece of mutable state shared here.
 */
#include "engagement/PromoSet.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace Zell::Engagement {

namespace {
// The callback puts platform_override back to -1, the value at which GetPlatform asks the engine
// again.
FB_ENGINE_MODULE(eng::EngineModule{"ServiceUtils", 67, nullptr, [] { ServiceUtils::platform_override = -1; }});

// A missing field and a field of another type both give an empty string. The type is checked first
// because get<std::string>() throws on a mismatch, and ParsePromoSet calls this outside its try
// block.
std::string text(const nlohmann::json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

// ---------------------------------------------------------------- the set

bool IsPackageIdentifier(std::string_view id) {
  // The empty test must come before front(), which is undefined on an empty view. Refusing a
  // leading dot rules out "." and ".." as well as hidden names.
  if (id.empty() || id.size() > 255 || id.front() == '.') return false;
  // The parameter is unsigned char because std::isalnum is undefined for negative values, which
  // bytes above 0x7f can be as plain char.
  return std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '.'; });
}

std::optional<PromoData> ParsePromoSet(std::string_view body) {
  // Empty text returns without a log line, unlike the failures below.
  if (body.empty()) return std::nullopt;
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(body);
  } catch (const std::exception& e) {
    eng::log::error(std::string("PromoModule: ParsePromoSet failed: ") + e.what());
    return std::nullopt;
  }
  // Valid JSON of another shape, such as [1, 2], gets past the parser and is refused here.
  if (!j.is_object()) {
    eng::log::error("PromoModule: ParsePromoSet failed: the answer is not a JSON object");
    return std::nullopt;
  }
  PromoData data;
  data.pub = text(j, "pub");
  // A missing or non-array promo_set still gives a result, with pub filled in and an empty list,
  // so callers must tell "no apps" apart from "no answer".
  if (auto it = j.find("promo_set"); it != j.end() && it->is_array()) {
    for (const auto& e : *it) {
      if (!e.is_object()) continue;
      PromoItem item{text(e, "app_bundle"), text(e, "app_alias"), text(e, "app_name"), 0, text(e, "icon_url")};
      // Any other type leaves the weight at 0, so "heavy" counts as no weight and the app itself
      // stays.
      if (auto w = e.find("app_weight"); w != e.end() && w->is_number()) item.app_weight = w->get<double>();
      // The logged identifier is cut to 80 characters, so a very long one cannot flood the log.
      if (!IsPackageIdentifier(item.app_bundle)) {
        eng::log::warning("PromoModule: an app with the identifier \"" + item.app_bundle.substr(0, 80) +
                          "\" is left out (not a package identifier)");
        continue;
      }
      data.promo_set.push_back(std::move(item));
    }
  }
  return data;
}

// ---------------------------------------------------------------- the request

std::string Md5Hex(std::string_view bytes) {
  static constexpr std::array<std::uint32_t, 64> K = [] {
    std::array<std::uint32_t, 64> k{};
    const std::uint32_t table[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    for (int i = 0; i < 64; ++i) k[i] = table[i];
    return k;
  }();
  static constexpr int S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
  std::string msg(bytes);
  // The length has to be taken before the padding below makes msg longer.
  const std::uint64_t bit_length = static_cast<std::uint64_t>(msg.size()) * 8;
  // One 0x80 byte and then zeros bring the size to 56 modulo 64, which leaves room for the 8
  // length bytes. "abc" gets 52 zeros and fills one block; 100 bytes get 19 zeros and fill two.
  msg.push_back(static_cast<char>(0x80));
  while (msg.size() % 64 != 56) msg.push_back('\0');
  for (int i = 0; i < 8; ++i) msg.push_back(static_cast<char>((bit_length >> (8 * i)) & 0xff));
  std::uint32_t a0 = 0x67452301, b0 = 0xefcdab89, c0 = 0x98badcfe, d0 = 0x10325476;
  // The shift counts in S run from 4 to 23, so neither shift reaches 32, which would be undefined.
  auto rotl = [](std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); };
  for (std::size_t chunk = 0; chunk < msg.size(); chunk += 64) {
    std::uint32_t M[16];
    for (int i = 0; i < 16; ++i) {
      const auto* p = reinterpret_cast<const unsigned char*>(msg.data() + chunk + 4 * i);
      // The word is put together low byte first by hand, so the result does not depend on the
      // machine's byte order. Reading through unsigned char prevents sign extension.
      M[i] = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
    std::uint32_t A = a0, B = b0, C = c0, D = d0;
    for (int i = 0; i < 64; ++i) {
      std::uint32_t F;
      int g;
      // Each group of sixteen steps has its own mixing function and its own order of message
      // words: step 17 reads word (5 * 17 + 1) % 16 = 6.
      if (i < 16) F = (B & C) | (~B & D), g = i;
      else if (i < 32) F = (D & B) | (~D & C), g = (5 * i + 1) % 16;
      else if (i < 48) F = B ^ C ^ D, g = (3 * i + 5) % 16;
      else F = C ^ (B | ~D), g = (7 * i) % 16;
      F = F + A + K[i] + M[g];
      // The order of these assignments matters: F has already absorbed the old A, and each
      // register must take its neighbour's old value before that neighbour changes.
      A = D;
      D = C;
      C = B;
      B = B + rotl(F, S[i]);
    }
    // Adding to the running state carries one block's result into the next.
    a0 += A, b0 += B, c0 += C, d0 += D;
  }
  std::string out;
  char hex[3];
  // Each word is printed low byte first, so 0x67452301 would come out as "01234567".
  for (std::uint32_t v : {a0, b0, c0, d0})
    for (int i = 0; i < 4; ++i) {
      std::snprintf(hex, sizeof hex, "%02x", (v >> (8 * i)) & 0xff);
      out += hex;
    }
  return out;
}

std::string UrlEscape(std::string_view text) {
  std::string out;
  char hex[4];
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string PromoRequestUrl(std::string_view host, std::string_view bundle, int platform, std::string_view locale,
                            std::string_view promo_key) {
  const std::string p = std::to_string(platform);
  // The hash covers the raw values joined without separators, not their escaped forms. The key
  // goes only into the hash and does not appear in the address.
  const std::string hash = Md5Hex(std::string(bundle) + p + std::string(locale) + std::string(promo_key));
  // The host is joined as it stands, so it has to bring its own trailing slash.
  return std::string(host) + "getpromosetjson.php?bundle=" + UrlEscape(bundle) + "&platform=" + UrlEscape(p) +
         "&locale=" + std::string(locale) + "&hash=" + hash;
}

// ---------------------------------------------------------------- dates

std::string FormatPromoDate(PromoClock::time_point t) {
  const std::time_t tt = PromoClock::to_time_t(t);
  std::tm utc{};
  gmtime_r(&tt, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buf;
}

// The clock counts in nanoseconds from 1970 in 64 bits, which ends in 2262: later years are no date.
constexpr int kLastYear = 2200;

std::optional<PromoClock::time_point> ParsePromoDate(std::string_view text_view) {
  // sscanf needs a terminating null, which a string_view does not promise.
  const std::string s(text_view);
  std::tm tm{};
  int Y, M, D, h, m, sec;
  char z = 0;
  // The fixed form (UTC).
  if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &Y, &M, &D, &h, &m, &sec, &z) == 7 && z == 'Z') {
    tm.tm_year = Y - 1900, tm.tm_mon = M - 1, tm.tm_mday = D, tm.tm_hour = h, tm.tm_min = m, tm.tm_sec = sec;
    // timegm would quietly carry an excess over, turning month 13 into the next January, so the
    // ranges are checked before the conversion.
    if (M < 1 || M > 12 || D < 1 || D > 31 || h > 23 || m > 59 || sec > 60 || Y < 1970 || Y > kLastYear)
      return std::nullopt;
    return PromoClock::from_time_t(timegm(&tm));
  }
  // Older forms, written in the device's local time.
  char ampm[3] = {0, 0, 0};
  // Slashes mean month first. Six values are a 24-hour time, seven include the AM or PM marker.
  int n = std::sscanf(s.c_str(), "%d/%d/%d %d:%d:%d %2s", &M, &D, &Y, &h, &m, &sec, ampm);
  bool ok = n == 6 || n == 7;
  // With a marker the hour must be 1 to 12: 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
  if (ok && n == 7) {
    const std::string ap = ampm;
    if (ap != "AM" && ap != "PM") ok = false;
    else if (h < 1 || h > 12) ok = false;
    else h = (h % 12) + (ap == "PM" ? 12 : 0);
  }
  if (!ok) {
    // Dots mean day first. The slash scan stops at the first dot, so this second scan reads the
    // text again from the start.
    ok = std::sscanf(s.c_str(), "%d.%d.%d %d:%d:%d", &D, &M, &Y, &h, &m, &sec) == 6;
  }
  // !ok is tested first because a failed scan may leave some of the numbers unset.
  if (!ok || M < 1 || M > 12 || D < 1 || D > 31 || h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 60 ||
      Y < 1970 || Y > kLastYear)
    return std::nullopt;
  tm.tm_year = Y - 1900, tm.tm_mon = M - 1, tm.tm_mday = D, tm.tm_hour = h, tm.tm_min = m, tm.tm_sec = sec;
  // -1 lets mktime decide whether daylight saving time applies on that date; 0 would shift summer
  // times by an hour.
  tm.tm_isdst = -1;
  return PromoClock::from_time_t(std::mktime(&tm));
}

// ---------------------------------------------------------------- weighted order

int WeightedChoice(const std::vector<float>& weights, float r) {
  if (weights.size() <= 1) return 0;
  std::vector<float> cumulative(weights.size());
  float total = 0;
  for (float w : weights) total += w;
  float running = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    running += weights[i];
    // When the weights add up to 0 the shares are equal, which also avoids dividing by zero: three
    // apps get 1/3, 2/3 and 1.
    cumulative[i] = total > 0 ? running / total : static_cast<float>(i + 1) / weights.size();
  }
  int lo = 0, hi = static_cast<int>(weights.size()) - 1;
  if (r > cumulative[hi]) return hi;
  // Bisection relies on shares that never fall, as with weights of zero or more. For {1, 1, 2} the
  // shares are 0.25, 0.5 and 1; r = 0.51 finds 0.5 too small at index 1 and ends at 2.
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (cumulative[mid] == r) return mid;
    if (cumulative[mid] < r) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

std::vector<int> WeightedOrder(const std::vector<float>& weights, std::mt19937& random) {
  std::vector<float> w = weights;
  std::vector<int> positions(weights.size());
  for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<int>(i);
  std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
  std::vector<int> order;
  while (!w.empty()) {
    const int i = WeightedChoice(w, uniform(random));
    // i counts only what is left, and positions maps it back. After index 0 of three is drawn,
    // positions is {1, 2}, so i = 1 means original index 2. Both lists must lose the same entry to
    // stay in step.
    order.push_back(positions[i]);
    w.erase(w.begin() + i);
    positions.erase(positions.begin() + i);
  }
  return order;
}

// ---------------------------------------------------------------- platforms and stores

int ServiceUtils::GetPlatform() {
  // The override is not checked against the known platforms: 5 is returned as it is and then gives
  // empty names and addresses.
  if (platform_override >= 0) return platform_override;
  // Everything that is not an iPhone player, desktops included, counts as Android.
  return eng::Platform::platform() == eng::RuntimePlatform::IPhonePlayer ? IOS_PLATFORM : ANDROID_PLATFORM;
}

std::string ServiceUtils::GetPlatformName(int platform) {
  if (platform < 0) platform = GetPlatform();
  switch (platform) {
    case ANDROID_PLATFORM: return "Android";
    case IOS_PLATFORM: return "IOS";
    case WP_PLATFORM: return "WP";
    default: return "";
  }
}

std::string MarketBridge::GetAppMarketURL(std::string_view app_alias) {
  switch (ServiceUtils::GetPlatform()) {
    case ServiceUtils::ANDROID_PLATFORM: return "market://details?id=" + std::string(app_alias);
    case ServiceUtils::IOS_PLATFORM: return kAppStorePrefix + std::string(app_alias);
    case ServiceUtils::WP_PLATFORM: return "ms-windows-store:navigate?appid=" + std::string(app_alias);
    default: return "";
  }
}

std::string MarketBridge::WebAddress(std::string_view url) {
  // These prefixes must stay equal to the ones used where market links are built, or the links
  // would pass through unconverted.
  constexpr std::string_view app = "market://details?id=", pub = "market://search?q=pub:";
  if (url.substr(0, app.size()) == app)
    return "https://play.google.com/store/apps/details?id=" + UrlEscape(url.substr(app.size()));
  if (url.substr(0, pub.size()) == pub)
    return "https://play.google.com/store/apps/developer?id=" + UrlEscape(url.substr(pub.size()));
  return std::string(url);
}

bool MarketBridge::OpenStorePage(std::string_view url) {
  // This asks the engine and not GetPlatform, so the override changes which link is built but not
  // how it is opened.
  if (eng::Platform::platform() == eng::RuntimePlatform::Android) return eng::Platform::openURL(url);
  return eng::Platform::openURL(WebAddress(url));
}

}  // namespace Zell::Engagement
