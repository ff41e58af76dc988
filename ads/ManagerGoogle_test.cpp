// The ads facade over the real stack (hub, ads manager, the desktop stand-in networks): pacing, the
// persisted switch, one banner kind at a time, banners out of the way of external-link panels, and
// the banner's size for layout.

#include "ads/AdsFixture.h"

#include "ads/BannerListener.h"
#include "engagement/ExternalLinksManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Prefs.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/testing/TempDir.h"

using namespace adstest;

namespace {

// Records every Show argument in order, so a test can check the latest state as well as the whole
// sequence of calls.
struct TestLinkView : Zell::Engagement::IExternalLinkView {
  bool is_static = false;
  std::vector<bool> shows;
  bool IsStatic() const override { return is_static; }
  void Show(bool param) override { shows.push_back(param); }
};

}  // namespace

TEST_F(AdsTest, AnInterstitialBeforeItsDelayIsRefusedAfterItIsShownAndAForcedOneIgnoresTheDelay) {
  start();
  int closed = 0;
  ManagerGoogle::AddOnInterstitialClosed([&] { ++closed; });

  // No interstitial has closed yet, so the delay counts from 0 and 10 s is too early.
  runUntilGameTime(10);
  EXPECT_FALSE(ManagerGoogle::IsInterDelayPassed());
  EXPECT_FALSE(ManagerGoogle::ShowInterstitial(false, false));
  EXPECT_EQ(countLog("ManagerGoogle: It not time to show interstitial, now=10"), 1);
  EXPECT_EQ(closed, 0) << "the release arrives with the next frame";
  game->step();
  EXPECT_EQ(closed, 1) << "whoever waits for the interstitial is released once";
  EXPECT_EQ(screen().fullscreen(), StandInAdScreen::Fullscreen::None);
  EXPECT_FLOAT_EQ(ManagerGoogle::last_interstitial_time, 0) << "a refused request does not restart the delay";

  // Forced: shown at once, whatever the delay.
  EXPECT_TRUE(ManagerGoogle::ShowInterstitial(true, true));
  EXPECT_EQ(screen().fullscreen(), StandInAdScreen::Fullscreen::Interstitial);
  // The screen reports the ad at once, whereas the displayed flag is asked for only after a frame.
  game->step();
  EXPECT_TRUE(ManagerGoogle::IsDisplayedInterstitial());
  ASSERT_TRUE(game->runUntil([] { return StandInAdScreen::instance()->closeOffered(); }, 5));
  screen().close();
  game->step(2);
  EXPECT_EQ(closed, 2);
  EXPECT_FALSE(ManagerGoogle::IsDisplayedInterstitial());
  const float closed_at = ManagerGoogle::last_interstitial_time;
  EXPECT_GT(closed_at, 10.0f) << "the delay restarts when a shown interstitial closes";

  // The delay now counts from the close.
  runUntilGameTime(closed_at + 29);
  // At 29 s after the close the request is still early; at 30.1 s it is past the delay. Together
  // they pin the delay between those two and show that it counts from the close, not from game
  // start.
  EXPECT_FALSE(ManagerGoogle::ShowInterstitial());
  runUntilGameTime(closed_at + 30.1);
  // A passed delay does not mean that an ad is loaded, so outstanding loads are awaited before the
  // request that has to succeed.
  ASSERT_TRUE(game->runUntil([] { return loadsAnswered(); }, 2));
  EXPECT_TRUE(ManagerGoogle::ShowInterstitial());
  EXPECT_EQ(screen().fullscreen(), StandInAdScreen::Fullscreen::Interstitial);
}

