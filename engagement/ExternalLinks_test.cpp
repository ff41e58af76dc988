// External-link panels: one shown at a time, none beside a full-screen ad, and the ads facade told
// whether one is on screen.

#include "ads/AdsFixture.h"

#include "engagement/ExternalLinksManager.h"
#include "engine/core/GameObject.h"

using namespace adstest;
using Zell::Engagement::ExternalLinkComponent;
using Zell::Engagement::ExternalLinksManager;
using Zell::Engagement::IExternalLinkView;

namespace {

// A recording panel: it keeps every Show argument, and shown() reports the latest one, or false if
// Show was never called.
struct View : IExternalLinkView {
  explicit View(bool s) : is_static(s) {}
  bool is_static;
  std::vector<bool> shows;
  bool IsStatic() const override { return is_static; }
  void Show(bool param) override { shows.push_back(param); }
  bool shown() const { return !shows.empty() && shows.back(); }
};

}  // namespace

TEST_F(AdsTest, OneLinkPanelAtATimeAndNoneBesideAFullScreenAd) {
  start();
  std::vector<bool> told;
  ExternalLinksManager::OnExternalLinksVisible.add([&](bool v) { told.push_back(v); });

  View promo_strip(true), menu(false), other_static(true);
  ExternalLinksManager::AddLink(&promo_strip);
  EXPECT_TRUE(promo_strip.shown()) << "alone, a static panel shows";
  ExternalLinksManager::AddLink(&menu);
  ExternalLinksManager::AddLink(&other_static);
  EXPECT_FALSE(promo_strip.shown());
  EXPECT_FALSE(other_static.shown());
  EXPECT_TRUE(menu.shown()) << "the last panel that is not static wins";
  ExternalLinksManager::AddLink(&menu);  // already listed: nothing changes
  EXPECT_EQ(ExternalLinksManager::links_list.size(), 3u);
  // One event for each of the three different panels. The repeated AddLink returns before Update,
  // so there is no fourth.
  EXPECT_EQ(told, (std::vector<bool>{true, true, true}));

  // An interstitial hides them all; the banners stay away meanwhile.
  told.clear();
  ASSERT_TRUE(ManagerGoogle::ShowInterstitial(false, true));
  game->step();
  EXPECT_FALSE(menu.shown());
  EXPECT_FALSE(promo_strip.shown());
  // The single true stems from the ad flag, not from a panel: Update hid all three and passed on
  // that an ad is up.
  EXPECT_EQ(told, std::vector<bool>{true});
  EXPECT_TRUE(ManagerGoogle::external_link_present);
  ASSERT_TRUE(game->runUntil([] { return StandInAdScreen::instance()->closeOffered(); }, 5));
  screen().close();
  game->step(2);
  EXPECT_TRUE(menu.shown()) << "back after the ad";

  // The last panel gone: the facade hears that none is on screen.
  told.clear();
  // Without the menu only static panels remain, in the order promo_strip, other_static, so the
  // later one shows. Removing that shows promo_strip, and removing the last empties the list:
  // true, true, false.
  ExternalLinksManager::DeleteLink(&menu);
  EXPECT_TRUE(other_static.shown());
  ExternalLinksManager::DeleteLink(&other_static);
  ExternalLinksManager::DeleteLink(&promo_strip);
  EXPECT_EQ(told, (std::vector<bool>{true, true, false}));
  EXPECT_FALSE(ManagerGoogle::external_link_present);
}

TEST_F(AdsTest, ALinkPanelInASceneRegistersWhileEnabledAndRunsItsBindings) {
  start();
  eng::GameObject* holder = eng::GameObject::create("PromoPanel");
  eng::GameObject* content = eng::GameObject::create("Content");
  content->setParent(holder, false);
  // The holder is inactive while the component is added, so registration waits until both binding
  // lists are filled. Otherwise the first Show would run an empty list.
  holder->setActive(false);
  auto* link = holder->addComponent<ExternalLinkComponent>();
  eng::ui::PersistentCall show{eng::Handle<eng::GameObject>(content), "GameObject", "SetActive", true};
  eng::ui::PersistentCall hide{eng::Handle<eng::GameObject>(content), "GameObject", "SetActive", false};
  link->OnExternalLinkShow = {show};
  link->OnExternalLinkHide = {hide};
  // Starting hidden makes the later activeSelf check prove that the show binding ran.
  content->setActive(false);

  ManagerGoogle::ShowSmallBanner(false, AdPosition::Bottom_Centered);
  // The banner has to be visible beforehand, or its absence after the panel appears would prove
  // nothing.
  ASSERT_TRUE(screen().stripVisible(StandInAdScreen::Strip::Banner));
  holder->setActive(true);
  EXPECT_EQ(ExternalLinksManager::links_list.size(), 1u);
  EXPECT_TRUE(content->activeSelf());
  EXPECT_FALSE(screen().stripVisible(StandInAdScreen::Strip::Banner));
  // Deactivating the holder disables the component, which takes itself off the list; the resulting
  // false event lets the banner return.
  holder->setActive(false);
  EXPECT_TRUE(ExternalLinksManager::links_list.empty());
  EXPECT_TRUE(screen().stripVisible(StandInAdScreen::Strip::Banner));
}
