/*
 * Drives the hidden button and its window through injected taps and keys in a running game, then
 * checks the window's objects, the settings panel's shown events and the trace lines of the ad
 * calls. The fixture opens the settings panel, whose title carries the button, and finds the
 * window's controls by their labels. Injected input takes effect only as frames are stepped, so a
 * tap has to be flushed before its result is checked.
 */
#include "ads/testwindow/HiddenInformation.h"

#include <algorithm>

#include "ads/ManagerGoogle.h"
#include "engagement/notifications/NativeNotifications.h"
#include "engine/platform/Platform.h"
#include "audio/AudioController.h"
#include "engagement/ServiceFixture.h"
#include "engine/core/Time.h"
#include "framework/ServiceContainer.h"
#include "framework/windows/SettingsPanel.h"

namespace {

using namespace Zell;
using Zell::ADS::HiddenInformation;
using servicetest::ServiceTest;
namespace standins = eng::android::standins;

class TestWindow : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // Keeps just the trace lines of the ad code, in order of arrival; adCalls filters them later.
    ads_token_ = eng::trace::addListener([this](const nlohmann::json& line) {
      if (line.value("ev", "") == "ads") ads.push_back(line);
    });
  }
  // The listener captures this fixture, so it is removed before the base class tears down the
  // game.
  void TearDown() override {
    eng::inject::clear();
    eng::trace::removeListener(ads_token_);
    ServiceTest::TearDown();
  }
  // The main menu with its settings panel open: the hidden button is the panel's title.
  void startWithPanelOpen() {
    start();
    game->step(3);
    ASSERT_NE(SettingsPanel::current(), nullptr);
    // Registered before the panel opens, so shown begins with the true of that opening unless a
    // test clears it.
    SettingsPanel::OnSettingsShown.add([this](bool s) { shown.push_back(s); });
    SettingsPanel::current()->OpenSettingsPannel();
    game->runSeconds(0.5);
    button = HiddenInformation::latest();
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->gameObject()->name(), "SettingsTitle");
  }
  void flush() {
    // The guard ends the loop after 200 frames, so input that never drains fails a check and
    // doesn't hang the run. The two further steps let the last input take effect.
    for (int guard = 0; eng::inject::busy() && guard < 200; ++guard) game->step();
    game->step(2);
  }
  void tapButton(int times) {
    for (int i = 0; i < times; ++i) {
      servicetest::tapUI(button->gameObject());
      eng::inject::idle(3);
    }
    flush();
  }
  void tap(std::string_view path) {
    servicetest::tapUI(windowPart(path));
    flush();
  }
  // A part of the open window by its path below the root, such as "RectView/Content/Vertical".
  eng::GameObject* windowPart(std::string_view path) const {
    // Gives null while no window is open, so control() finds nothing then either.
    if (!button->openWindow) return nullptr;
    return button->openWindow->baseObject->find(path);
  }
  // A button or toggle of the window by its label.
  eng::GameObject* control(std::string_view label) const {
    eng::GameObject* rows = windowPart("RectView/Content/Vertical");
    if (!rows) return nullptr;
    for (std::size_t r = 0; r < rows->childCount(); ++r)
      for (std::size_t i = 0; i < rows->child(r)->childCount(); ++i) {
        eng::GameObject* c = rows->child(r)->child(i);
        // The label is a direct child of its control. The control is what gets returned, because
        // it is the part to tap.
        for (std::size_t k = 0; k < c->childCount(); ++k)
          if (auto* t = c->child(k)->getComponent<eng::ui::Text>(); t && t->text() == label) return c;
      }
    return nullptr;
  }
  // Counts objects on the canvas and not the openWindow pointer, so a window left behind after the
  // pointer was reset would show up. Objects already marked as destroyed don't count.
  int windowsOnTheCanvas() const {
    int n = 0;
    eng::GameObject* canvas = ServiceContainer::canvas();
    for (std::size_t i = 0; i < canvas->childCount(); ++i)
      n += canvas->child(i)->name() == "HiddenInfo" && canvas->child(i)->alive();
    return n;
  }
  // The tests use "facade" for what the window asked of the ad manager and "hub" for requests that
  // went on to be shown.
  std::vector<nlohmann::json> adCalls(std::string_view side, std::string_view call) const {
    std::vector<nlohmann::json> out;
    for (auto& e : ads)
      if (e.value("side", "") == side && e.value("call", "") == call) out.push_back(e);
    return out;
  }

  HiddenInformation* button = nullptr;
  std::vector<bool> shown;
  std::vector<nlohmann::json> ads;

 private:
  int ads_token_ = 0;
};

