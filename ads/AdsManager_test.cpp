// The ads manager and its providers: the registry in the configured order, unit ids from the
// settings, providers tried in order when one has nothing to show, callbacks from another thread
// announced on the main thread, the reward delivered once, and a full-screen ad covering the game.

#include "ads/AdsFixture.h"

#include <thread>

#include "ads/AdsSettings.h"
#include "ads/NetworkProviders.h"
#include "engine/core/CommandLine.h"
#include "engine/core/CoveringView.h"
#include "engine/core/Input.h"
#include "engine/input/Inject.h"
#include "engine/testing/TempDir.h"
#include "engine/ui/Canvas.h"
#include "engine/platform/Platform.h"
#include "framework/pause/PauseManager.h"

using namespace adstest;

namespace {

// Names in registry order, so one comparison checks the selection, the order and the absence of
// duplicates.
std::vector<std::string> providerNames() {
  std::vector<std::string> out;
  for (auto& p : AdsManager::ad_providers) out.push_back(p->ToString());
  return out;
}

}  // namespace

// Checks the list built from the settings first, then rebuilds it by hand for the mobile platform
// and sends a request through that second list.
TEST_F(AdsTest, TheRegistryFollowsTheConfiguredOrderWithoutDuplicatesOrMissingNetworks) {
  start();
  // Configured: AdmobPlugin, GoogleAds, Kidoz (no provider), AdmobPlugin (again), HomeAds.
  EXPECT_EQ(providerNames(), (std::vector<std::string>{"AdmobPlugin", "GoogleAds", "HomeAds"}));
  // HomeAds is fifth in the configuration but third in the list, as the skipped entries take no
  // place.
  EXPECT_EQ(AdsManager::home_ads_index, 2);
  EXPECT_EQ(countLog("@ Ads @ Initializing providers count 3"), 1);

  // The Android build makes the network providers, which show nothing.
  eng::Platform::overridePlatform(eng::RuntimePlatform::Android);
  // CreateProvider reads the platform during this call, so the override is needed only around it;
  // the rest of the test runs as desktop again. Appodeal has no provider on either platform and
  // drops out.
  AdsManager::SetProviders({AdNetwork::HomeAds, AdNetwork::Appodeal, AdNetwork::MidGAD, AdNetwork::HighGAD});
  eng::Platform::overridePlatform(std::nullopt);
  EXPECT_EQ(providerNames(), (std::vector<std::string>{"HomeAds", "MidGAD", "HighGAD"}));
  EXPECT_EQ(AdsManager::home_ads_index, 0);
  EXPECT_NE(dynamic_cast<HomeAdsProvider*>(AdsManager::ad_providers[0].get()), nullptr);
  // Index 2 is HighGAD because the skipped Appodeal leaves no gap. It asks for two ids, whereas
  // GoogleAds below also wants a rewarded one.
  EXPECT_EQ(AdsManager::ad_providers[2]->GetNecessaryParams(),
            (std::vector<std::string>{"HIGHGAD_BANNER_ID", "HIGHGAD_INTERSTITIAL_ID"}));
  EXPECT_EQ(GoogleAdsProvider().GetNecessaryParams(),
            (std::vector<std::string>{"GOOGLEADS_BANNER_ID", "GOOGLEADS_INTERSTITIAL_ID", "GOOGLEADS_REWARDED_ID"}));
  int closed = 0;
  ManagerGoogle::AddOnInterstitialClosed([&] { ++closed; });
  // The hub's handlers survived the SetProviders call, so the request counts as handled even
  // though none of the new providers can show an ad.
  EXPECT_TRUE(ManagerGoogle::ShowInterstitial(true, true)) << "handed to the ads manager";
  // The closing is queued on the main-thread dispatcher, so it takes a frame to arrive.
  game->step();
  EXPECT_EQ(closed, 1) << "nobody could show one: the waiting caller is released";
}

