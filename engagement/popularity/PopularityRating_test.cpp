#include "engagement/popularity/PopularityRating.h"

#include <fstream>

#include "engagement/ServiceFixture.h"
#include "engine/core/Prefs.h"
#include "engine/platform/Platform.h"

namespace {

using namespace Zell::Engagement;
using servicetest::ServiceTest;
namespace fs = std::filesystem;
namespace standins = eng::android::standins;

constexpr const char* kPriority = PopularityRatingAndroid::native_class_name;
constexpr const char* kSelf = eng::Platform::kDefaultPackageIdentifier;
constexpr std::int64_t kDayMs = 86'400'000;
// 2026-12-25 12:00:00 UTC.
constexpr std::int64_t kNoon = 1798200000000;

std::string data(int version, nlohmann::json days, std::vector<std::string> rating = {"com.other.one", "com.other.two", kSelf}) {
  nlohmann::json j = {{"version", version}, {"rating", rating}, {"triggerTime", {18}}};
  if (!days.is_null()) j["delayUpdateDays"] = days;
  return j.dump();
}

class Popularity : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    PackedDate::SetNowForTests(kNoon);
  }
  // A start with the data server answering `answer` (a body, or an error when `fails`).
  void startWith(std::optional<std::string> answer, bool fails = false, std::int64_t now = kNoon,
                 std::function<void()> before = nullptr) {
    served = 0;
    start([](eng::EngineConfig& c) { c.options["--popularity-host"] = "http://data.test/ZellData/"; },
          [this, answer, fails, now, before] {
            PackedDate::SetNowForTests(now);
            eng::Platform::overrideReachability(eng::NetworkReachability::ViaLocalAreaNetwork);
            PopularityData::fetch_override() = [this, answer, fails](const std::string& url) {
              ++served;
              last_url = url;
              if (fails) return PopularityData::FetchResult{"", answer.value_or("HTTP 500")};
              return PopularityData::FetchResult{answer.value_or(""), ""};
            };
            if (before) before();
          });
    game->step(3);
  }
  static std::string storedFile(const fs::path& data_dir) {
    std::ifstream in(data_dir / "Priority" / "LocalPriorityGames.json");
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  std::vector<std::string> ratingReports() const {
    std::vector<std::string> out;
    for (auto& a : analytics)
      if (a.value("event", 0) == 12) out.push_back(a.value("message", ""));
    return out;
  }
  int served = 0;
  std::string last_url;
};

TEST(PopularityDates, PackedFormKeepsTicksSince0001InTheLowBitsAndTheLocalKindInTheTopTwo) {
  // 2000-01-01 00:00 UTC is 630822816000000000 ticks after 0001-01-01.
  const std::int64_t y2k = PackedDate::TicksFromUnixMillis(946684800000);
  EXPECT_EQ(y2k, 630822816000000000);
  EXPECT_EQ(PackedDate::Pack(y2k), -8592549220854775808);
  EXPECT_EQ(PackedDate::Ticks(-8592549220854775808), y2k);
  // Values of the other kinds read as their ticks too.
  EXPECT_EQ(PackedDate::Ticks(y2k), y2k);
  EXPECT_EQ(PackedDate::Ticks(static_cast<std::int64_t>(static_cast<std::uint64_t>(y2k) | (std::uint64_t{1} << 62))), y2k);
}

TEST(PopularityDates, DaysAreClampedToOneYear) {
  struct Case {
    std::int64_t days, want;
  } cases[] = {{-7, 1}, {0, 1}, {1, 1}, {30, 30}, {365, 365}, {366, 365}, {std::numeric_limits<std::int64_t>::max(), 365}};
  for (auto c : cases) EXPECT_EQ(PopularityRating::ClampDays(c.days), c.want) << c.days;
}

