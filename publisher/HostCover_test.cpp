// The publisher host's stand-in as a child meets it in the real game: how often it shows an ad,
// and that a shown ad covers the game like the host's own activity (the game paused under it, the
// back key and taps going to the ad alone).

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/CoveringView.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/input/Inject.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/ui/EventSystem.h"
#include "framework/pause/PauseManager.h"
#include "framework/pause/QuitMenu.h"
#include "publisher/AD.h"
#include "publisher/DesktopHost.h"
#include "publisher/HostBridge.h"
#include "publisher/HostAdPanel.h"
#include "tests/support/SettledIn.h"

namespace {

using publisher::AD;
using publisher::HostAdPanel;

class HostCoverTest : public ::testing::Test {
 protected:
  void TearDown() override { game.reset(); }
  void start(const char* policy) {
    eng::testing::HeadlessGame::Options o;
    o.start_scene = "MainMenu";
    o.tweak = [policy](eng::EngineConfig& c) { c.host_ads = policy; };
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game->ok());
    ASSERT_TRUE(game->runUntil(fbtest::settledIn("MainMenu"), 10));
    closeAd();
    game->step(2);
  }
  static HostAdPanel& panel() { return *HostAdPanel::instance(); }
  void closeAd() {
    if (panel().visible()) panel().close();
  }
  // Steps the headless clock (1/60 s of real time per frame) until `seconds` after start-up.
  void runUntilRealTime(double seconds) {
    while (eng::Time::realtimeSinceStartup() < seconds) game->step();
  }
  static Zell::QuitMenu* quitMenu() {
    auto* go = eng::GameObject::findByName("QuitMenu");
    return go ? go->getComponent<Zell::QuitMenu>() : nullptr;
  }

  std::unique_ptr<eng::testing::HeadlessGame> game;
};

}  // namespace

TEST_F(HostCoverTest, TheHostShowsInterstitialsAsItsPolicySays) {
  struct Request {
    double at;  // seconds of real time after start-up
    std::function<void()> ask;
  };
  const auto interstitial = [] { AD::ins()->SceneAD(); };
  const auto in_play = [] { publisher::HostBridge::Call("Show30AD"); };
  const auto video = [] { AD::ins()->VideoAD([] {}); };
  // Interstitials: nothing in the first 60 s, then at most one per 120 s; the in-play request too.
  // Rewarded videos come whenever they are asked for.
  const std::vector<Request> requests = {
      {1, interstitial},  {30, interstitial}, {61, interstitial}, {100, interstitial},
      {182, in_play},     {250, in_play},     {251, video},       {305, interstitial},
  };
  struct Case {
    const char* policy;
    std::vector<bool> shown;
  };
  const Case cases[] = {
      {"capped", {false, false, true, false, true, false, true, true}},
      {"all", {true, true, true, true, true, true, true, true}},
      {"off", {false, false, false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy);
    start(c.policy);
    for (std::size_t i = 0; i < requests.size(); ++i) {
      SCOPED_TRACE("request " + std::to_string(i));
      runUntilRealTime(requests[i].at);
      const int before = panel().shownCount();
      requests[i].ask();
      EXPECT_EQ(panel().shownCount() > before, c.shown[i]);
      closeAd();
      game->step();
    }
    game.reset();
  }
}

TEST_F(HostCoverTest, AShownAdPausesTheGameUnderItAndTakesTheBackKeyAndTaps) {
  start("all");
  ASSERT_NE(quitMenu(), nullptr);
  AD::ins()->SceneAD();
  ASSERT_TRUE(panel().visible());
  game->step(2);
  EXPECT_TRUE(eng::CoveringView::isOpen());
  EXPECT_FALSE(eng::Application::isFocused());
  EXPECT_TRUE(Zell::PauseManager::paused()) << "the game waits under the ad";
  EXPECT_EQ(eng::Time::timeScale(), 0);

  // A tap on the start button behind the ad reaches nothing.
  auto* start_button = eng::GameObject::findByName("StartButton");
  ASSERT_NE(start_button, nullptr);
  const eng::Vec2 at{640 - 250 * 720.0f / 1080.0f, 360 - 190 * 720.0f / 1080.0f};  // its centre on screen
  EXPECT_TRUE(eng::ui::raycastAll(at).empty());

  // The back key closes the ad, as a device's back does, and opens no quit menu behind it.
  eng::inject::key(eng::Key::Back);
  game->step(3);
  EXPECT_FALSE(panel().visible());
  EXPECT_FALSE(quitMenu()->menuShown);
  game->step(2);
  EXPECT_FALSE(eng::CoveringView::isOpen());
  EXPECT_TRUE(eng::Application::isFocused());
  EXPECT_FALSE(Zell::PauseManager::paused()) << "the game goes on once the ad is gone";
  EXPECT_EQ(eng::Time::timeScale(), 1);

  // Without an ad the same tap and key reach the game.
  auto hits = eng::ui::raycastAll(at);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front().object, start_button);
  eng::inject::key(eng::Key::Back);
  game->step(3);
  EXPECT_TRUE(quitMenu()->menuShown);
}

TEST_F(HostCoverTest, TheWindowRegainingFocusUnderAnAdDoesNotResumeTheGame) {
  start("all");
  AD::ins()->SceneAD();
  game->step(2);
  eng::Application::feedFocus(false);
  game->step();
  eng::Application::feedFocus(true);
  eng::Application::feedPause(false);
  game->step(2);
  EXPECT_TRUE(Zell::PauseManager::paused());
  closeAd();
  game->step(2);
  EXPECT_FALSE(Zell::PauseManager::paused());
}
