// The promo module against a real HTTP server on the loopback address: a fresh set is cached and
// ordered by weight, installed apps and this app are dropped, the next request waits a day, a dead
// server gets five attempts and stores no date, every network fault and every garbage answer leaves
// the last good cache as it was, hostile identifiers never become files, and each icon is announced
// once.

#include "engagement/PromoModule.h"
#include "engagement/PromoTestGame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Prefs.h"
#include "engine/core/Trace.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/ConstSettings.h"
#include "tests/support/LoopbackHttpServer.h"
#include "BuildPaths.h"

namespace {

namespace fs = std::filesystem;
using Zell::Engagement::DesktopPackages;
using Zell::Engagement::PackageData;
using Zell::Engagement::PromoClock;
using Zell::Engagement::PromoModule;

constexpr const char* kSetPath = "/Scr/getpromosetjson.php";

struct App {
  std::string bundle;
  double weight;
  std::string icon;  // path on the server ("" for none)
};

std::string setBody(const std::vector<App>& apps, const std::string& pub = "ZellPub", const std::string& base = "") {
  nlohmann::json set = nlohmann::json::array();
  for (const auto& a : apps)
    set.push_back({{"app_bundle", a.bundle},
                   {"app_alias", a.bundle},
                   {"app_name", "Name of " + a.bundle},
                   {"app_weight", a.weight},
                   {"icon_url", a.icon.empty() ? std::string() : base + a.icon}});
  return nlohmann::json{{"promo_set", set}, {"pub", pub}}.dump();
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PromoTest : public ::testing::Test {
 public:
  void SetUp() override { dir = eng::testing::HeadlessGame::makeTempDir("fb-promo"); }
  void TearDown() override {
    stopGame();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // A game session on the data folder `dir`, asking the loopback server.
  void start(std::function<void()> before_first_frame = nullptr) {
    stopGame();
    announced.clear();
    logs.clear();
    game = std::make_unique<eng::testing::HeadlessGame>(promotest::gameOptions(server, dir));
    ASSERT_TRUE(game->ok());
    trace_token = eng::trace::addListener([this](const nlohmann::json& line) {
      if (line.value("ev", "") == "log") logs.push_back(line.value("text", ""));
    });
    PromoModule::OnPackageReceived.add([this](const PackageData& d) {
      announced.push_back(d.app_bundle);
      if (d.app_icon) icon_widths[d.app_bundle] = d.app_icon->image()->width();
    });
    if (before_first_frame) before_first_frame();
  }
  void stopGame() {
    if (!game) return;
    eng::trace::removeListener(trace_token);
    game.reset();
  }
  // Frames until the module has asked (when it will) and has nothing left to do.
  void settle() {
    ASSERT_TRUE(fbtest::stepUntil(*game, [] { return !PromoModule::Receiving() && !PromoModule::Downloading(); }));
    game->step(5);
  }
  // Frames until the set was requested `n` times and the module is done.
  void settleAfterRequests(std::size_t n) {
    ASSERT_TRUE(fbtest::stepUntil(*game, [&] {
      return server.hits(kSetPath) >= n && !PromoModule::Receiving() && !PromoModule::Downloading();
    }));
    game->step(5);
  }
  int countLog(const std::string& part) const {
    int n = 0;
    for (auto& l : logs) n += l.find(part) != std::string::npos;
    return n;
  }
  fs::path folder() const { return dir / "ZellPromo"; }
  void serveIcons(const std::vector<std::string>& names, int width = 128) {
    for (auto& n : names) server.serve("/icons/" + n + ".png", {200, fbtest::LoopbackHttpServer::png(width, width), "image/png"});
  }
  // A good set of three apps, cached by a first session.
  std::string cacheGoodSet() {
    serveIcons({"a", "b", "c"});
    const std::string body = setBody({{"org.demo.a", 3, "/icons/a.png"}, {"org.demo.b", 2, "/icons/b.png"},
                                      {"org.demo.c", 1, "/icons/c.png"}},
                                     "ZellPub", server.base());
    server.serve(kSetPath, {200, body, "application/json"});
    start();
    settleAfterRequests(1);
    EXPECT_EQ(announced.size(), 3u);
    stopGame();
    return body;
  }

  fbtest::LoopbackHttpServer server;
  fs::path dir;
  std::unique_ptr<eng::testing::HeadlessGame> game;
  int trace_token = 0;
  std::vector<std::string> announced;
  std::map<std::string, int> icon_widths;
  std::vector<std::string> logs;
};

TEST_F(PromoTest, AFreshSetIsCachedOrderedByWeightAndFiltered) {
  const std::string own = Zell::ConstSettings::GetApplicationAlias();
  serveIcons({"heavy", "middle", "light", "zero", "own", "installed"});
  const std::string body = setBody({{"org.demo.light", 0.001, "/icons/light.png"},
                                    {"org.demo.zero", 0, "/icons/zero.png"},
                                    {own, 50, "/icons/own.png"},
                                    {"org.demo.heavy", 1000, "/icons/heavy.png"},
                                    {"org.demo.installed", 500, "/icons/installed.png"},
                                    {"org.demo.middle", 1, "/icons/middle.png"}},
                                   "ZellPub", server.base());
  server.serve(kSetPath, {200, body, "application/json"});
  std::string published;
  start([&] {
    DesktopPackages::SetInstalled({"org.demo.installed"});
    PromoModule::OnAccAliasReceived.add([&](const std::string& p) { published = p; });
  });
  EXPECT_EQ(eng::Prefs::getInt("PromoVersion", -1), 16) << "a fresh install";
  EXPECT_EQ(eng::Prefs::getString("LastPromoUpd", "x"), "");
  const auto before = PromoClock::now();
  settleAfterRequests(1);

  // One signed request for this app.
  ASSERT_EQ(server.hits(kSetPath), 1u);
  const auto req = server.requests().front();
  EXPECT_EQ(req.query.at("bundle"), own);
  EXPECT_EQ(req.query.at("platform"), "0");
  const std::string locale = req.query.at("locale");
  EXPECT_EQ(req.query.at("hash"), Zell::Engagement::Md5Hex(own + "0" + locale + "TestKeyAb"));

  // Weight 0, this app and the installed app are left out; the rest in weight order (this skew makes
  // any other order a one-in-a-thousand draw, and the seed is fixed).
  std::vector<std::string> order;
  for (auto& item : PromoModule::promo_set) order.push_back(item.app_bundle);
  EXPECT_EQ(order, (std::vector<std::string>{"org.demo.heavy", "org.demo.middle", "org.demo.light"}));
  EXPECT_EQ(published, "ZellPub");
  EXPECT_EQ(PromoModule::GetPublisher(), "ZellPub");
  for (auto* icon : {"zero", "own", "installed"}) EXPECT_EQ(server.hits(std::string("/icons/") + icon + ".png"), 0u) << icon;

  // Cached: the answer as received, one PNG per icon; announced once each, with the icon.
  EXPECT_EQ(readFile(folder() / "promo_data.json"), body);
  for (auto* b : {"org.demo.heavy", "org.demo.middle", "org.demo.light"}) {
    EXPECT_TRUE(fs::exists(folder() / (std::string(b) + ".png"))) << b;
    EXPECT_EQ(icon_widths[b], 128) << b;
  }
  std::vector<std::string> sorted = announced;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"org.demo.heavy", "org.demo.light", "org.demo.middle"}));
  EXPECT_FALSE(fs::exists(folder() / "promo_data.json.part"));