TEST_F(AdsTest, UnitIdsResolveFromTheSettings) {
  start();
  struct Case {
    std::string key;
    std::optional<std::string> id;
  };
  // The MIDGAD key has to stay last: the log is cleared before each case, and the message count
  // after the loop sees only what the last one wrote.
  const std::vector<Case> cases = {
      {"ADMOBPLUGIN_BANNER_ID", AdsSettings::ADMOB_BANNER_DEMO},
      {"ADMOBPLUGIN_INTERSTITIAL_ID", AdsSettings::ADMOB_INTERSTITIAL_DEMO},
      {"GOOGLEADS_BANNER_ID", "unit-google-banner"},
      {"GOOGLEADS_INTERSTITIAL_ID", "unit-google-interstitial"},  // the empty entry before it is skipped
      {"GOOGLEADS_REWARDED_ID", std::nullopt},                     // "DEMO" on a rewarded key gives nothing
      {"HOMEADS_BANNER_ID", AdsSettings::HOME_BANNER},
      {"HOMEADS_INTERSTITIAL_ID", AdsSettings::HOME_INTERSTITIAL},
      {"MIDGAD_BANNER_ID", std::nullopt},                          // not configured
  };
  for (const auto& c : cases) {
    log.clear();
    AdParams got = AdsSettings::GetSettings({c.key});
    if (c.id) {
      EXPECT_EQ(got[c.key], *c.id) << c.key;
    } else {
      // Uses count rather than [], which would insert an empty entry for the missing key.
      EXPECT_EQ(got.count(c.key), 0u) << c.key;
    }
  }
  EXPECT_EQ(countLog("@ Ads @ AdsSettings: no settings found for param MIDGAD_BANNER_ID"), 1);
  // Each stand-in received its own ids.
  auto inits = events("provider", "Init");
  // One Init per provider, in list order: 0 is AdmobPlugin, 1 GoogleAds, 2 HomeAds.
  ASSERT_EQ(inits.size(), 3u);
  EXPECT_EQ(inits[1]["ids"]["GOOGLEADS_BANNER_ID"], "unit-google-banner");
  EXPECT_EQ(inits[2]["ids"]["HOMEADS_INTERSTITIAL_ID"], AdsSettings::HOME_INTERSTITIAL);
}

TEST_F(AdsTest, ProvidersAreTriedInOrderWhenOneHasNothingToShow) {
  struct Case {
    const char* option;
    bool home;
    std::vector<std::string> asked;  // networks asked for the interstitial, in order
    const char* shown_by;            // "" when none could
  };
  // A mode without a network name applies to all of them. In the last case HomeAds appears twice
  // among those asked: once as the preferred provider and once in its turn in the list.
  const std::vector<Case> cases = {
      {"", false, {"AdmobPlugin"}, "AdmobPlugin"},
      {"AdmobPlugin=nofill", false, {"AdmobPlugin", "GoogleAds"}, "GoogleAds"},
      {"AdmobPlugin=nofill,GoogleAds=fail", false, {"AdmobPlugin", "GoogleAds", "HomeAds"}, "HomeAds"},
      {"AdmobPlugin=timeout,GoogleAds=nofill", false, {"AdmobPlugin", "GoogleAds", "HomeAds"}, "HomeAds"},
      {"", true, {"HomeAds"}, "HomeAds"},
      {"nofill", true, {"HomeAds", "AdmobPlugin", "GoogleAds", "HomeAds"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("--ads ") + c.option + (c.home ? " (house ads first)" : ""));
    // Events of the previous case would otherwise count as this one's.
    ads.clear();
    start(c.option);
    // The banner goes to the first network in order that has one (house ads first when asked).
    ManagerGoogle::ShowSmallBanner(c.home, AdPosition::Bottom_Centered);
    // The selection pass calls ShowBannerAd on every provider, mostly with false, so only events
    // with `shown` set tell who has the banner.
    std::string banner_by;
    for (auto& e : events("provider", "ShowBannerAd"))
      if (e["shown"].get<bool>()) banner_by = e["net"];
    EXPECT_EQ(banner_by, c.shown_by);

    int closed = 0, shown = 0;
    ManagerGoogle::AddOnInterstitialClosed([&] { ++closed; });
    ManagerGoogle::AddOnInterstitialShown([&] { ++shown; });
    EXPECT_TRUE(ManagerGoogle::ShowInterstitial(c.home, true));
    // The providers are asked inside the ShowInterstitial call, so the events can be read before
    // the next frame; only the notifications need the step further down.
    std::vector<std::string> asked;
    std::string by;
    for (auto& e : events("provider", "ShowInterstitialAd")) {
      asked.push_back(e["net"]);
      if (e["shown"].get<bool>()) by = e["net"];
    }
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(by, c.shown_by);
    game->step();
    // Exactly one of the two arrives: shown while the ad is still open, or closed when nobody had
    // one.
    EXPECT_EQ(shown, by.empty() ? 0 : 1);
    EXPECT_EQ(closed, by.empty() ? 1 : 0);
    EXPECT_EQ(screen().stripVisible(StandInAdScreen::Strip::Banner), false) << "no banner beside a full-screen ad";
    // Ends this game before the next start. The assignment in start() builds the new game before
    // it drops the old one, so without this two games would share the static ad state, and the old
    // one's shut-down would hit the new one.
    game.reset();
  }
}

// Follows a silent network from its first load through the time-out to the next attempt, with
// another provider filling in meanwhile.
TEST_F(AdsTest, ANetworkThatDoesNotAnswerIsGivenUpAndAskedAgainLater) {
  start("HomeAds=timeout");
  auto* home = dynamic_cast<DesktopAdProvider*>(AdsManager::ad_providers[2].get());
  ASSERT_NE(home, nullptr);
  // The start waited for every first load to be answered: the silent network's ends with the time-out.
  EXPECT_EQ(home->loadState(DesktopAdProvider::Kind::Interstitial), DesktopAdProvider::Load::Failed);
  EXPECT_GE(eng::Time::unscaledTime(), 4.0);
  auto answers = events("provider", "loaded");
  ASSERT_FALSE(answers.empty());
  // The other two answer sooner, so the last recorded answer belongs to the silent one.
  EXPECT_EQ(answers.back()["net"], "HomeAds");
  EXPECT_EQ(answers.back()["result"], "timeout");
  // Asked first for house ads, it has none; the next in order shows.
  EXPECT_TRUE(ManagerGoogle::ShowInterstitial(true, true));
  auto asked = events("provider", "ShowInterstitialAd");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0]["net"], "HomeAds");
  EXPECT_FALSE(asked[0]["shown"].get<bool>());
  EXPECT_EQ(asked[1]["net"], "AdmobPlugin");
  EXPECT_TRUE(asked[1]["shown"].get<bool>());
  // The ad can only be closed once it offers to, so the test waits for that first.
  ASSERT_TRUE(game->runUntil([] { return StandInAdScreen::instance()->closeOffered(); }, 5));
  screen().close();
  // Counted after the close, so a load that closing itself may have started is not taken for the
  // new attempt. The wait of 12 seconds leaves two beyond the request interval of 10.
  const auto loads = events("provider", "load").size();
  ASSERT_TRUE(game->runUntil([&] { return events("provider", "load").size() > loads; }, 12));
  EXPECT_EQ(events("provider", "load").back()["net"], "HomeAds") << "tried again after the request interval";
}