TEST_F(Popularity, DueTestReadsThePackedDateAndTheStoredDays) {
  start();
  const auto packedAt = [](std::int64_t ms) { return std::to_string(PackedDate::Pack(PackedDate::TicksFromUnixMillis(ms))); };
  struct Case {
    const char* what;
    std::string date;
    std::optional<int> days;
    bool due;
  } cases[] = {
      {"no date yet", "", 3, true},
      {"a day ago, one day (default)", packedAt(kNoon - kDayMs - 1), std::nullopt, true},
      {"half a day ago, one day", packedAt(kNoon - kDayMs / 2), 1, false},
      {"six days ago, seven days", packedAt(kNoon - 6 * kDayMs), 7, false},
      {"eight days ago, seven days", packedAt(kNoon - 8 * kDayMs), 7, true},
      {"exactly seven days ago, seven days", packedAt(kNoon - 7 * kDayMs), 7, false},
      {"two days ago, zero days stored", packedAt(kNoon - 2 * kDayMs), 0, true},
      {"an hour ago, zero days stored", packedAt(kNoon - kDayMs / 24), 0, false},
      {"two days ago, negative days", packedAt(kNoon - 2 * kDayMs), -40, true},
      {"400 days ago, a huge count", packedAt(kNoon - 400 * kDayMs), 2'000'000'000, true},
      {"300 days ago, a huge count", packedAt(kNoon - 300 * kDayMs), 2'000'000'000, false},
      {"two years ahead (clock set back)", packedAt(kNoon + 730 * kDayMs), 7, true},
      {"not a number", "yesterday", 7, true},
  };
  for (const auto& c : cases) {
    eng::Prefs::deleteAll();
    if (!c.date.empty()) eng::Prefs::setString(PopularityRating::dataNextCheckDatePref, c.date);
    if (c.days) eng::Prefs::setInt(PopularityRating::delayDaysCheckDataPref, *c.days);
    EXPECT_EQ(PopularityRating::IsShouldDownloadData(), c.due) << c.what;
  }
}

TEST_F(Popularity, FirstStartDownloadsStoresTheDateAndDaysAndTheNextDownloadWaitsThoseDays) {
  startWith(data(4, 3));
  EXPECT_EQ(served, 1);
  EXPECT_EQ(last_url, "http://data.test/ZellData/AndroidPriorityGames.json");
  EXPECT_EQ(eng::Prefs::getString(PopularityRating::dataNextCheckDatePref),
            std::to_string(PackedDate::Pack(PackedDate::TicksFromUnixMillis(kNoon))));
  EXPECT_EQ(eng::Prefs::getInt(PopularityRating::delayDaysCheckDataPref), 3);
  // Newer than the plug-in's: stored, handed over, the position worked out and reported.
  EXPECT_EQ(storedFile(dataDir()), data(4, 3));
  EXPECT_EQ(standins::priority().stored_version, 4);
  EXPECT_EQ(calls(kPriority, "loadPopularityData").size(), 1u);
  EXPECT_TRUE(standins::priority().notifications_built);
  EXPECT_EQ(standins::priority().notification_style, 1);
  EXPECT_EQ(ratingReports(), std::vector<std::string>{"Rating:3"});

  startWith(data(5, 3), false, kNoon + 2 * kDayMs);  // too early: the stored copy
  EXPECT_EQ(served, 0);
  EXPECT_TRUE(calls(kPriority, "loadPopularityData").empty());
  startWith(data(5, 3), false, kNoon + 3 * kDayMs + 1000);  // the first start after three days
  EXPECT_EQ(served, 1);
  EXPECT_EQ(standins::priority().stored_version, 5);
}

TEST_F(Popularity, ASameVersionAnswerTakesThePlugInsLastPosition) {
  startWith(data(4, 2));
  ASSERT_EQ(standins::priority().last_position, 3);
  std::optional<std::int32_t> seen;
  startWith(data(4, 2), false, kNoon + 3 * kDayMs, [&seen] {
    PopularityRating::AddOnInitialize([&seen](const PopularityData& d, PopularityRating& h) {
      EXPECT_EQ(d.version, 4);
      seen = h.positionLocal;
    });
  });
  EXPECT_EQ(served, 1);
  EXPECT_TRUE(calls(kPriority, "loadPopularityData").empty());
  EXPECT_EQ(calls(kPriority, "getLastPriorityPosition").size(), 1u);
  EXPECT_EQ(seen, 3);
  EXPECT_TRUE(ratingReports().empty());
  // The date still moves on: a successful download.
  EXPECT_EQ(eng::Prefs::getString(PopularityRating::dataNextCheckDatePref),
            std::to_string(PackedDate::Pack(PackedDate::TicksFromUnixMillis(kNoon + 3 * kDayMs))));
}

TEST_F(Popularity, AnEmptyDataPathLogsTheErrorAndStillHandsTheDataOn) {
  startWith(data(6, 7), false, kNoon, [] {
    eng::android::StandIns::define(kPriority).method("getPopularityDataPath",
                                                     [](eng::android::JavaObject&, const eng::android::Args&) {
                                                       return eng::android::Value(std::string());
                                                     });
  });
  EXPECT_EQ(countLog("PopularityRating: Can not be saved because native GetPopularityDataPath() is empty."), 1);
  EXPECT_TRUE(calls(kPriority, "setStoredDataVersion").empty());
  EXPECT_FALSE(fs::exists(dataDir() / "Priority" / "LocalPriorityGames.json"));
  EXPECT_EQ(calls(kPriority, "loadPopularityData").size(), 1u);
  EXPECT_EQ(ratingReports(), std::vector<std::string>{"Rating:3"});
}

TEST_F(Popularity, EveryNetworkFaultLeavesTheStoredCopyInUse) {
  startWith(data(4, 1));  // the device holds version 4
  const std::string check_date = eng::Prefs::getString(PopularityRating::dataNextCheckDatePref);
  struct Case {
    const char* what;
    std::optional<std::string> answer;
    bool fails;
  } cases[] = {
      {"404", "HTTP 404", true},
      {"500", "HTTP 500", true},
      {"timeout", "Timeout was reached", true},
      {"truncated transfer", "Transferred a partial file", true},
      {"huge", "the answer is longer than 1048576 bytes", true},
      {"empty answer", "", false},
      {"garbage", "<html>Service Unavailable</html>", false},
      {"truncated JSON", data(9, 1).substr(0, 20), false},
      {"a JSON list", "[1, 2, 3]", false},
  };
  std::int64_t now = kNoon;
  for (const auto& c : cases) {
    now += 2 * kDayMs;  // always due
    std::optional<std::int32_t> version;
    startWith(c.answer, c.fails, now, [&version] {
      PopularityRating::AddOnInitialize([&version](const PopularityData& d, PopularityRating&) { version = d.version; });
    });
    EXPECT_EQ(served, 1) << c.what;
    EXPECT_EQ(version, 4) << c.what;  // the stored copy, not the shipped one
    EXPECT_TRUE(calls(kPriority, "loadPopularityData").empty()) << c.what;
    EXPECT_EQ(eng::Prefs::getString(PopularityRating::dataNextCheckDatePref), check_date) << c.what;
    EXPECT_EQ(storedFile(dataDir()), data(4, 1)) << c.what;
  }
}

TEST_F(Popularity, ServedDaysAreClampedAndAVersionThatIsNoNumberIsIgnored) {
  struct Case {
    nlohmann::json days;
    int want;
  } cases[] = {{0, 1}, {-5, 1}, {100000, 365}, {nlohmann::json::parse("18446744073709551615"), 365},
               {1e30, 365}, {"seven", 1}, {nullptr, 1}, {12, 12}};
  std::int64_t now = kNoon;
  for (const auto& c : cases) {
    now += 400 * kDayMs;
    startWith(data(1, c.days), false, now);
    EXPECT_EQ(eng::Prefs::getInt(PopularityRating::delayDaysCheckDataPref), c.want) << c.days.dump();
  }

  nlohmann::json j = nlohmann::json::parse(data(1, 7));
  for (nlohmann::json bad : {nlohmann::json("99"), nlohmann::json(2.5), nlohmann::json::parse("9999999999")}) {
    j["version"] = bad;
    now += 400 * kDayMs;
    startWith(j.dump(), false, now);
    EXPECT_EQ(served, 1);
    EXPECT_TRUE(calls(kPriority, "loadPopularityData").empty()) << bad.dump();
    EXPECT_EQ(countLog("version is not a whole number"), 1) << bad.dump();
    EXPECT_EQ(eng::Prefs::getInt(PopularityRating::delayDaysCheckDataPref), 7);
  }
}

TEST_F(Popularity, WithoutADownloadTheShippedDataAreUsedAndABrokenStoredFileFallsBackToThem) {
  start();  // no data server configured
  game->step(3);
  EXPECT_FALSE(eng::Prefs::hasKey(PopularityRating::dataNextCheckDatePref));
  EXPECT_EQ(eng::Prefs::getInt(PopularityRating::delayDaysCheckDataPref), 7);  // the shipped data's
  EXPECT_EQ(standins::priority().stored_version, 1);
  EXPECT_EQ(ratingReports(), std::vector<std::string>{"Rating:3"});

  {
    std::ofstream out(dataDir() / "Priority" / "LocalPriorityGames.json", std::ios::trunc);
    out << "{\"version\": 3, \"rat";
  }
  std::optional<std::int32_t> version;
  start(nullptr, [&version] {
    PopularityRating::AddOnInitialize([&version](const PopularityData& d, PopularityRating&) { version = d.version; });
  });
  game->step(3);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(countLog("are broken; the shipped data are used"), 1);
}

TEST_F(Popularity, NoDataAnywhereStopsTheModuleWithoutNotifyingAnyone) {
  const eng::testing::AssetRoot root("fb-popularity-empty");
  root.write("resources/ZellPriorityGames.json", "");
  bool notified = false;
  start(nullptr, [&notified] { PopularityRating::AddOnInitialize([&notified](auto&, auto&) { notified = true; }); },
        {root.path()});
  game->step(3);
  EXPECT_EQ(countLog("PopularityRating: PopularityData not found. Initialization Popularity modules are canceled."), 1);
  EXPECT_FALSE(notified);
  EXPECT_FALSE(eng::Prefs::hasKey(PopularityRating::delayDaysCheckDataPref));
  game.reset();  // before its root goes
}

TEST_F(Popularity, ARatingListNotFoundCountsAsNotListedAndNothingIsRebuiltOrReported) {
  PopularityRating* handler = nullptr;
  start(nullptr, [&handler] {
    eng::android::StandIns::define(kPriority).method(
        "setPriorityList", [](eng::android::JavaObject&, const eng::android::Args&) { return eng::android::Value(-10); });
    PopularityRating::AddOnInitialize([&handler](auto&, PopularityRating& h) {
      handler = &h;
      EXPECT_EQ(h.positionInRatingList, -1);
    });
  });
  game->step(3);
  EXPECT_NE(handler, nullptr);
  EXPECT_EQ(countLog("PopularityRating: Rating list not found. Try call InitPopularityData() before InitRatingList()."), 1);
  EXPECT_TRUE(calls(kPriority, "buildNotification").empty());
  EXPECT_TRUE(calls(kPriority, "setPriorityPosition").empty());
  EXPECT_TRUE(ratingReports().empty());
}

TEST_F(Popularity, AnAppOutsideTheTopSevenIsReportedAsNotPopular) {
  const std::vector<std::string> long_list = {"a.1", "a.2", "a.3", "a.4", "a.5", "a.6", "a.7", kSelf};
  startWith(data(3, 1, long_list));
  EXPECT_EQ(ratingReports(), std::vector<std::string>{"Rating:Not popular"});
  struct Case {
    int position;
    const char* text;
  } cases[] = {{1, "Rating:1"}, {7, "Rating:7"}, {8, "Rating:Not popular"}, {0, "Rating:Not popular"}, {-1, "Rating:Not popular"}};
  for (auto c : cases) EXPECT_EQ(PopularityRating::RatingText(c.position), c.text);
}

TEST_F(Popularity, PlatformsDecideTheHandler) {
  struct Case {
    eng::RuntimePlatform platform;
    bool handler, android;
  } cases[] = {{eng::RuntimePlatform::Android, true, true},
               {eng::RuntimePlatform::LinuxPlayer, true, true},
               {eng::RuntimePlatform::WindowsPlayer, true, false},
               {eng::RuntimePlatform::OSXPlayer, true, false},
               {eng::RuntimePlatform::IPhonePlayer, false, false}};
  start();
  for (auto c : cases) {
    eng::Platform::overridePlatform(c.platform);
    auto h = PopularityRating::Builder();
    EXPECT_EQ(h != nullptr, c.handler);
    EXPECT_EQ(dynamic_cast<PopularityRatingAndroid*>(h.get()) != nullptr, c.android);
    if (h && !c.android) {
      EXPECT_EQ(h->GetLastRatingPosition(), -1);
      EXPECT_EQ(h->GetStoredDataVersion(), std::numeric_limits<std::int32_t>::max());
    }
  }
}

TEST_F(Popularity, OnAPlatformWithoutAHandlerTheStartUpDoesNothing) {
  eng::Platform::overridePlatform(eng::RuntimePlatform::IPhonePlayer);
  startWith(data(2, 1));
  EXPECT_EQ(served, 0);
  EXPECT_FALSE(eng::Prefs::hasKey(PopularityRating::delayDaysCheckDataPref));
  EXPECT_FALSE(eng::Prefs::hasKey(PopularityRating::dataNextCheckDatePref));
}

TEST_F(Popularity, AMissingPlugInIsLoggedAndTheModuleKeepsOnlyItsDates) {
  startWith(data(2, 4), false, kNoon, [] { eng::android::StandIns::setMissing(kPriority); });
  EXPECT_EQ(countLog("PopularityData: com.zellplugins.priorityapp.Priority class not found!"), 2);  // object and language
  EXPECT_EQ(eng::Prefs::getInt(PopularityRating::delayDaysCheckDataPref), 4);
  EXPECT_TRUE(eng::Prefs::hasKey(PopularityRating::dataNextCheckDatePref));
  EXPECT_TRUE(ratingReports().empty());
}

}  // namespace
