// The promo panel of the real main menu: hidden until its first app, then an endless strip whose
// wrapped icons are bound to the next apps of the display order, a fling that speeds it up or turns
// it round without breaking the order, one link panel at a time and none beside an interstitial (the
// ads facade told), and a store page only after the parent gate's full hold. The apps come from a
// real HTTP server on the loopback address.

#include "engagement/PromoUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/AdsInterop.h"
#include "ads/ManagerGoogle.h"
#include "ads/StandInAdScreen.h"
#include "engagement/ExternalLinksManager.h"
#include "engagement/ParentGate.h"
#include "engagement/PromoTestGame.h"
#include "engine/core/Trace.h"
#include "engine/input/Inject.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/ui/Canvas.h"
#include "framework/SceneLoader.h"
#include "game/autoplay/ScriptedChild.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/SettledIn.h"
#include "BuildPaths.h"

namespace {

namespace fs = std::filesystem;
using namespace Zell::Engagement;

constexpr const char* kSetPath = "/Scr/getpromosetjson.php";

class PromoPanelTest : public ::testing::Test {
 public:
  void TearDown() override {
    if (game) {
      eng::trace::removeListener(trace_token);
      game.reset();
    }
  }
  // The main menu, asking the loopback server for these apps (bundle, weight; alias = bundle).
  void start(const std::vector<std::pair<std::string, double>>& apps) {
    nlohmann::json set = nlohmann::json::array();
    for (auto& [bundle, weight] : apps) {
      server.serve("/icons/" + bundle + ".png", {200, fbtest::LoopbackHttpServer::png(128, 128), "image/png"});
      set.push_back({{"app_bundle", bundle}, {"app_alias", bundle == "org.demo.noalias" ? "" : bundle},
                     {"app_name", "App " + bundle}, {"app_weight", weight},
                     {"icon_url", server.url("/icons/" + bundle + ".png")}});
    }
    server.serve(kSetPath, {200, nlohmann::json{{"promo_set", set}, {"pub", "ZellPub"}}.dump(), "application/json"});
    auto o = promotest::gameOptions(server);
    o.start_scene = "MainMenu";
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game->ok());
    trace_token = eng::trace::addListener([this](const nlohmann::json& line) {
      if (line.value("ev", "") == "open_url") opened.push_back(line.value("url", ""));
    });
    ASSERT_TRUE(game->runUntil(fbtest::settledIn("MainMenu"), 10));
  }
  static PromoAnimatedUI* panel() {
    auto* go = eng::GameObject::findByPath("MenuCanvas/PromoPanel");
    return go ? go->getComponent<PromoAnimatedUI>() : nullptr;
  }
  static eng::GameObject* mask() { return eng::GameObject::findByPath("MenuCanvas/PromoPanel/Mask"); }
  // The strip's buttons from left to right.
  static std::vector<PromoButton*> buttonsLeftToRight() {
    std::vector<PromoButton*> out;
    if (auto* m = mask())
      for (auto* b : m->getComponentsInChildren<PromoButton>()) out.push_back(b);
    std::sort(out.begin(), out.end(), [](PromoButton* a, PromoButton* b) {
      return a->gameObject()->transform().position().x < b->gameObject()->transform().position().x;
    });
    return out;
  }
  // Every button shows the app of its position, and positions run on by one from right to left
  // (new icons come in on the side the strip moves away from).
  void expectOrderKept(const char* when) {
    SCOPED_TRACE(when);
    PromoAnimatedUI* p = panel();
    const int n = static_cast<int>(p->items_order.size());
    auto buttons = buttonsLeftToRight();
    ASSERT_GE(buttons.size(), 2u);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      PromoButton* b = buttons[i];
      ASSERT_GE(b->GetIndex(), 0);
      EXPECT_EQ(b->GetAppBundle(), p->items[static_cast<std::size_t>(p->items_order[static_cast<std::size_t>(b->GetIndex())])].app_bundle);
      if (i + 1 < buttons.size()) {
        EXPECT_EQ(b->GetIndex(), (buttons[i + 1]->GetIndex() + 1) % n) << "between " << i << " and " << i + 1;
      }
    }
  }
  void waitForApps(std::size_t n) {
    ASSERT_TRUE(fbtest::stepUntil(*game, [&] { return panel() && panel()->items.size() >= n; }));
    game->step(3);
  }
  static eng::Vec2 screenOf(eng::GameObject* go) { return game::child::screenPointOf(*go); }

  fbtest::LoopbackHttpServer server;
  std::unique_ptr<eng::testing::HeadlessGame> game;
  int trace_token = 0;
  std::vector<std::string> opened;
};

