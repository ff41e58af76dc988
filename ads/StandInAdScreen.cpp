#include "ads/StandInAdScreen.h"

#include <cmath>

#include "ads/DesktopAdProvider.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/CoveringView.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/ui/Canvas.h"

namespace Zell::ADS {

namespace {

eng::Handle<StandInAdScreen> screen_instance;

// Drops the kept handle, so that the next call of instance() builds a new screen.
FB_ENGINE_MODULE(eng::EngineModule{"StandInAdScreen", 65, nullptr, [] { screen_instance.reset(); }});

const char* fullscreenName(StandInAdScreen::Fullscreen f) {
  switch (f) {
    case StandInAdScreen::Fullscreen::None: return "none";
    case StandInAdScreen::Fullscreen::Interstitial: return "interstitial";
    case StandInAdScreen::Fullscreen::Rewarded: return "rewarded";
  }
  return "";
}

}  // namespace

FB_COMPONENT(Zell::ADS::StandInAdScreen, "StandInAdScreen") {
  using S = Zell::ADS::StandInAdScreen;
  r.field("banner_strip", &S::banner_strip)
      .field("native_strip", &S::native_strip)
      .field("banner_label", &S::banner_label)
      .field("native_label", &S::native_label)
      .field("fullscreen_panel", &S::fullscreen_panel)
      .field("reward_icon", &S::reward_icon)
      .field("interstitial_art", &S::interstitial_art)
      .field("title", &S::title)
      .field("caption", &S::caption)
      .field("countdown", &S::countdown)
      .field("close_button", &S::close_button)
      .method("Close", &S::close);
}

StandInAdScreen* StandInAdScreen::current() { return screen_instance.get(); }

// Returns the existing screen or builds one. When the template gives no object, a bare one takes
// its place, so callers still get a component; its widget handles are unset, which is why the
// drawing code tests each handle before using it.
StandInAdScreen* StandInAdScreen::instance() {
  if (StandInAdScreen* s = screen_instance.get()) return s;
  eng::GameObject* go = nullptr;
  if (eng::TemplateRef tmpl = eng::Resources::loadTemplate(kTemplate)) go = eng::instantiate(tmpl);
  if (!go) {
    eng::log::error(std::string("StandInAdScreen: no template ") + kTemplate + "; the stand-in's ads are not drawn");
    go = eng::GameObject::create(kObjectName);
  }
  go->setName(kObjectName);
  eng::GameObject::dontDestroyOnLoad(go);
  StandInAdScreen* s = go->getComponent<StandInAdScreen>();
  if (!s) s = go->addComponent<StandInAdScreen>();
  screen_instance = s;
  // No ad is running yet, so this hides a full-screen panel that the template left active.
  s->refresh();
  return s;
}

void StandInAdScreen::forget(const DesktopAdProvider* provider) {
  // Uses current() and not instance(), so that a provider going away does not create a screen just
  // to be forgotten by it.
  StandInAdScreen* s = current();
  if (!s) return;
  if (s->banner_.owner == provider) s->hideStrip(s->banner_.owner, Strip::Banner);
  if (s->native_.owner == provider) s->hideStrip(s->native_.owner, Strip::Native);
  if (s->fullscreen_owner_ == provider) {
    // Cleared before end, which would otherwise call fullscreenEnded on the provider that is going
    // away.
    s->fullscreen_owner_ = nullptr;
    s->end(true);
  }
}

void StandInAdScreen::awake() {
  if (eng::ui::Button* b = close_button.get()) {
    // The listener holds a handle instead of a bare pointer, so a click that arrives after the
    // component is gone does nothing.
    eng::Handle<StandInAdScreen> self(this);
    b->onClick().add([self] {
      if (StandInAdScreen* s = self.get()) s->close();
    });
  }
}

// ---------------------------------------------------------------- strips

void StandInAdScreen::showStrip(DesktopAdProvider* owner, Strip strip, AdPosition pos, AdSize size) {
  StripState& st = state(strip);
  // The shot is requested when the strip goes from hidden to shown; a repeated call, or another
  // provider taking the strip over, just updates it.
  if (!st.owner) eng::Engine::requestStoryboardShot(strip == Strip::Banner ? "ad: banner" : "ad: native banner", 0.2);
  st.owner = owner;
  // Undefined keeps the strip's last position, which is Bottom_Centered until a caller has chosen
  // another.
  st.pos = pos == AdPosition::Undefined ? st.pos : pos;
  st.size = size;
  const std::string net = owner ? std::string(eng::enumName(owner->GetNetworkType())) : "";
  eng::ui::Text* label = (strip == Strip::Banner ? banner_label : native_label).get();
  if (label) label->setText((strip == Strip::Banner ? "Ad · " : "Sponsored · ") + net);
  layoutStrip(strip);
  eng::trace::write("ads", {{"side", "screen"}, {"strip", strip == Strip::Banner ? "banner" : "native"},
                            {"state", "shown"}, {"net", net}, {"pos", std::string(eng::enumName(st.pos))},
                            {"size", size.ToString()}});
}

void StandInAdScreen::hideStrip(DesktopAdProvider* owner, Strip strip) {
  StripState& st = state(strip);
  // A strip belongs to the provider that showed it last. If A shows the banner and then B does, a
  // later hide from A is ignored and B's banner stays.
  if (!st.owner || st.owner != owner) return;
  st.owner = nullptr;
  layoutStrip(strip);
  eng::trace::write("ads", {{"side", "screen"}, {"strip", strip == Strip::Banner ? "banner" : "native"}, {"state", "hidden"}});
}

bool StandInAdScreen::stripVisible(Strip strip) const { return state(strip).owner != nullptr; }

void StandInAdScreen::layoutStrip(Strip strip) {
  const StripState& st = state(strip);
  eng::ui::RectTransform* rt = (strip == Strip::Banner ? banner_strip : native_strip).get();
  if (!rt) return;
  rt->gameObject()->setActive(st.owner != nullptr);
  if (!st.owner) return;
  // Pixels: w × dpi/160. A smart banner is as wide as the screen and 50 units high.
  eng::Vec2 px = st.size.ConvertToPixels();
  if (st.size == AdSize::Smart_banner) px = {static_cast<float>(eng::Screen::width()), AdSize(0, 50).ConvertToPixels().y};
  const eng::Vec2 anchor = AnchorOf(st.pos);
  // Anchors and pivot are the same point, so with a zero offset the strip lies against the
  // matching edge or corner of its parent. With (0.5, 0), the middle of its bottom edge sits on
  // the middle of the parent's bottom edge.
  rt->setAnchors(anchor, anchor);
  rt->setPivot(anchor);
  rt->setAnchoredPosition({0, 0});
  rt->setSizeDelta(px);
}

eng::Rect StandInAdScreen::stripScreenRect(Strip strip) const {
  const eng::ui::RectTransform* rt = (strip == Strip::Banner ? banner_strip : native_strip).get();
  // A hidden strip, a missing widget or a missing canvas gives an empty rectangle.
  if (!rt || !stripVisible(strip)) return {};
  auto* canvas = rt->gameObject()->getComponentInParent<eng::ui::Canvas>();
  if (!canvas) return {};
  // The corners are read right after this, so the layout must first take in the anchors and size
  // that layoutStrip set. The cast is there because applying the layout changes the transform.
  const_cast<eng::ui::RectTransform*>(rt)->applyLayout();
  auto corners = rt->worldCorners();
  eng::Vec2 a = canvas->worldToScreen(corners[0]), b = canvas->worldToScreen(corners[2]);
  // Minimum and absolute difference keep the size positive whichever corner comes first: (200,
  // 100) and (840, 200) give x 200, y 100, width 640, height 100.
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// ---------------------------------------------------------------- full-screen ads

bool StandInAdScreen::showFullscreen(DesktopAdProvider* owner, Fullscreen kind, float seconds) {
  // A running ad is not replaced: the second request gets false and leaves the first one's state
  // untouched.
  if (fullscreen_ != Fullscreen::None || kind == Fullscreen::None) return false;
  fullscreen_owner_ = owner;
  fullscreen_ = kind;
  remaining_ = seconds;
  close_offered_ = false;
  reward_earned_ = false;
  // The countdown is never negative, so -1 differs from any real value and makes the first refresh
  // write the text.
  shown_seconds_ = -1;
  const std::string net = owner ? std::string(eng::enumName(owner->GetNetworkType())) : "";
  if (eng::ui::Text* t = title.get())
    t->setText(kind == Fullscreen::Rewarded ? "Rewarded video (desktop stand-in)" : "Ad (desktop stand-in)");
  if (eng::ui::Text* t = caption.get()) t->setText("from " + net);
  hold(true);
  refresh();
  eng::Engine::requestStoryboardShot(std::string("ad: ") + fullscreenName(kind), 1.0);
  eng::trace::write("ads", {{"side", "screen"}, {"fullscreen", fullscreenName(kind)}, {"state", "shown"}, {"net", net},
                            {"seconds", seconds}});
  return true;
}

void StandInAdScreen::update() {
  if (fullscreen_ == Fullscreen::None || close_offered_) return;
  // Unscaled time keeps the countdown running whatever the game's time scale is.
  remaining_ -= eng::Time::unscaledDeltaTime();
  if (remaining_ <= 0) {
    remaining_ = 0;
    close_offered_ = true;
    if (fullscreen_ == Fullscreen::Rewarded) {
      // The reward is earned when the countdown ends, but the owner hears of it in end, once the
      // ad is closed.
      reward_earned_ = true;
      eng::trace::write("ads", {{"side", "screen"}, {"fullscreen", "rewarded"}, {"state", "watched"}});
    }
    eng::trace::write("ads", {{"side", "screen"}, {"fullscreen", fullscreenName(fullscreen_)}, {"state", "close_offered"}});
  }
  refresh();
}

void StandInAdScreen::close() {
  if (fullscreen_ == Fullscreen::None || !close_offered_) return;
  end(false);
}

void StandInAdScreen::backKey() {
  if (fullscreen_ == Fullscreen::None) return;
  // The back key closes an interstitial once it may be closed, and a rewarded video at any time
  // (before its end without the reward).
  if (close_offered_ || fullscreen_ == Fullscreen::Rewarded) end(!close_offered_);
}

void StandInAdScreen::end(bool early) {
  if (fullscreen_ == Fullscreen::None) return;
  const Fullscreen kind = fullscreen_;
  // A rewarded video left with 3 s to go arrives with early true and reward_earned_ false, so
  // nothing is granted; after the countdown it arrives with early false and the reward counts.
  const bool rewarded = kind == Fullscreen::Rewarded && reward_earned_ && !early;
  DesktopAdProvider* owner = fullscreen_owner_;
  fullscreen_ = Fullscreen::None;
  fullscreen_owner_ = nullptr;
  // reward_earned_ is not cleared here, so rewardEarned() keeps its answer until the next
  // showFullscreen.
  close_offered_ = false;
  remaining_ = 0;
  hold(false);
  refresh();
  eng::trace::write("ads", {{"side", "screen"}, {"fullscreen", fullscreenName(kind)},
                            {"state", early ? "closed_early" : "closed"}, {"rewarded", rewarded}});
  // The owner is told last, from local copies, after the state is cleared and the covering view
  // closed. If it asks for another ad inside this call, showFullscreen finds the screen free.
  if (owner)
    owner->fullscreenEnded(kind == Fullscreen::Rewarded ? DesktopAdProvider::Kind::Rewarded
                                                        : DesktopAdProvider::Kind::Interstitial,
                           rewarded);
}

void StandInAdScreen::refresh() {
  const bool on = fullscreen_ != Fullscreen::None;
  if (eng::GameObject* p = fullscreen_panel.get(); p && p->activeSelf() != on) p->setActive(on);
  if (!on) return;
  if (eng::GameObject* r = reward_icon.get()) r->setActive(fullscreen_ == Fullscreen::Rewarded);
  if (eng::GameObject* a = interstitial_art.get()) a->setActive(fullscreen_ == Fullscreen::Interstitial);
  if (eng::ui::Button* b = close_button.get(); b && b->gameObject()->activeSelf() != close_offered_)
    b->gameObject()->setActive(close_offered_);
  // Rounded up, so 4.2 s left reads as 5 and 0 appears only when the time is used up.
  const int seconds = static_cast<int>(std::ceil(std::max(0.0, remaining_)));
  // The text is rebuilt when the whole second changes, not on every update. An ad of 0 seconds has
  // already shown 0 before its close button is offered, so close_offered_ is tested too, to let
  // the final text through.
  if (seconds != shown_seconds_ || close_offered_) {
    shown_seconds_ = seconds;
    std::string text;
    if (fullscreen_ == Fullscreen::Rewarded)
      text = reward_earned_ ? "Reward earned!" : "Reward in " + std::to_string(seconds) + " s";
    else
      text = close_offered_ ? "" : "Close in " + std::to_string(seconds) + " s";
    if (eng::ui::Text* t = countdown.get(); t && t->text() != text) t->setText(text);
  }
}

// A full-screen ad is another activity's view over the game: the game loses focus and is paused
// under it, and the ad takes the touches and the back key.
void StandInAdScreen::hold(bool on) {
  // A non-zero covering_view_ means that a view is open. Testing it makes repeated calls harmless:
  // a second hold(true) opens nothing more, and hold(false) without a view does nothing.
  if (on && !covering_view_) {
    eng::Handle<StandInAdScreen> self(this);
    covering_view_ = eng::CoveringView::open(kObjectName, fullscreen_panel.get(), [self] {
      if (StandInAdScreen* s = self.get()) s->backKey();
    });
  } else if (!on && covering_view_) {
    eng::CoveringView::close(covering_view_);
    covering_view_ = 0;
  }
}

// Closes the covering view if the object is destroyed during an ad, so that the view does not
// outlive it.
void StandInAdScreen::onDestroy() { hold(false); }

}  // namespace Zell::ADS