TEST_F(TestWindow, EightTapsWithinEightSecondsOpenTheWindowAndTheSettingsPanelIsAskedASecondLater) {
  startWithPanelOpen();
  // Drops the true from opening the panel, so whatever arrives from here on was caused by the
  // taps.
  shown.clear();
  tapButton(7);
  EXPECT_FALSE(button->openWindow);
  tapButton(1);
  ASSERT_TRUE(button->openWindow);
  EXPECT_EQ(windowsOnTheCanvas(), 1);
  EXPECT_EQ(button->countClicks, 0);
  EXPECT_TRUE(shown.empty());
  game->runSeconds(1.2);  // the settings panel's own button, a second of real time later
  EXPECT_EQ(shown, std::vector<bool>{false});
}

TEST_F(TestWindow, SlowTapsOpenNothing) {
  struct Case {
    const char* what;
    std::vector<double> pauses;  // game seconds after each of the 8 taps but the last
    bool opens;
  } cases[] = {
      {"seven, a pause of 8 s, one more", {0, 0, 0, 0, 0, 0, 8.2}, false},
      {"one a second", {1, 1, 1, 1, 1, 1, 1}, true},
      {"one every 1.2 s (8.4 s in all)", {1.2, 1.2, 1.2, 1.2, 1.2, 1.2, 1.2}, false},
  };
  // The clock runs from the first tap. Seven pauses of 1 s put the eighth tap at about 7 s, inside
  // the limit; seven of 1.2 s make 8.4 s, and the single pause of 8.2 s is also too long. The game
  // starts anew for each case, since the second one leaves a window open.
  for (const auto& c : cases) {
    startWithPanelOpen();
    for (double pause : c.pauses) {
      tapButton(1);
      if (pause > 0) game->runSeconds(pause);
    }
    tapButton(1);
    EXPECT_EQ(static_cast<bool>(button->openWindow), c.opens) << c.what;
  }
}

TEST_F(TestWindow, MoreTapsWhileItIsOpenBuildNoSecondWindowAndTheBackKeyClosesIt) {
  startWithPanelOpen();
  tapButton(8);
  ASSERT_TRUE(button->openWindow);
  game->runSeconds(1.5);
  // Kept as a raw pointer only to compare identity: a rebuilt window would make the comparison
  // below fail.
  HiddenInformation::HiddenWindow* first = button->openWindow.get();
  // The window covers the button; the taps land on the window...
  tapButton(8);
  // ...and a burst that does reach the button builds nothing either.
  for (int i = 0; i < 16; ++i) button->OnClick();
  // The 16 direct clicks are two full bursts. Both return at the openWindow check, ahead of the
  // delayed call to the panel, so the wait of 1.5 s must bring no further shown event.
  game->runSeconds(1.5);
  EXPECT_EQ(button->openWindow.get(), first);
  EXPECT_EQ(windowsOnTheCanvas(), 1);
  EXPECT_EQ(shown, (std::vector<bool>{true, false}));  // the panel was asked once

  eng::inject::key(eng::Key::Back);
  flush();
  EXPECT_FALSE(button->openWindow);
  game->step(2);
  EXPECT_EQ(windowsOnTheCanvas(), 0);
  eng::inject::key(eng::Key::Back);  // the handler is gone with the window
  flush();

  // The hidden button sits on the panel, so the panel has to be open again before the button can
  // be tapped.
  SettingsPanel::current()->OpenSettingsPannel();  // (it closed a second after the window opened)
  game->runSeconds(0.5);
  tapButton(8);  // and it opens again
  EXPECT_TRUE(button->openWindow);
  tap("RectView/Content/Vertical");  // a tap on the rows' gap changes nothing
  servicetest::tapUI(control("Close"));
  flush();
  EXPECT_FALSE(button->openWindow);
}

TEST_F(TestWindow, TheInformationTextShowsTheBuildTheRatingAndTheSavedNotifications) {
  struct Case {
    std::int32_t position;
    const char* label;
  } cases[] = {{3, "\nRating:3\n"}, {7, "\nRating:7\n"}, {0, "\nRating:Not popular\n"}, {9, "\nRating:Not popular\n"}};
  // Positions 3 and 7 count as popular and are printed; 0 and 9 lie outside the range and give the
  // wording without a number.
  for (auto c : cases) EXPECT_EQ(HiddenInformation::RatingLabel(c.position), c.label);

  startWithPanelOpen();
  // Must be scheduled before the window opens, because the info text is put together once, in the
  // window's constructor.
  Zell::Engagement::NativeNotifications::Builder("Morning", "Time to play").DelaySeconds(3600).Build();
  tapButton(8);
  ASSERT_TRUE(button->openWindow);
  const std::string text = button->openWindow->infoText->text();
  // Searching backwards from position 0 can match only at the start, so this checks a prefix.
  EXPECT_EQ(text.rfind("Game v: 1.0.0\n" + eng::Platform::packageIdentifier() + "\n", 0), 0u) << text;
  EXPECT_NE(text.find(" Prototype v: 4.4.1\nRating:3\n1 saved notification\nMorning: Time to play at "), std::string::npos)
      << text;
  // Repeats the window's own height formula, so a change to the line height or the margin there
  // has to be made here too.
  const int pieces = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  const float d = pieces * 35.0f + 5;
  EXPECT_EQ(button->openWindow->infoText->rectTransform()->sizeDelta().y, d);
  EXPECT_EQ(windowPart("RectView/Content/Vertical")->getComponent<eng::ui::RectTransform>()->anchoredPosition().y, -d);
  EXPECT_EQ(button->openWindow->mainContentViewRect->sizeDelta().y, d + 600);
}