TEST_F(AdsTest, ACallbackFromAnotherThreadIsAnnouncedOnTheMainThread) {
  start();
  const std::thread::id main_thread = std::this_thread::get_id();
  std::vector<std::string> order;
  std::vector<std::thread::id> threads;
  bool flag_during_complete = false;
  ManagerGoogle::AddOnRewardedShown([&] {
    order.push_back("shown");
    threads.push_back(std::this_thread::get_id());
  });
  ManagerGoogle::AddOnRewardedComplete([&] {
    order.push_back("completed");
    threads.push_back(std::this_thread::get_id());
    flag_during_complete = AdsInterop::rewarded_shown;
  });
  ManagerGoogle::AddOnRewardedClosed([&] {
    order.push_back("closed");
    threads.push_back(std::this_thread::get_id());
  });
  std::thread network([] {
    AdsInterop::RewardedShown();
    AdsInterop::RewardedCompleted();
    AdsInterop::RewardedClosed();
  });
  // Joining first means the notifications have all been reported when `order` is read, and no
  // other thread can touch it.
  network.join();
  EXPECT_TRUE(order.empty()) << "nothing is announced on the network's thread";
  // One frame delivers all three, in the order they were reported.
  game->step();
  EXPECT_EQ(order, (std::vector<std::string>{"shown", "completed", "closed"}));
  for (auto id : threads) EXPECT_EQ(id, main_thread);
  // The flag goes up with the shown step and comes down only after the handlers of the closing, so
  // it is true while the completion is handled.
  EXPECT_TRUE(flag_during_complete);
  EXPECT_FALSE(AdsInterop::rewarded_shown);

  // The same through the whole stack, with a stand-in that reports from a worker thread.
  game.reset();
  // Emptied only after the first game is gone, so that game's shut-down can leave nothing behind
  // in these lists.
  order.clear();
  threads.clear();
  ads.clear();
  start("threads");
  ManagerGoogle::AddOnRewardedComplete([&] {
    order.push_back("completed");
    threads.push_back(std::this_thread::get_id());
  });
  ManagerGoogle::ShowSmallBanner(false, AdPosition::Bottom_Centered);
  EXPECT_TRUE(screen().stripVisible(StandInAdScreen::Strip::Banner));
  ManagerGoogle::ShowRewardedVideoAd(false, true);
  ASSERT_TRUE(game->runUntil([] { return StandInAdScreen::instance()->closeOffered(); }, 5));
  screen().close();
  game->step(2);
  // Only a completion handler was added this time. A "shown" or "closed" entry would mean that
  // handlers of the first game were still subscribed.
  EXPECT_EQ(order, std::vector<std::string>{"completed"});
  for (auto id : threads) EXPECT_EQ(id, main_thread);
  auto callbacks = events("provider", "callback");
  ASSERT_FALSE(callbacks.empty());
  // Makes sure the callbacks really came from the worker thread; otherwise the thread check above
  // would pass without any hand-over.
  for (auto& c : callbacks) EXPECT_EQ(c["thread"], "worker");
}