TEST_F(PromoPanelTest, HiddenUntilTheFirstAppThenTheStripWrapsAndBindsTheNextApps) {
  server.fault(kSetPath, fbtest::HttpFault::Silent);  // nothing yet
  start({});
  ASSERT_NE(panel(), nullptr);
  game->step(10);
  EXPECT_FALSE(mask()->activeSelf()) << "no app, no strip";
  EXPECT_FALSE(panel()->is_active);
  EXPECT_TRUE(ExternalLinksManager::links_list.empty());

  // The apps arrive (weights 4, 2, 1, 1: every app gets one extra entry in the display order).
  std::vector<std::pair<std::string, double>> apps = {{"org.demo.a", 4}, {"org.demo.b", 2}, {"org.demo.c", 1}, {"org.demo.d", 1}};
  for (auto& [bundle, w] : apps) {
    PromoItem item{bundle, bundle, "App " + bundle, w, ""};
    PromoModule::promo_set.push_back(item);
    PromoModule::icons_cache[bundle] = eng::Sprite::decode(bundle, fbtest::LoopbackHttpServer::png(128, 128));
    PromoModule::OnPackageReceived.invoke(PromoModule::ToPackageData(item));
    game->step(3);
  }
  PromoAnimatedUI* p = panel();
  EXPECT_TRUE(mask()->activeInHierarchy());
  EXPECT_TRUE(p->is_active);
  ASSERT_EQ(p->items.size(), 4u) << "later apps join the shown ones";
  ASSERT_EQ(p->items_order.size(), 8u);
  std::map<int, int> entries;
  for (int i : p->items_order) ++entries[i];
  for (int j = 0; j < 4; ++j) EXPECT_EQ(entries[j], 2) << j;

  // The strip: enough icons to fill the mask, bound in order, and each one that wraps round takes
  // the app after the last one bound.
  auto buttons = buttonsLeftToRight();
  ASSERT_GE(buttons.size(), 5u);
  expectOrderKept("at the start");
  const int tail_before = p->tail;
  std::vector<eng::GameObject*> icons;
  for (auto* b : buttons) icons.push_back(b->gameObject()->find("Icon"));
  ASSERT_NE(icons.front(), nullptr);
  EXPECT_NE(icons.front()->getComponent<eng::ui::Image>()->sprite_ref, nullptr) << "the icon is shown";
  game->runSeconds(12);  // 40 units/s: a few icons wrap
  EXPECT_GE(p->tail - tail_before, 2);
  EXPECT_EQ(p->tail - p->head + 1, static_cast<int>(buttons.size())) << "the window spans the strip";
  expectOrderKept("after wrapping");
}

TEST_F(PromoPanelTest, AFlingSpeedsTheStripUpOrTurnsItRoundAndTheOrderHolds) {
  start({{"org.demo.a", 3}, {"org.demo.b", 2}, {"org.demo.c", 1}, {"org.demo.d", 1}, {"org.demo.e", 1}});
  waitForApps(5);
  PromoAnimatedUI* p = panel();
  game->runSeconds(2);
  EXPECT_FLOAT_EQ(p->my_time_scale, 1.0f);

  // A swipe of 60 units upward (press on the panel's title, away from the icons): 60 / 20 x 15 x 0.1.
  auto* title = eng::GameObject::findByPath("MenuCanvas/PromoPanel/Title");
  const eng::Vec2 at = screenOf(title);
  auto* canvas = title->getComponentInParent<eng::ui::Canvas>();
  const float px_per_unit = canvas->rootCanvas() ? canvas->rootCanvas()->scaleFactor() : canvas->scaleFactor();
  eng::inject::press(at);
  eng::inject::move({at.x, at.y + 60 * px_per_unit});
  eng::inject::release({at.x, at.y + 60 * px_per_unit});
  game->step(3);
  EXPECT_NEAR(p->my_time_scale, 5.5f, 0.15f);
  const int tail_before = p->tail;
  game->runSeconds(6);
  EXPECT_LT(p->my_time_scale, 5.0f) << "it eases back";
  EXPECT_GT(p->tail, tail_before);
  expectOrderKept("after a forward fling");

  // A long swipe downward turns the strip round; it ends in steady backward motion.
  eng::inject::press(at);
  eng::inject::move({at.x, at.y - 200 * px_per_unit});
  eng::inject::release({at.x, at.y - 200 * px_per_unit});
  game->step(3);
  EXPECT_LT(p->my_time_scale, 0.0f);
  const int head_before = p->head;
  game->runSeconds(30);
  EXPECT_FLOAT_EQ(p->my_time_scale, -1.0f);
  EXPECT_LT(p->head, head_before) << "icons wrapped the other way";
  expectOrderKept("after turning round");

  // A short swipe changes nothing.
  const float before = p->my_time_scale;
  eng::inject::press(at);
  eng::inject::move({at.x, at.y + 10 * px_per_unit});
  eng::inject::release({at.x, at.y + 10 * px_per_unit});
  game->step(3);
  EXPECT_FLOAT_EQ(p->my_time_scale, before);
}

