/*
 * Counts clicks on a button and, once a burst is large enough, builds a full-screen window with
 * build details and test actions. The button component owns the window through openWindow, while
 * the window's widgets call out to the component, the audio controller, the notification builder
 * and the ad manager. Ad events travel the other way, through listeners registered in the window's
 * constructor and removed in its destructor. The Close button, the Escape key and the component's
 * own destruction all end in CloseWindow.
 */
#include "ads/testwindow/HiddenInformation.h"

#include <sstream>

#include "ads/ManagerGoogle.h"
#include "audio/AudioController.h"
#include "engagement/notifications/NativeNotifications.h"
#include "engagement/popularity/PopularityRating.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "framework/Services.h"
#include "framework/pause/KeyListener.h"
#include "framework/windows/SettingsPanel.h"

namespace Zell::ADS {

namespace {
constexpr const char* kEngineName = "FourBirthdays engine";
constexpr float kLineHeight = 35;


// A text of the window's style: upper centre, best fit up to 30, hanging from the content's top.
eng::ui::Text* addTopText(eng::ui::RectTransform* content, float top, float height) {
  eng::ui::Text* text = CanvasWindow::AddText(content, {0, 1}, {1, 1}, height);
  text->alignment = eng::text::Align::UpperCenter;
  text->max_size = 30;
  eng::ui::RectTransform* r = text->rectTransform();
  r->setPivot({0.5f, 1});
  r->setAnchoredPosition({0, -top});
  return text;
}
}  // namespace

FB_COMPONENT(Zell::ADS::HiddenInformation, "HiddenInformation") { r.method("OnClick", &Zell::ADS::HiddenInformation::OnClick); }

// ---------------------------------------------------------------- the button

void HiddenInformation::awake() {
  latest_ = this;
  if (auto* button = getComponent<eng::ui::Button>()) click_token_ = button->onClick().add([this] { OnClick(); });
}

// The window hangs on the service canvas and not under this object, so it would outlive the button
// unless it is closed here. Its callbacks hold a reference to this component.
void HiddenInformation::onDestroy() {
  if (auto* button = getComponent<eng::ui::Button>()) button->onClick().remove(click_token_);
  CloseWindow();
}

void HiddenInformation::OnClick() {
  // The timer starts with the first click of a burst and later clicks don't extend it. Taps 1.2 s
  // apart put the eighth at 8.4 s; the count was cleared at 8 s, so that tap counts as the first
  // of a new burst.
  if (countClicks == 0) invoke("ClearCountClicks", kBurstSeconds, [this] { ClearCountClicks(); });
  ++countClicks;
  if (countClicks < kClicksToOpen) return;
  // Without this the ClearCountClicks still pending from the finished burst would fire in the
  // middle of a later one and wipe its count.
  cancelAllInvokes();
  countClicks = 0;
  // One window at a time: a burst of taps while it is open builds nothing.
  if (openWindow) return;
  if (SettingsPanel::current())
    DelayedCallHandler::DelayedCall([] {
      // The panel is looked up again when the call runs, because it may be gone a second later. On
      // a panel that is already open this call closes it.
      if (SettingsPanel* panel = SettingsPanel::current()) panel->OpenSettingsPannel();
    }, 1.0f);
  openWindow = std::make_unique<HiddenWindow>(*this);
  eng::Engine::requestStoryboardShot("test window", 1.0);
  key_token_ = KeyListener::AddKey(KeyCode::Escape, [this](eng::Key) { CloseWindow(); });
}

void HiddenInformation::CloseWindow() {
  // A token of 0 means that no handler is registered, so calling this twice, or with no window
  // open, does nothing.
  if (key_token_) KeyListener::RemoveOnKeyPressed(key_token_);
  key_token_ = 0;
  if (!openWindow) return;
  // The handle is empty when the root object has already been destroyed. The reset below then runs
  // the destructor, which takes the ad listeners away.
  if (eng::GameObject* root = openWindow->baseObject.get()) eng::GameObject::destroy(root);
  openWindow.reset();
}

std::string HiddenInformation::RatingLabel(std::int32_t position) {
  return "\nRating:" + (Engagement::PopularityRating::IsPopular(position) ? std::to_string(position) + "\n"
                                                                          : std::string("Not popular\n"));
}

std::string HiddenInformation::InfoText() {
  std::string text = "Game v: " + eng::Platform::version() + "\n" + eng::Platform::packageIdentifier() + "\n" +
                     kEngineName + " v: " + FB_VERSION + " Prototype v: " + kPrototypeVersion;
  // Stays at this value when the builder returns nothing, so the label can be built either way.
  std::int32_t position = Engagement::PopularityRating::NOT_POPULAR;
  if (auto rating = Engagement::PopularityRating::Builder()) {
    position = rating->GetLastRatingPosition();
    rating->Dispose();
  }
  text += RatingLabel(position);
  text += Engagement::NativeNotifications::CallNativeText("getAllSavedNotificationsString").value_or("");
  return text;
}

// ---------------------------------------------------------------- the window

HiddenInformation::HiddenWindow::HiddenWindow(HiddenInformation& owner) {
  auto* background = baseObject->addComponent<eng::ui::Image>();
  background->setColor({115 / 255.0f, 200 / 255.0f, 215 / 255.0f, 1});

  eng::ui::RectTransform* view = nullptr;
  eng::ui::RectTransform* content = AddRectView(baseTran.get(), 1000, view);
  view->setAnchors({0, 0}, {1, 1});
  view->setSizeDelta({0, 0});
  view->setAnchoredPosition({0, 0});
  mainContentViewRect = content;

  const std::string info = InfoText();
  // The height follows from the line breaks: 6 breaks make 7 pieces, so d = 7 * 35 + 5 = 250, and
  // the rows below start at -250.
  int pieces = 1;
  for (char c : info) pieces += c == '\n';
  const float d = pieces * kLineHeight + 5;
  eng::ui::Text* info_text = addTopText(content, 5, d);
  info_text->setText(info);
  infoText = info_text;

  eng::ui::RectTransform* rows = AddVertical(content);
  rows->setAnchors({0, 1}, {1, 1});
  rows->setPivot({0.5f, 1});
  rows->setSizeDelta({0, 300});
  rows->setAnchoredPosition({0, -d});

  eng::ui::RectTransform* first = AddHorizontal(rows);
  Audio::AudioStreamContainer* music_group = Audio::AudioController::GetGroup(Audio::StreamGroup::MUSIC);
  // The toggle shows "on" for unmuted, the reverse of the mute flag, and also when there is no
  // music group. The group is fetched again on each change, and the false passed to Mute is its
  // save_settings argument.
  music = AddToggle(first, "On/Off Music", !(music_group && music_group->IsMuted()), [](bool on) {
    if (auto* g = Audio::AudioController::GetGroup(Audio::StreamGroup::MUSIC)) g->Mute(!on, false);
  });
  AddButton(first, "Test Push", [] {
    Engagement::NativeNotifications::Builder("Test Title", "Test message")
        .DelaySeconds(5)
        .OpenIntent("NotificationPushAds")
        .StyleType(1)
        .Background("")
        .Build();
    // The notification is meant to arrive while the application is closed.
    eng::Platform::quit();
  });
  AddButton(first, "Close", [&owner] { owner.CloseWindow(); });

  eng::ui::RectTransform* second = AddHorizontal(rows);
  homeOrCommercial = AddToggle(second, "Home/Commercial", false, nullptr);
  bannerOrNative = AddToggle(second, "Banner/Native", true, nullptr);

  eng::ui::RectTransform* third = AddHorizontal(rows);
  // The Home/Commercial toggle is read at the moment of the click; a toggle that is gone counts as
  // off. The true forces the request through before the interstitial delay has passed.
  AddButton(third, "Show Interstitial", [this] {
    ManagerGoogle::ShowInterstitial(homeOrCommercial && homeOrCommercial->isOn(), true);
  });
  AddButton(third, "Show Rewarded", [this] {
    ManagerGoogle::ShowRewardedVideoAd(homeOrCommercial && homeOrCommercial->isOn(), true);
  });

  adEventsText = addTopText(content, d + 300, 300);
  // What the ad stack answers shows up here, one line per event.
  ad_tokens_ = {{0, ManagerGoogle::AddOnInterstitialShown([this] { AddAdEvent("Interstitial shown"); })},
                {1, ManagerGoogle::AddOnInterstitialClosed([this] { AddAdEvent("Interstitial closed"); })},
                {2, ManagerGoogle::AddOnRewardedShown([this] { AddAdEvent("Rewarded shown"); })},
                {3, ManagerGoogle::AddOnRewardedClosed([this] { AddAdEvent("Rewarded closed"); })},
                {4, ManagerGoogle::AddOnRewardedComplete([this] { AddAdEvent("Rewarded complete"); })}};

  // The info text takes d, the rows 300 and the event text 300. With d = 250 the content is 850
  // high.
  content->setSizeDelta({0, d + 600});
}

HiddenInformation::HiddenWindow::~HiddenWindow() {
  // Every event has its own remove function, so each token is stored with a number for its event.
  // The cases must match the numbers given in the constructor, and a new event needs a case of its
  // own, since the default takes whatever is left.
  for (auto [kind, token] : ad_tokens_) {
    switch (kind) {
      case 0: ManagerGoogle::RemoveOnInterstitialShown(token); break;
      case 1: ManagerGoogle::RemoveOnInterstitialClosed(token); break;
      case 2: ManagerGoogle::RemoveOnRewardedShown(token); break;
      case 3: ManagerGoogle::RemoveOnRewardedClosed(token); break;
      default: ManagerGoogle::RemoveOnRewardedComplete(token); break;
    }
  }
}

void HiddenInformation::HiddenWindow::AddAdEvent(const std::string& line) {
  // An ad event can arrive after the text object is destroyed but before the window's destructor
  // has removed the listeners.
  eng::ui::Text* text = adEventsText.get();
  if (!text) return;
  text->setText(text->text().empty() ? line : text->text() + "\n" + line);
}

}  // namespace Zell::ADS