TEST_F(TestWindow, InterstitialsAreForcedBeforeTheirDelayAndWithAdsOffOnlyTheClosedNotificationComes) {
  startWithPanelOpen();
  tapButton(8);
  ASSERT_TRUE(button->openWindow);
  // The toggle starts off; turning it on is what makes the home flag true in the requests below.
  servicetest::tapUI(control("Home/Commercial"));
  flush();
  EXPECT_TRUE(button->openWindow->homeOrCommercial->isOn());

  // Ads switched off: nothing is shown, whoever waits hears that the interstitial closed.
  ADS::ManagerGoogle::SetAdsEnabled(false, false, false);
  servicetest::tapUI(control("Show Interstitial"));
  flush();
  EXPECT_TRUE(adCalls("hub", "ShowInterstitialAd").empty());
  // The first event is written without a line break in front, so the whole text equals this one
  // line.
  EXPECT_EQ(button->openWindow->adEventsText->text(), "Interstitial closed");

  ADS::ManagerGoogle::SetAdsEnabled(true, false, false);
  // Long before the interstitial delay has passed, the window's request goes through.
  ASSERT_FALSE(ADS::ManagerGoogle::IsInterDelayPassed());
  servicetest::tapUI(control("Show Interstitial"));
  flush();
  // The facade also recorded the press made while ads were off, hence two entries. Index 1 is the
  // request made after ads were enabled.
  auto asked = adCalls("facade", "ShowInterstitial");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(asked[1].value("force", false));
  EXPECT_TRUE(asked[1].value("home", false));
  // The fallback is the opposite of the expected value, here and in the checks above, so a missing
  // field fails the test.
  EXPECT_FALSE(asked[1].value("delay_passed", true));
  EXPECT_EQ(adCalls("hub", "ShowInterstitialAd").size(), 1u);

  // (The interstitial covers the window now; the rewarded button is pressed as a click would.)
  control("Show Rewarded")->getComponent<eng::ui::Button>()->press();
  auto rewarded = adCalls("facade", "ShowRewardedVideoAd");
  ASSERT_EQ(rewarded.size(), 1u);
  EXPECT_TRUE(rewarded[0].value("ignore_delay", false));
  EXPECT_TRUE(rewarded[0].value("home", false));
}

TEST_F(TestWindow, MusicToggleMutesTheMusicGroupAndTestPushSchedulesANotificationAndQuits) {
  startWithPanelOpen();
  tapButton(8);
  ASSERT_TRUE(button->openWindow);
  auto* music = Audio::AudioController::GetGroup(Audio::StreamGroup::MUSIC);
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(button->openWindow->music->isOn());
  servicetest::tapUI(control("On/Off Music"));
  flush();
  EXPECT_TRUE(music->IsMuted());
  EXPECT_FALSE(Audio::AudioController::GetGroup(Audio::StreamGroup::FX)->IsMuted());
  servicetest::tapUI(control("On/Off Music"));
  flush();
  EXPECT_FALSE(music->IsMuted());

  // Taken before the tap, so the 5 s delay gives a target no earlier than before + 5000. The upper
  // bound leaves room for a slow run.
  const std::int64_t before = Zell::Engagement::NativeNotifications::NowUtcMillis();
  servicetest::tapUI(control("Test Push"));
  // This is the loop of flush() without its two extra steps, because the return value of the next
  // step is what shows the quit.
  for (int guard = 0; eng::inject::busy() && guard < 100; ++guard) game->step();
  EXPECT_FALSE(eng::Engine::step());  // the application quits
  ASSERT_EQ(standins::notifications().size(), 1u);
  const auto& n = standins::notifications()[0];
  EXPECT_EQ(n.title, "Test Title");
  EXPECT_EQ(n.message, "Test message");
  EXPECT_EQ(n.intent_info, "NotificationPushAds");
  EXPECT_EQ(n.style, 1);
  EXPECT_GE(n.target_time, before + 5000);
  EXPECT_LT(n.target_time, before + 60'000);
}

TEST_F(TestWindow, TheWindowEndsWithItsScene) {
  startWithPanelOpen();
  tapButton(8);
  ASSERT_TRUE(button->openWindow);
  // Destroying the button's object runs onDestroy, which closes the window although it lives on
  // another parent, the canvas.
  eng::GameObject::destroy(button->gameObject());
  game->step(2);
  EXPECT_EQ(windowsOnTheCanvas(), 0);
}

}  // namespace
