// The popularity download against a real HTTP server on the loopback interface: the answer as the
// data server gives it, and every fault a network brings.
#include "engagement/popularity/PopularityRating.h"

#include <fstream>

#include "engagement/ServiceFixture.h"
#include "engine/core/Prefs.h"
#include "engine/platform/Platform.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

using namespace Zell::Engagement;
using servicetest::ServiceTest;
namespace standins = eng::android::standins;

constexpr const char* kPath = "/ZellData/AndroidPriorityGames.json";
constexpr const char* kPriority = PopularityRatingAndroid::native_class_name;

std::string data(int version, int days) {
  return nlohmann::json{{"version", version},
                        {"delayUpdateDays", days},
                        {"rating", {"com.other.one", eng::Platform::kDefaultPackageIdentifier}}}
      .dump();
}

class PopularityDownload : public ServiceTest {
 protected:
  // A start whose download is due, against the server; returns when the module has initialised.
  void startAgainstServer(std::int64_t now_ms) {
    initialized_version.reset();
    start([this](eng::EngineConfig& c) { c.options["--popularity-host"] = server.url("/ZellData/"); },
          [this, now_ms] {
            PackedDate::SetNowForTests(now_ms);
            eng::Platform::overrideReachability(eng::NetworkReachability::ViaLocalAreaNetwork);
            PopularityData::request_options().total_timeout = 1;  // the silent server
            PopularityRating::AddOnInitialize(
                [this](const PopularityData& d, PopularityRating&) { initialized_version = d.version; });
          });
    ASSERT_TRUE(fbtest::stepUntil(*game, [this] { return initialized_version.has_value(); }));
  }

  fbtest::LoopbackHttpServer server;
  std::optional<std::int32_t> initialized_version;
};

TEST_F(PopularityDownload, TheServedDataAreStoredAndHandedOnAndEveryFaultLeavesTheStoredCopyInUse) {
  constexpr std::int64_t kDay = 86'400'000;
  std::int64_t now = 1798200000000;
  server.serve(kPath, {200, data(4, 2), "application/json"});
  startAgainstServer(now);
  EXPECT_EQ(server.hits(kPath), 1u);
  EXPECT_EQ(initialized_version, 4);
  EXPECT_EQ(standins::priority().stored_version, 4);
  EXPECT_EQ(calls(kPriority, "loadPopularityData").size(), 1u);
  EXPECT_EQ(eng::Prefs::getInt(PopularityRating::delayDaysCheckDataPref), 2);
  const std::string check_date = eng::Prefs::getString(PopularityRating::dataNextCheckDatePref);
  ASSERT_FALSE(check_date.empty());

  fbtest::HttpFaultOptions small;
  small.huge_bytes = 4 * 1024 * 1024;  // past the download's 1 MiB limit, quick to send
  fbtest::HttpFaultOptions chunked = small;
  chunked.huge_declares_length = false;
  struct Case {
    const char* what;
    fbtest::HttpFault fault;
    fbtest::HttpFaultOptions options;
  } cases[] = {
      {"404", fbtest::HttpFault::NotFound, {}},
      {"500", fbtest::HttpFault::ServerError, {}},
      {"timeout", fbtest::HttpFault::Silent, {}},
      {"truncated", fbtest::HttpFault::Truncated, {}},
      {"garbage", fbtest::HttpFault::Garbage, {}},
      {"huge", fbtest::HttpFault::Huge, small},
      {"huge without a length", fbtest::HttpFault::Huge, chunked},
  };
  for (const auto& c : cases) {
    now += 3 * kDay;  // due again
    server.fault(kPath, c.fault, c.options);
    server.clearRequests();
    startAgainstServer(now);
    EXPECT_EQ(server.hits(kPath), 1u) << c.what;
    EXPECT_EQ(initialized_version, 4) << c.what;  // the stored copy
    EXPECT_TRUE(calls(kPriority, "loadPopularityData").empty()) << c.what;
    EXPECT_EQ(eng::Prefs::getString(PopularityRating::dataNextCheckDatePref), check_date) << c.what;
    EXPECT_EQ(countLog("PopularityData: "), 1) << c.what;
  }

  // The server is back with newer data: the next start takes them.
  now += 3 * kDay;
  server.serve(kPath, {200, data(5, 9), "application/json"});
  startAgainstServer(now);
  EXPECT_EQ(initialized_version, 5);
  EXPECT_EQ(standins::priority().stored_version, 5);
  EXPECT_EQ(eng::Prefs::getInt(PopularityRating::delayDaysCheckDataPref), 9);
}

TEST_F(PopularityDownload, NothingIsAskedOfTheServerBeforeTheDaysHavePassedOrWithoutANetwork) {
  std::int64_t now = 1798200000000;
  server.serve(kPath, {200, data(2, 5), "application/json"});
  startAgainstServer(now);
  ASSERT_EQ(server.hits(kPath), 1u);
  startAgainstServer(now + 4 * 86'400'000LL);
  EXPECT_EQ(server.hits(kPath), 1u);
  EXPECT_EQ(initialized_version, 2);

  initialized_version.reset();
  start([this](eng::EngineConfig& c) { c.options["--popularity-host"] = server.url("/ZellData/"); },
        [this, now] {
          PackedDate::SetNowForTests(now + 6 * 86'400'000LL);
          eng::Platform::overrideReachability(eng::NetworkReachability::NotReachable);
          PopularityRating::AddOnInitialize([this](const PopularityData& d, PopularityRating&) { initialized_version = d.version; });
        });
  game->step(4);
  EXPECT_EQ(server.hits(kPath), 1u);
  EXPECT_EQ(initialized_version, 2);
}

}  // namespace
