// The desktop stand-in for the host activity: its ad panel and the methods it has.

#include "publisher/PublisherFixture.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "publisher/HostAdPanel.h"

using publisher::DesktopHost;
using publisher::HostAdPanel;
using publisher::HostBridge;
using pubtest::PublisherTest;

// Follows one panel through its two endings: the time running out, and an early close through the
// registered method.
TEST_F(PublisherTest, TheStandInsAdCoversTheGameForAFewRealSecondsOrUntilClosed) {
  startOnMainMenu();
  HostAdPanel* panel = HostAdPanel::instance();
  if (panel->visible()) panel->close();
  const double seconds = DesktopHost::options().ad_seconds;
  // The checks below look at the panel after one second, so an ad of one second or less would
  // already be gone by then.
  ASSERT_GT(seconds, 1);

  // The game is paused: the panel still counts down in real time.
  eng::Time::setTimeScale(0);
  publisher::AD::ins()->WinLoseAD();
  ASSERT_TRUE(panel->visible());
  EXPECT_EQ(panel->placement(), "ShowWinLoseAD");
  EXPECT_EQ(panel->kind(), HostAdPanel::Kind::Interstitial);
  EXPECT_STREQ(HostAdPanel::kTitle, "Publisher ad (desktop stand-in)");
  // The count runs over the whole life of the panel, so the test compares it with this reading and
  // not with a fixed number.
  const int shown = panel->shownCount();

  runRealSeconds(1);
  publisher::AD::ins()->StartAD();  // while one is on screen
  EXPECT_EQ(panel->placement(), "ShowWinLoseAD");
  EXPECT_EQ(panel->shownCount(), shown) << "a request over a showing ad is ignored";
  EXPECT_EQ(countCalls("ShowStartAD"), 1) << "but it still reached the host";
  // With the default of 3 seconds, 2 are left here; the tolerance of 0.05 leaves room for the
  // length of a frame.
  EXPECT_NEAR(panel->remainingSeconds(), seconds - 1, 0.05);

  // For a 3 second ad this runs 2.1 seconds more, 3.1 in total, so the ad ends on its own without
  // a close.
  runRealSeconds(seconds - 1 + 0.1);
  EXPECT_FALSE(panel->visible());
  eng::Time::setTimeScale(1);

  // The close button ends it early; the panel lives across scene loads.
  publisher::AD::ins()->SceneAD();
  ASSERT_TRUE(panel->visible());
  // Going through the registry also proves that "Close" is registered under that name, which a
  // direct call to close() would not show.
  ASSERT_TRUE(eng::ComponentRegistry::call(*panel, "Close"));
  EXPECT_FALSE(panel->visible());
  // The handle tells whether this very panel survived. instance() alone would hide a loss, because
  // it builds a new panel when the old one is gone.
  eng::Handle<HostAdPanel> handle(panel);
  Zell::SceneLoader::SwitchToScene(Zell::Scenes::ChoosBithday);
  ASSERT_TRUE(settleOn("ChoosBithday"));
  EXPECT_TRUE(handle);
  EXPECT_EQ(HostAdPanel::instance(), panel);
}