TEST_F(PromoPanelTest, OneLinkPanelAtATimeAndNoneBesideAnInterstitial) {
  start({{"org.demo.a", 1}, {"org.demo.b", 1}});
  waitForApps(2);
  PromoAnimatedUI* p = panel();
  ASSERT_TRUE(mask()->activeInHierarchy());
  EXPECT_TRUE(Zell::ADS::ManagerGoogle::external_link_present) << "the facade knows a link panel is up";

  // A panel that is not static (a menu with links) takes the place of the static promo panel.
  struct Menu : IExternalLinkView {
    bool shown = false;
    bool IsStatic() const override { return false; }
    void Show(bool param) override { shown = param; }
  } menu;
  ExternalLinksManager::AddLink(&menu);
  EXPECT_TRUE(menu.shown);
  EXPECT_FALSE(mask()->activeInHierarchy());
  ExternalLinksManager::DeleteLink(&menu);
  EXPECT_TRUE(mask()->activeInHierarchy());

  // An interstitial hides the panel; it is back once the ad is closed.
  ASSERT_TRUE(game->runUntil([] { return Zell::ADS::AdsInterop::ads_ready; }, 10));
  game->runSeconds(3);  // the stand-in networks have loaded
  ASSERT_TRUE(Zell::ADS::ManagerGoogle::ShowInterstitial(false, true));
  game->step(2);
  EXPECT_FALSE(mask()->activeInHierarchy());
  EXPECT_TRUE(Zell::ADS::ManagerGoogle::external_link_present) << "banners stay away meanwhile";
  auto* screen = Zell::ADS::StandInAdScreen::instance();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(game->runUntil([&] { return screen->closeOffered(); }, 10));
  screen->close();
  game->step(3);
  EXPECT_TRUE(mask()->activeInHierarchy());
  EXPECT_TRUE(p->is_active);

  // Leaving the menu takes the panel off the list: the facade hears that none is up.
  Zell::SceneLoader::SwitchToScene(Zell::Scenes::CharacterSelection);
  ASSERT_TRUE(game->runUntil([] { return Zell::SceneLoader::IsSceneActive("CharacterSelection"); }, 10));
  EXPECT_TRUE(ExternalLinksManager::links_list.empty());
  EXPECT_FALSE(Zell::ADS::ManagerGoogle::external_link_present);
}

TEST_F(PromoPanelTest, AnIconOpensItsStorePageOnlyAfterTheParentGate) {
  start({{"org.demo.a", 1}, {"org.demo.noalias", 1}});
  waitForApps(2);
  game->step(5);
  // The icon of each app nearest the middle of the window (well inside the mask).
  PromoButton* with_alias = nullptr;
  PromoButton* without = nullptr;
  const float middle = screenOf(mask()).x;
  auto nearer = [middle](PromoButton* a, PromoButton* b) {
    return !a || std::abs(screenOf(b->gameObject()).x - middle) < std::abs(screenOf(a->gameObject()).x - middle);
  };
  for (auto* b : buttonsLeftToRight()) {
    auto* img = b->gameObject()->find("Icon")->getComponent<eng::ui::Image>();
    EXPECT_NE(img->sprite_ref, nullptr) << "icons from the server are shown";
    if (b->GetAppBundle() == "org.demo.a" && nearer(with_alias, b)) with_alias = b;
    if (b->GetAppBundle() == "org.demo.noalias" && nearer(without, b)) without = b;
  }
  ASSERT_NE(with_alias, nullptr);
  ASSERT_NE(without, nullptr);

  // Without an alias nothing happens, not even the gate.
  without->Action();
  EXPECT_FALSE(ParentGate::IsOpen());

  // A tap on the icon opens the gate, not the store; a short press closes it.
  eng::inject::tapScreen(screenOf(with_alias->gameObject()));
  game->step(4);
  ASSERT_TRUE(ParentGate::IsOpen());
  EXPECT_TRUE(opened.empty());
  auto hold_at = screenOf(eng::GameObject::findByPath("ParentGate(Clone)/Panel/Hold"));
  eng::inject::tapScreen(hold_at, 30);
  game->step(40);
  EXPECT_FALSE(ParentGate::IsOpen());
  EXPECT_TRUE(opened.empty());

  // Again, with the full hold: the store's web address (the desktop has no store app).
  with_alias->Action();
  game->step(2);
  ASSERT_TRUE(ParentGate::IsOpen());
  eng::inject::press(hold_at);
  game->step(60 * 3 + 10);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://play.google.com/store/apps/details?id=org.demo.a");
}

}  // namespace
