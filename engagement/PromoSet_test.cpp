// The promo set's format, the signed request, the next-update date and the weighted order.

#include "engagement/PromoSet.h"

#include <gtest/gtest.h>

#include <ctime>

#include "engine/core/Log.h"

using namespace Zell::Engagement;

namespace {

// Records log lines for as long as it lives. The sink captures this, so the object must stay where
// it is until the destructor removes the sink.
struct LogWatch {
  LogWatch() {
    // The text is copied because a string_view does not own its characters.
    sink = eng::log::addSink([this](eng::LogLevel level, std::string_view t) { lines.emplace_back(level, std::string(t)); });
  }
  ~LogWatch() { eng::log::removeSink(sink); }
  int count(eng::LogLevel level, std::string_view part) const {
    int n = 0;
    for (auto& [l, t] : lines) n += l == level && t.find(part) != std::string::npos;
    return n;
  }
  std::vector<std::pair<eng::LogLevel, std::string>> lines;
  int sink = 0;
};

}  // namespace

// Seven entries go in and two come out: four have refused identifiers and the bare 7 is not an
// object.
TEST(PromoSetTest, TheSetIsReadByFieldNameAndHostileIdentifiersAreLeftOut) {
  LogWatch watch;
  auto data = ParsePromoSet(R"({"pub": "ZellGames", "extra": 1, "promo_set": [
      {"app_bundle": "com.zell.kitchen", "app_alias": "com.zell.kitchen", "app_name": "Kitchen", "app_weight": 3,
       "icon_url": "http://127.0.0.1/kitchen.png"},
      {"app_bundle": "../../prefs", "app_weight": 5},
      {"app_bundle": "com.zell/../x", "app_weight": 5},
      {"app_bundle": ".hidden", "app_weight": 5},
      {"app_bundle": "", "app_weight": 5},
      {"app_bundle": "com.zell.zoo_2", "app_weight": "heavy"},
      7
  ]})");
  // ASSERT ends the test here, before an empty optional would be dereferenced; the size check
  // below protects the indexing in the same way.
  ASSERT_TRUE(data);
  EXPECT_EQ(data->pub, "ZellGames");
  ASSERT_EQ(data->promo_set.size(), 2u);
  EXPECT_EQ(data->promo_set[0].app_name, "Kitchen");
  EXPECT_DOUBLE_EQ(data->promo_set[0].app_weight, 3);
  EXPECT_EQ(data->promo_set[0].icon_url, "http://127.0.0.1/kitchen.png");
  EXPECT_EQ(data->promo_set[1].app_bundle, "com.zell.zoo_2");
  EXPECT_DOUBLE_EQ(data->promo_set[1].app_weight, 0) << "a weight that is not a number is none";
  // The four are the two with slashes, the one with a leading dot and the empty one. The bare 7 is
  // skipped without a warning.
  EXPECT_EQ(watch.count(eng::LogLevel::Warning, "(not a package identifier)"), 4);

  EXPECT_FALSE(ParsePromoSet(""));
  EXPECT_FALSE(ParsePromoSet("<html>busy</html>"));
  EXPECT_FALSE(ParsePromoSet("[1, 2]"));
  EXPECT_FALSE(ParsePromoSet(R"({"promo_set": [)"));  // truncated
  // Four bodies are refused but three errors are logged, since empty text is silent.
  EXPECT_EQ(watch.count(eng::LogLevel::Error, "PromoModule: ParsePromoSet failed: "), 3);
}