// Runs the same video to three endings: watched and closed by the button, watched and left with
// the back key, and left early. The reward depends on having watched, while the closing is
// reported once in all of them.
TEST_F(AdsTest, ARewardedVideoDeliversItsRewardOnce) {
  enum class End { WatchedThenClosed, WatchedThenBackKey, BackKeyEarly };
  for (End end : {End::WatchedThenClosed, End::WatchedThenBackKey, End::BackKeyEarly}) {
    SCOPED_TRACE(static_cast<int>(end));
    start();
    int rewards = 0, closed = 0;
    ManagerGoogle::AddOnRewardedComplete([&] { ++rewards; });
    ManagerGoogle::AddOnRewardedClosed([&] { ++closed; });
    ManagerGoogle::ShowRewardedVideoAd(false, true);
    // No step is needed: the ad opens within the call, and only its notifications wait for a
    // frame.
    ASSERT_EQ(screen().fullscreen(), StandInAdScreen::Fullscreen::Rewarded);
    if (end == End::BackKeyEarly) {
      // Thirty frames are too few to earn the reward. Unlike the interstitial in the next test, a
      // rewarded video can be left at this point, at the price of the reward.
      game->step(30);
      eng::inject::key(eng::Key::Back);
      game->step(3);
    } else {
      ASSERT_TRUE(game->runUntil([] { return StandInAdScreen::instance()->closeOffered(); }, 5));
      EXPECT_TRUE(screen().rewardEarned());
      if (end == End::WatchedThenClosed) {
        screen().close();
        screen().close();  // a second press finds nothing to close
      } else {
        eng::inject::key(eng::Key::Back);
      }
      // Gives the queued completion and closing time to be announced before they are counted.
      game->step(3);
    }
    EXPECT_EQ(screen().fullscreen(), StandInAdScreen::Fullscreen::None);
    EXPECT_EQ(rewards, end == End::BackKeyEarly ? 0 : 1);
    EXPECT_EQ(closed, 1);
    EXPECT_GT(ManagerGoogle::last_rewarded_time, 0.0f);
    // Long enough for a late or repeated reward to show up in the counter.
    game->runSeconds(5);
    EXPECT_EQ(rewards, end == End::BackKeyEarly ? 0 : 1) << "never again";
    game.reset();
  }
}

// Watches the covering view, the pause and the game clock while the ad is open, and checks that
// all three return to normal afterwards.
TEST_F(AdsTest, AFullScreenAdCoversTheGameUntilItCloses) {
  start();
  ManagerGoogle::ShowInterstitial(false, true);
  game->step(2);
  EXPECT_TRUE(eng::CoveringView::isOpen());
  EXPECT_TRUE(Zell::PauseManager::paused()) << "the game is paused under the ad";
  const double t = eng::Time::time();
  game->step(30);
  // Exact equality is meant: the clock must stand still for the 30 frames, not merely run slowly.
  EXPECT_DOUBLE_EQ(eng::Time::time(), t);

  // The back key goes to the ad: before its close button is offered it changes nothing.
  eng::inject::key(eng::Key::Back);
  game->step(2);
  EXPECT_EQ(screen().fullscreen(), StandInAdScreen::Fullscreen::Interstitial);
  // The offer comes while game time is stopped, so it cannot depend on the game clock.
  ASSERT_TRUE(game->runUntil([] { return StandInAdScreen::instance()->closeOffered(); }, 5));
  // A tap on the close button closes it.
  game->step();
  eng::GameObject* close = screen().close_button.get()->gameObject();
  ASSERT_TRUE(close->activeInHierarchy());
  // Corners 0 and 2 lie diagonally opposite, so half their sum is the button's centre: (10, 10)
  // and (30, 50) give (20, 30). The canvas then turns that world point into the screen position a
  // tap needs.
  auto corners = close->getComponent<eng::ui::RectTransform>()->worldCorners();
  auto* canvas = close->getComponentInParent<eng::ui::Canvas>();
  eng::inject::tapScreen(canvas->worldToScreen((corners[0] + corners[2]) * 0.5f));
  ASSERT_TRUE(game->runUntil([] { return StandInAdScreen::instance()->fullscreen() == StandInAdScreen::Fullscreen::None; }, 1));
  game->step(3);
  EXPECT_FALSE(eng::CoveringView::isOpen());
  EXPECT_FALSE(Zell::PauseManager::paused());
  // Game time needs a few unpaused frames to get past `t`.
  game->step(3);
  EXPECT_GT(eng::Time::time(), t) << "game time runs again";
}