  auto items = PromoModule::GetPromoItems(10);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].app_bundle, "org.demo.heavy");
  EXPECT_EQ(items[0].app_name, "Name of org.demo.heavy");
  EXPECT_EQ(PromoModule::GetPromoItems(2).size(), 2u);
  EXPECT_EQ(PromoModule::GetPromoItems(0).size(), 3u);

  // The next request a day and up to 22 hours later, written in the fixed form.
  const std::string next_text = eng::Prefs::getString("LastPromoUpd");
  EXPECT_EQ(next_text.back(), 'Z') << next_text;
  auto next = Zell::Engagement::ParsePromoDate(next_text);
  ASSERT_TRUE(next.has_value());
  EXPECT_GE(*next, before + std::chrono::hours(24) - std::chrono::seconds(2));
  EXPECT_LE(*next, PromoClock::now() + std::chrono::hours(46) + std::chrono::seconds(2));

  // A second answer within the run (asked for despite the timer) announces nothing twice.
  PromoModule::LoadPromoSet("", -1, true);
  settleAfterRequests(2);
  EXPECT_EQ(announced.size(), 3u);
  EXPECT_EQ(server.hits("/icons/heavy.png"), 1u) << "a cached icon is not fetched again";
}

TEST_F(PromoTest, TheNextRequestWaitsForItsDayAndTheCacheServesMeanwhile) {
  const std::string body = cacheGoodSet();
  server.clearRequests();

  // Within the day: no request; the cached set and icons are announced from the folder.
  start();
  game->runSeconds(1);
  settle();
  EXPECT_EQ(server.hits(kSetPath), 0u);
  EXPECT_EQ(server.requests().size(), 0u) << "no icon is downloaded again either";
  EXPECT_EQ(announced.size(), 3u);
  EXPECT_EQ(PromoModule::GetPublisher(), "ZellPub");
  EXPECT_EQ(PromoModule::GetPromoItems(10).size(), 3u);

  // A date in an older locale form still counts: one in the future waits, one in the past asks.
  struct Case {
    std::string date;
    std::size_t requests;
  } cases[] = {{"12/25/2099 1:02:03 AM", 0}, {"25.12.2099 13:02:03", 0}, {"2099-01-01T00:00:00Z", 0},
               {"12/25/2001 1:02:03 PM", 1}, {"not a date", 1}, {"", 1}, {"2001-01-01T00:00:00Z", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    server.clearRequests();
    eng::Prefs::setString("LastPromoUpd", c.date);
    PromoModule::LoadPromoSet("", -1, false);
    settle();
    EXPECT_EQ(server.hits(kSetPath), c.requests);
  }
  EXPECT_EQ(announced.size(), 3u) << "a second answer announces nothing again";
  EXPECT_EQ(readFile(folder() / "promo_data.json"), body);
}

TEST_F(PromoTest, FiveAttemptsThenAWarningAndNoDate) {
  server.fault(kSetPath, fbtest::HttpFault::ServerError);
  start();
  settleAfterRequests(5);
  game->runSeconds(12);  // no sixth attempt after the retry delay
  EXPECT_EQ(server.hits(kSetPath), 5u);
  EXPECT_EQ(countLog("PromoModule: Receive PromoSet from Zell server failed: HTTP 500"), 1);
  EXPECT_EQ(eng::Prefs::getString("LastPromoUpd", "x"), "") << "no date: the next start asks again";
  EXPECT_FALSE(fs::exists(folder() / "promo_data.json"));
  EXPECT_TRUE(announced.empty());

  // The next start asks again, and a good answer then goes through.
  serveIcons({"a"});
  server.serve(kSetPath, {200, setBody({{"org.demo.a", 1, "/icons/a.png"}}, "P", server.base()), "application/json"});
  start();
  settleAfterRequests(6);
  EXPECT_EQ(announced, (std::vector<std::string>{"org.demo.a"}));
}

TEST_F(PromoTest, EveryFaultLeavesTheLastGoodCacheIntact) {
  const std::string good = cacheGoodSet();
  const std::string icon_before = readFile(folder() / "org.demo.a.png");
  using fbtest::HttpFault;
  struct Case {
    const char* name;
    HttpFault fault;
    bool answered;  // a 200 answer (postpones the next request), else five failed attempts
  } cases[] = {
      {"404", HttpFault::NotFound, false},          {"500", HttpFault::ServerError, false},
      {"timeout", HttpFault::Silent, false},        {"slow trickle", HttpFault::SlowTrickle, false},
      {"truncated", HttpFault::Truncated, false},   {"huge", HttpFault::Huge, false},
      {"other scheme", HttpFault::RedirectToOtherScheme, false},
      {"garbage", HttpFault::Garbage, true},
  };
  // One session: the cached set is shown, then the server fails in every way in turn.
  start();
  settle();
  ASSERT_EQ(announced.size(), 3u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    logs.clear();
    server.fault(kSetPath, c.fault);
    eng::Prefs::setString("LastPromoUpd", "");
    PromoModule::LoadPromoSet("", -1, false);
    settleAfterRequests(c.answered ? 1 : 5);
    EXPECT_EQ(server.hits(kSetPath), c.answered ? 1u : 5u);
    EXPECT_EQ(readFile(folder() / "promo_data.json"), good);
    EXPECT_EQ(readFile(folder() / "org.demo.a.png"), icon_before);
    EXPECT_EQ(PromoModule::GetPromoItems(10).size(), 3u) << "the cached apps are still shown";
    EXPECT_EQ(PromoModule::GetPublisher(), "ZellPub");
    const std::string next = eng::Prefs::getString("LastPromoUpd");
    if (c.answered) {
      EXPECT_FALSE(next.empty()) << "an answer that does not parse still waits a day";
      EXPECT_EQ(countLog("PromoModule: ParsePromoSet failed"), 1);
    } else {
      EXPECT_TRUE(next.empty());
      EXPECT_EQ(countLog("PromoModule: Receive PromoSet from Zell server failed"), 1);
    }
  }
  EXPECT_EQ(announced.size(), 3u);
  stopGame();
  // The next start still finds the last good set.
  server.clearRequests();
  start();
  settle();
  EXPECT_EQ(announced.size(), 3u);
  // Nothing was left beside the cache file.
  for (auto& e : fs::directory_iterator(folder())) EXPECT_EQ(e.path().extension(), e.path().extension() == ".json" ? ".json" : ".png") << e.path();
}

TEST_F(PromoTest, HostileIdentifiersNeverBecomeFilesAndBadIconsAreNeverAnnounced) {
  serveIcons({"ok"});
  serveIcons({"small"}, 64);
  server.fault("/icons/broken.png", fbtest::HttpFault::ServerError);
  server.fault("/icons/garbage.png", fbtest::HttpFault::Garbage);
  serveIcons({"evil"});
  const std::string body = setBody({{"../../prefs", 5, "/icons/evil.png"},
                                    {"org.demo/../../x", 5, "/icons/evil.png"},
                                    {"..", 5, "/icons/evil.png"},
                                    {".hidden", 5, "/icons/evil.png"},
                                    {"org.demo.ok", 5, "/icons/ok.png"},
                                    {"org.demo.small", 4, "/icons/small.png"},
                                    {"org.demo.broken", 3, "/icons/broken.png"},
                                    {"org.demo.garbage", 2, "/icons/garbage.png"},
                                    {"org.demo.file", 1, ""}},
                                   "ZellPub", server.base());
  // An icon address on another scheme is refused by the web requests themselves.
  auto j = nlohmann::json::parse(body);
  j["promo_set"].back()["icon_url"] = "file:///etc/hostname";
  server.serve(kSetPath, {200, j.dump(), "application/json"});
  start();
  settleAfterRequests(1);
  EXPECT_EQ(announced, (std::vector<std::string>{"org.demo.ok"}));
  EXPECT_EQ(server.hits("/icons/evil.png"), 0u);
  EXPECT_EQ(server.hits("/icons/small.png"), 1u) << "a small icon is refused, not asked again";
  EXPECT_EQ(server.hits("/icons/broken.png"), 3u) << "a failing download is tried three times";
  EXPECT_EQ(server.hits("/icons/garbage.png"), 1u);
  EXPECT_GE(countLog("is left out (not a package identifier)"), 4);
  EXPECT_EQ(countLog("is 64 pixels wide"), 1);
  std::vector<std::string> files;
  for (auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), dir).string());
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    EXPECT_TRUE(f.rfind("ZellPromo/", 0) != 0 || f == "ZellPromo/promo_data.json" || f == "ZellPromo/org.demo.ok.png")
        << f;
    EXPECT_EQ(f.find("prefs.png"), std::string::npos) << f;
  }
  // A later answer within the run does not try the refused icons again.
  PromoModule::LoadPromoSet("", -1, true);
  settleAfterRequests(2);
  EXPECT_EQ(server.hits("/icons/small.png"), 1u);
  EXPECT_EQ(server.hits("/icons/broken.png"), 3u);
  EXPECT_EQ(announced.size(), 1u);
}

}  // namespace