TEST(PromoSetTest, TheRequestIsSignedWithTheKey) {
  EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Md5Hex("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
  // 100 bytes pad to 128, so this digest is right only if the state carries over from the first
  // block to the second.
  EXPECT_EQ(Md5Hex(std::string(100, 'a')), "36a92cc94a9e0fa21f625f8bfb007adf") << "more than one block";
  EXPECT_EQ(UrlEscape("com.zell app&x=1"), "com.zell%20app%26x%3D1");

  const std::string url = PromoRequestUrl("http://127.0.0.1:8080/Scr/", "com.zell.four", 0, "English", "ABCDEFGHI");
  // The expected hash comes from Md5Hex itself, which the fixed digests above pin down. The
  // platform appears as the digit 0 directly after the bundle.
  EXPECT_EQ(url, "http://127.0.0.1:8080/Scr/getpromosetjson.php?bundle=com.zell.four&platform=0&locale=English&hash=" +
                     Md5Hex("com.zell.four0EnglishABCDEFGHI"));
}

TEST(PromoSetTest, TheNextUpdateIsWrittenInOneFixedFormAndOlderFormsStillRead) {
  // A whole number of seconds, because the written form has no fractions and the round trip could
  // not be exact otherwise.
  const auto t = PromoClock::from_time_t(1798160523);  // 2026-12-25T01:02:03Z
  EXPECT_EQ(FormatPromoDate(t), "2026-12-25T01:02:03Z");
  EXPECT_EQ(ParsePromoDate("2026-12-25T01:02:03Z"), t);

  // Older forms are local time.
  std::tm local{};
  // Building the expected moment with mktime makes the test hold in any time zone. Months count
  // from 0, so 11 is December.
  local.tm_year = 2026 - 1900, local.tm_mon = 11, local.tm_mday = 25, local.tm_hour = 13, local.tm_min = 2,
  local.tm_sec = 3, local.tm_isdst = -1;
  const auto expected = PromoClock::from_time_t(std::mktime(&local));
  EXPECT_EQ(ParsePromoDate("12/25/2026 1:02:03 PM"), expected);
  EXPECT_EQ(ParsePromoDate("12/25/2026 13:02:03"), expected);
  EXPECT_EQ(ParsePromoDate("25.12.2026 13:02:03"), expected);
  // Among these, month 13 fails the range check, hour 13 contradicts its PM marker, and "31.02"
  // ends before all six numbers are read.
  for (const char* bad : {"", "tomorrow", "2026-13-25T01:02:03Z", "12/25/2026 13:02:03 PM", "31.02"})
    EXPECT_FALSE(ParsePromoDate(bad)) << bad;
}

TEST(PromoSetTest, TheWeightedOrderFavoursHeavyAppsAndKeepsEveryOne) {
  EXPECT_EQ(WeightedChoice({5}, 0.9f), 0);
  EXPECT_EQ(WeightedChoice({1, 1, 2}, 0.25f), 0);
  // The shares are 0.25, 0.5 and 1, so 0.5 is met exactly at the first probe, index 1.
  EXPECT_EQ(WeightedChoice({1, 1, 2}, 0.5f), 1) << "an exact hit";
  EXPECT_EQ(WeightedChoice({1, 1, 2}, 0.51f), 2);
  EXPECT_EQ(WeightedChoice({1, 1, 2}, 1.0001f), 2) << "beyond the end: the last";

  // The fixed seed makes the engine's sequence repeatable, but the standard leaves the
  // distribution's algorithm to the library, so the result is checked with a tolerance.
  std::mt19937 random(7);
  int heavy_first = 0;
  const int runs = 4000;
  for (int i = 0; i < runs; ++i) {
    auto order = WeightedOrder({3, 1}, random);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_NE(order[0], order[1]);
    heavy_first += order[0] == 0;
  }
  // Weight 3 of 4 should come first in 75% of the runs. Over 4000 runs the standard deviation is
  // about 0.007, so 0.03 allows more than four of them.
  EXPECT_NEAR(heavy_first / static_cast<double>(runs), 0.75, 0.03);
}

TEST(PromoSetTest, StoreAddressesFollowThePlatform) {
  ServiceUtils::platform_override = ServiceUtils::ANDROID_PLATFORM;
  EXPECT_EQ(MarketBridge::GetAppMarketURL("com.zell.kitchen"), "market://details?id=com.zell.kitchen");
  EXPECT_EQ(ServiceUtils::GetPlatformName(), "Android");
  ServiceUtils::platform_override = ServiceUtils::IOS_PLATFORM;
  EXPECT_EQ(MarketBridge::GetAppMarketURL("id42"), std::string(MarketBridge::kAppStorePrefix) + "id42");
  ServiceUtils::platform_override = ServiceUtils::WP_PLATFORM;
  EXPECT_EQ(MarketBridge::GetAppMarketURL("9WZ"), "ms-windows-store:navigate?appid=9WZ");
  // 5 is no known platform; GetPlatform passes it on and both lookups fall to their default case.
  ServiceUtils::platform_override = 5;
  EXPECT_EQ(MarketBridge::GetAppMarketURL("x"), "");
  EXPECT_EQ(ServiceUtils::GetPlatformName(), "");
  // The override is static and would leak into later tests. The checks above use EXPECT, which
  // carries on after a failure, so this line is still reached.
  ServiceUtils::platform_override = -1;
}