TEST_F(PublisherTest, TheStandInHasOnlyTheHostsMethods) {
  startOnMainMenu();
  auto activity = eng::android::currentActivity();
  ASSERT_NE(activity, nullptr);
  using eng::android::Args;
  struct Case {
    const char* method;
    Args args;
    bool exists;
  };
  // A method is matched by its name and its arguments together: SetPolicy exists with three texts,
  // but not with two, nor with the number -1 in place of the text "-1".
  const Case cases[] = {
      {"ShowStartAD", {}, true},
      {"Show30AD", {}, true},
      {"ShowVideoAD", {}, true},
      {"Policy", {}, true},
      {"SetPolicy", {"Policy", "setPolicy", "-1"}, true},
      {"SetPolicy", {"Policy", "setPolicy"}, false},  // the registration takes three texts
      {"SetPolicy", {"Policy", "setPolicy", -1}, false},
      {"ShowStartAD", {"now"}, false},
      {"ShowInterstitial", {}, false},
      {"setEmail", {"kefu"}, false},  // a reply method of the game, not of the host
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // Rows that show an ad or page leave it on screen, so each row first clears what the one
    // before it left.
    if (auto* panel = HostAdPanel::instance(); panel->visible()) panel->close();
    if (c.exists) {
      EXPECT_NO_THROW(activity->call(c.method, c.args));
    } else {
      EXPECT_THROW(activity->call(c.method, c.args), eng::android::JavaException);
    }
  }
  // Scripted answers win over the stand-in's own.
  DesktopHost::scriptThrows("Show30AD", "host failure");
  EXPECT_THROW(activity->call("Show30AD"), eng::android::JavaException);
  DesktopHost::scriptMissing("ShowStartAD");
  EXPECT_THROW(activity->call("ShowStartAD"), eng::android::JavaException);
  // Drops both scripts at once, so the ShowStartAD that was missing a moment ago exists again
  // below.
  DesktopHost::clearScripts();
  if (auto* panel = HostAdPanel::instance(); panel->visible()) panel->close();
  EXPECT_NO_THROW(activity->call("ShowStartAD"));

  // Without a Java side the bridge reports that no host runs the game.
  removeHost();
  // This is a different type from JavaException: the call fails before any method is looked up,
  // because there is no activity to ask.
  EXPECT_THROW(HostBridge::Call("ShowStartAD"), publisher::HostUnavailable);
}

namespace {

// Corners 0 and 2 lie diagonally opposite, so their midpoint is the centre: (0, 0) and (100, 40)
// give (50, 20). The object must have a RectTransform.
eng::Vec2 screenCentre(eng::GameObject& go) {
  auto corners = go.getComponent<eng::ui::RectTransform>()->worldCorners();
  return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
}

}  // namespace

TEST_F(PublisherTest, TheDrawnAdTakesEveryTouchUntilItsCloseButtonIsPressed) {
  // This has to come before anything asks for the panel, since instance() decides whether to draw
  // only when it creates it.
  HostAdPanel::drawInHeadless(true);
  startOnMainMenu();
  Zell::SceneLoader::SwitchToScene(Zell::Scenes::TestMenu, Zell::TransitionMethod::None);
  ASSERT_TRUE(settleOn("TestMenu"));
  publisher::DesktopHost::scriptReply("SetMoreGame", "1");

  HostAdPanel* panel = HostAdPanel::instance();
  if (panel->visible()) panel->close();
  publisher::AD::ins()->StartAD();
  game->step();
  ASSERT_TRUE(panel->visible());
  ASSERT_NE(panel->canvasObject(), nullptr);
  EXPECT_TRUE(panel->canvasObject()->activeInHierarchy());
  EXPECT_EQ(panel->titleText()->text(), "Publisher ad (desktop stand-in)");
  EXPECT_EQ(panel->captionText()->text(), "An ad of the host (ShowStartAD)");
  // The time left is rounded up, so a little under 3 seconds after the first frame still reads as
  // 3.
  EXPECT_EQ(panel->countdownText()->text(), "Closes in 3 s");

  // The game's button lies under the ad: the touch lands on the ad's cover.
  auto* more_games = eng::GameObject::findByName("MoreGames");
  ASSERT_NE(more_games, nullptr);
  const eng::Vec2 game_button = screenCentre(*more_games);
  auto hits = eng::ui::raycastAll(game_button);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits[0].object->name(), "Cover");
  // Press and release are fed in separate frames, so that the game sees the pointer go down before
  // it goes up.
  auto click = [&](eng::Vec2 at) {
    eng::Input::feedPointerDown(at);
    game->step();
    eng::Input::feedPointerUp(at);
    game->step();
  };
  // Forgets the calls recorded so far, so the counts below cover only the clicks made here.
  clearRecords();
  click(game_button);
  EXPECT_EQ(countCalls("MoreGame"), 0);
  EXPECT_TRUE(panel->visible());

  click(screenCentre(*panel->closeButton()->gameObject()));
  EXPECT_FALSE(panel->visible());
  // The canvas is switched off and kept, ready for the next ad.
  EXPECT_FALSE(panel->canvasObject()->activeSelf());

  click(game_button);
  EXPECT_EQ(countCalls("MoreGame"), 1) << "with the ad gone the touch reaches the game";
}