// Checks both layers without starting a game: the command line, which rejects bad modes but stores
// the text unchanged, and the StandInOptions parser, which turns it into settings.
TEST(AdsOptionTest, TheCommandLineTakesTheStandInsModes) {
  auto ok = eng::CommandLine::parse({"--headless", "--ads", "nofill,HomeAds=fail,threads,interstitial=12"});
  EXPECT_TRUE(ok.error.empty()) << ok.error;
  EXPECT_EQ(ok.config.options.at("--ads"), "nofill,HomeAds=fail,threads,interstitial=12");
  // One unknown mode and one misspelled network: both have to appear in a single message, not just
  // the first.
  auto bad = eng::CommandLine::parse({"--ads=sometimes,Kidozz=fail"});
  EXPECT_NE(bad.error.find("--ads: not understood: sometimes, Kidozz=fail"), std::string::npos) << bad.error;
  EXPECT_FALSE(eng::CommandLine::parse({"--ads"}).error.empty());
  EXPECT_NE(eng::CommandLine::usage().find("--ads MODES"), std::string::npos);

  StandInOptions o;
  // The bare mode sets every network and the named one overrides it, so HomeAds times out while
  // GoogleAds fills. Spaces after the commas are accepted.
  EXPECT_TRUE(o.parse("timeout, GoogleAds=ok, rewarded=3.5", nullptr));
  EXPECT_EQ(o.fillOf(AdNetwork::HomeAds), StandInFill::Timeout);
  EXPECT_EQ(o.fillOf(AdNetwork::GoogleAds), StandInFill::Ok);
  // The fallback of -1 turns a missing value into a failed comparison instead of an exception.
  EXPECT_FLOAT_EQ(o.rewarded_at.value_or(-1), 3.5f);
}

// Sets up its own game because start() has no way to pass a storyboard folder.
TEST_F(AdsTest, TheStandInsAdsAppearInTheStoryboard) {
  const eng::testing::TempDir dir("fb-ads-board");
  eng::testing::HeadlessGame::Options o;
  o.asset_roots = {std::filesystem::path(FB_TEST_FIXTURES) / "ads", FB_GENERATED_ASSETS, FB_SOURCE_ASSETS};
  // The path is captured by value, so the stored function does not depend on `dir`.
  o.tweak = [board = dir.path()](eng::EngineConfig& c) {
    c.storyboard = board;
    c.options["--ads"] = "banner,interstitial=2";
  };
  game = std::make_unique<eng::testing::HeadlessGame>(o);
  ASSERT_TRUE(game->ok());
  game->runSeconds(2);
  // Runs on past the interstitial set for 2, so that it has time to open and be captured.
  game->step(90);
  // The game is gone before the folder is listed, so nothing is still being written there.
  game.reset();
  std::vector<std::string> files;
  for (auto& f : std::filesystem::directory_iterator(dir)) files.push_back(f.path().filename().string());
  // Directory order is unspecified; sorting keeps the list in a failure message readable.
  std::sort(files.begin(), files.end());
  auto has = [&](std::string_view part) {
    return std::any_of(files.begin(), files.end(), [&](const std::string& f) { return f.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(has("ad__banner.png")) << ::testing::PrintToString(files);
  EXPECT_TRUE(has("ad__interstitial.png")) << ::testing::PrintToString(files);
  EXPECT_TRUE(has("index.html"));
}