TEST_F(AdsTest, RewardedVideosArePacedByTheirOwnDelayAndStayAvailableWithAdsSwitchedOff) {
  start();
  ManagerGoogle::DisableAdmob();
  EXPECT_FALSE(ManagerGoogle::IsRewardedDelayPassed());
  ManagerGoogle::ShowRewardedVideoAd(false, false);
  EXPECT_EQ(screen().fullscreen(), StandInAdScreen::Fullscreen::None) << "20 s have not passed";
  // The facade stops an early request before it reaches the hub, so the hub traces nothing.
  EXPECT_TRUE(events("hub", "ShowRewarded").empty());
  ManagerGoogle::ShowRewardedVideoAd(false, true);
  EXPECT_EQ(screen().fullscreen(), StandInAdScreen::Fullscreen::Rewarded) << "ignore_delay, and the switch does not apply";
  // Forcing skips the delay only; ads_enabled is tested first.
  EXPECT_FALSE(ManagerGoogle::ShowInterstitial(false, true)) << "interstitials do follow the switch";
}

TEST_F(AdsTest, TheAdsSwitchIsKeptAcrossARestart) {
  // Passed to all three starts, so a preference written by one run is there for the next.
  const eng::testing::TempDir dir("fb-ads");
  start("", dir);
  std::vector<bool> announced;
  ManagerGoogle::OnAdsEnabled.add([&](bool on) { announced.push_back(on); });
  ManagerGoogle::DisableAdmob();
  EXPECT_EQ(announced, std::vector<bool>{false});
  EXPECT_EQ(events("hub", "DisableAds").size(), 1u);
  // SavePrefs defers the write, so a frame has to pass before storage is checked.
  game->step();
  EXPECT_EQ(eng::Prefs::getInt("AdmobDisabled"), 1);
  EXPECT_FALSE(eng::Prefs::dirty()) << "written to storage during the next frame";
  game.reset();
  // Drops the first run's events, so that the Init calls counted below belong to the second run.
  ads.clear();

  start("", dir);
  EXPECT_FALSE(ManagerGoogle::IsAdmobEnabled());
  auto inits = events("provider", "Init");
  // Each of the three networks gets one Init, and each must receive the stored switch rather than
  // the default.
  ASSERT_EQ(inits.size(), 3u);
  for (auto& i : inits) EXPECT_FALSE(i["ads_enabled"].get<bool>()) << i.dump();
  EXPECT_FALSE(ManagerGoogle::ShowInterstitial(false, true));
  ManagerGoogle::ShowSmallBanner(false, AdPosition::Bottom_Centered);
  // With ads off, ShowSmallBanner returns before it sets the wanted flag.
  EXPECT_FALSE(ManagerGoogle::banner_visible);
  EXPECT_EQ(ManagerGoogle::GetBannerSizeInPX(), eng::Vec2(0, 0));

  ManagerGoogle::EnableAdmob();
  // Gives the deferred save its frame before the game is destroyed; the third start depends on it.
  game->step();
  game.reset();
  start("", dir);
  EXPECT_TRUE(ManagerGoogle::IsAdmobEnabled());
}

TEST_F(AdsTest, OnlyOneBannerKindIsWantedAndShownAtATime) {
  start();
  ManagerGoogle::ShowSmallBanner(false, AdPosition::Top_Left);
  EXPECT_TRUE(ManagerGoogle::banner_visible);
  EXPECT_TRUE(screen().stripVisible(StandInAdScreen::Strip::Banner));
  EXPECT_EQ(ManagerGoogle::GetAdPos(), AdPosition::Top_Left);

  ManagerGoogle::ShowNativeBanner(false);
  EXPECT_FALSE(ManagerGoogle::banner_visible);
  EXPECT_TRUE(ManagerGoogle::native_visible);
  EXPECT_FALSE(screen().stripVisible(StandInAdScreen::Strip::Banner));
  EXPECT_TRUE(screen().stripVisible(StandInAdScreen::Strip::Native));
  EXPECT_EQ(countLog("ManagerGoogle: Single Ad Mode: Hiding SmallBanner"), 1);

  // Undefined skips the refresh, so the Top_Left of the first show must survive the change to the
  // native banner and back.
  ManagerGoogle::ShowSmallBanner(false, AdPosition::Undefined);
  EXPECT_FALSE(ManagerGoogle::native_visible);
  EXPECT_TRUE(screen().stripVisible(StandInAdScreen::Strip::Banner));
  EXPECT_FALSE(screen().stripVisible(StandInAdScreen::Strip::Native));
  EXPECT_EQ(ManagerGoogle::GetAdPos(), AdPosition::Top_Left) << "Undefined keeps the position";

  // Hiding with ads switched off still reaches the networks.
  ManagerGoogle::SetAdsEnabled(false, false, false);
  // The switch was turned off without an announcement, so no DisableAds went out and this hide
  // alone has to clear the strip.
  ManagerGoogle::HideSmallBanner(true);
  EXPECT_FALSE(ManagerGoogle::banner_visible);
  EXPECT_FALSE(screen().stripVisible(StandInAdScreen::Strip::Banner));
}

TEST_F(AdsTest, BannersKeepOutOfTheWayOfExternalLinkPanelsAndComeBackAfter) {
  start();
  ManagerGoogle::ShowSmallBanner(true, AdPosition::Bottom_Right);
  ASSERT_TRUE(screen().stripVisible(StandInAdScreen::Strip::Banner));
  EXPECT_EQ(ads.back().value("net", ""), "HomeAds") << "house ads first when asked";

  TestLinkView panel;
  // Adding the panel reaches ExternalLinkPresent within the call, so the checks below need no
  // frame.
  Zell::Engagement::ExternalLinksManager::AddLink(&panel);
  EXPECT_EQ(panel.shows, std::vector<bool>{true});
  EXPECT_TRUE(ManagerGoogle::external_link_present);
  EXPECT_FALSE(screen().stripVisible(StandInAdScreen::Strip::Banner));
  EXPECT_TRUE(ManagerGoogle::banner_visible) << "still wanted";
  EXPECT_FALSE(ManagerGoogle::GetBannerVisible());
  EXPECT_EQ(ManagerGoogle::GetBannerSizeInPX(), eng::Vec2(0, 0));

  // Asked for meanwhile: remembered, not shown.
  const auto shows_before = events("hub", "ShowBannerAd").size();
  ManagerGoogle::ShowSmallBanner(true, AdPosition::Undefined);
  // Counts are compared because the first show is already in the trace.
  EXPECT_EQ(events("hub", "ShowBannerAd").size(), shows_before);

  // A full-screen ad hides the panel too; the banner stays away.
  EXPECT_TRUE(ManagerGoogle::ShowInterstitial(false, true));
  game->step();
  EXPECT_EQ(panel.shows.back(), false);
  // A panel hidden by an ad still counts as present. If it did not, the change would bring the
  // banner back while the ad is up.
  EXPECT_TRUE(ManagerGoogle::external_link_present);
  ASSERT_TRUE(game->runUntil([] { return StandInAdScreen::instance()->closeOffered(); }, 5));
  screen().close();
  game->step(2);
  EXPECT_EQ(panel.shows.back(), true);
  EXPECT_FALSE(screen().stripVisible(StandInAdScreen::Strip::Banner));

  // The manager calls the panel through the pointer it was given, so the link is removed before
  // the local object goes away.
  Zell::Engagement::ExternalLinksManager::DeleteLink(&panel);
  EXPECT_FALSE(ManagerGoogle::external_link_present);
  EXPECT_TRUE(screen().stripVisible(StandInAdScreen::Strip::Banner)) << "back when the panel goes";
  // The return passes Undefined, so the position of the first show still holds.
  EXPECT_EQ(ads.back().value("pos", ""), "Bottom_Right");
  EXPECT_EQ(ads.back().value("net", ""), "HomeAds") << "with the last house-ads choice";
}

TEST_F(AdsTest, TheBannerSizeAndItsTouchBlockerFollowTheBanner) {
  start();
  const float dpi = eng::Screen::dpi();
  // At 320 dpi one ad unit is 320 / 160 = 2 pixels, so 320 × 50 becomes 640 × 100. The old value
  // is put back at the end, because the setting is global.
  eng::Screen::setDpi(320);
  eng::GameObject* blocker = eng::GameObject::findByName("BannerBlocker");
  ASSERT_NE(blocker, nullptr);
  auto* box = blocker->getComponent<eng::BoxCollider2D>();
  ASSERT_NE(box, nullptr);

  ManagerGoogle::ShowSmallBanner(false, AdPosition::Bottom_Centered);
  EXPECT_EQ(ManagerGoogle::GetBannerSizeInPX(), eng::Vec2(640, 100));
  // 1280 × 720 pixels show 19.2 × 10.8 units: the banner is 9.6 × 1.5 units at the bottom centre.
  EXPECT_NEAR(box->size.x, 9.6f + 0.2f * 1.5f, 1e-3f);
  // The blocker is padded by 0.2 of the banner's height on both axes: 0.2 × 1.5 = 0.3, which gives
  // 9.9 × 1.8 units.
  EXPECT_NEAR(box->size.y, 1.5f + 0.2f * 1.5f, 1e-3f);
  EXPECT_NEAR(box->offset.x, 0, 1e-3f);
  // The blocker sits on the screen edge, at -10.8 / 2 = -5.4, and the box is moved up by half the
  // unpadded height, 1.5 / 2.
  EXPECT_NEAR(box->offset.y, 0.75f, 1e-3f);
  EXPECT_NEAR(blocker->transform().position().x, 0, 1e-3f);
  EXPECT_NEAR(blocker->transform().position().y, -5.4f, 1e-3f);

  game->step();  // drawn: the strip's canvas placed on the screen
  const eng::Rect strip = screen().stripScreenRect(StandInAdScreen::Strip::Banner);
  EXPECT_NEAR(strip.width, 640, 0.5f);
  EXPECT_NEAR(strip.height, 100, 0.5f);
  // Centred: (1280 - 640) / 2 = 320 pixels remain on each side, and y counts from the bottom.
  EXPECT_NEAR(strip.x, 320, 0.5f);
  EXPECT_NEAR(strip.y, 0, 0.5f);

  ManagerGoogle::RefreshSmallBanner(AdPosition::Top_Right, AdSize::Large_banner_320x100);
  // 100 ad units are 200 pixels or 3 world units, so the padded height is 3.6. From the top right
  // corner the box has to move left by 9.6 / 2 and down by 3 / 2.
  EXPECT_NEAR(box->size.y, 3.0f + 0.2f * 3.0f, 1e-3f);
  EXPECT_NEAR(box->offset.x, -4.8f, 1e-3f);
  EXPECT_NEAR(box->offset.y, -1.5f, 1e-3f);
  EXPECT_NEAR(blocker->transform().position().x, 9.6f, 1e-3f);

  ManagerGoogle::HideSmallBanner(true);
  // Hidden, the box shrinks to nothing, padding included, so that it blocks no touches.
  EXPECT_EQ(box->size, eng::Vec2(0, 0));
  eng::Screen::setDpi(dpi);
}

TEST(AdSizeTest, ComparesByValueAndConvertsToPixels) {
  EXPECT_EQ(AdSize(320, 50), AdSize::Standard_banner_320x50);
  EXPECT_NE(AdSize::Standard_banner_320x50, AdSize::Large_banner_320x100);
  // Two absent sizes are equal, but an absent one does not match a real one.
  EXPECT_TRUE(AdSize::Equals(std::nullopt, std::nullopt));
  EXPECT_FALSE(AdSize::Equals(AdSize::Smart_banner, std::nullopt));
  EXPECT_EQ(AdSize::ConvertToPixels(std::nullopt), eng::Vec2(0, 0));
  EXPECT_EQ(AdSize::Standard_banner_320x50.ToString(), "(320 : 50)");
  // Equal sizes must hash alike, or lookups in unordered containers would miss them.
  EXPECT_EQ(std::hash<AdSize>{}(AdSize(320, 50)), std::hash<AdSize>{}(AdSize::Standard_banner_320x50));
  EXPECT_EQ(AnchorOf(AdPosition::Top_Right), eng::Vec2(1, 1));
  EXPECT_EQ(AnchorOf(AdPosition::Undefined), eng::Vec2(0, 0));
}
