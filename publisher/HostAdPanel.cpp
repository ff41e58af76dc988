/*
 * Runs one reusable panel through a cycle of shown, counting down and gone. instance() creates it
 * on demand, show() starts a cycle, and hide() ends it, reached from update() when the time is up
 * or from close() when it is ended early. The drawing is optional: without a canvas the same
 * states, callbacks and trace entries occur, and refreshVisuals() simply returns. While shown, the
 * panel holds an open covering view, which must be closed again on every way out, including
 * destruction.
 */
#include "publisher/HostAdPanel.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/CoveringView.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace publisher {

namespace {

// A handle and not a plain pointer: once the panel is destroyed it yields null, and instance()
// then builds a new one.
eng::Handle<HostAdPanel> panel_instance;
bool draw_in_headless = false;

FB_ENGINE_MODULE(eng::EngineModule{"PublisherHostAd", 42, nullptr, [] {
                                     panel_instance.reset();
                                     draw_in_headless = false;
                                   }});

// A child of `parent` with a rectangle spanning (min, max) of the parent's, grown by `size`.
eng::GameObject* uiChild(eng::GameObject& parent, const char* name, eng::Vec2 min, eng::Vec2 max,
                         eng::Vec2 size = {0, 0}) {
  // When min equals max the anchors span nothing and `size` is the whole size, as for the close
  // button; with spread anchors and the default size the child fills the span exactly.
  eng::GameObject* go = eng::GameObject::create(name);
  go->setParent(&parent, false);
  auto* rt = go->addComponent<eng::ui::RectTransform>();
  rt->setAnchors(min, max);
  rt->setSizeDelta(size);
  rt->setAnchoredPosition({0, 0});
  return go;
}

eng::ui::Text* label(eng::GameObject& go, std::string text, int size, eng::Color color) {
  auto* t = go.addComponent<eng::ui::Text>();
  t->setText(std::move(text));
  t->setFontSize(size);
  t->setColor(color);
  t->alignment = eng::text::Align::MiddleCenter;
  // Texts let touches through to the graphic behind them, so a tap on the "Close" label reaches
  // the button's image.
  t->setRaycastTarget(false);
  return t;
}

const char* kindName(HostAdPanel::Kind k) {
  switch (k) {
    case HostAdPanel::Kind::Interstitial: return "interstitial";
    case HostAdPanel::Kind::Video: return "video";
    case HostAdPanel::Kind::Page: return "page";
  }
  return "";
}

}  // namespace

FB_COMPONENT(HostAdPanel, "HostAdPanel") { r.method("Close", &HostAdPanel::close); }

HostAdPanel* HostAdPanel::instance() {
  if (HostAdPanel* p = panel_instance.get()) return p;
  eng::GameObject* go = eng::GameObject::create(kObjectName);
  eng::GameObject::dontDestroyOnLoad(go);
  HostAdPanel* p = go->addComponent<HostAdPanel>();
  panel_instance = p;
  // Decided once per panel: calling drawInHeadless(true) after the panel exists does not add a
  // drawing to it.
  if (!eng::Engine::config().headless || draw_in_headless) p->buildVisuals();
  return p;
}

void HostAdPanel::drawInHeadless(bool on) { draw_in_headless = on; }

void HostAdPanel::buildVisuals() {
  // A full-screen canvas: a dark cover that takes every touch, the host's mark, what is showing,
  // the time left and a close button in the upper right corner.
  eng::GameObject* canvas = uiChild(*gameObject(), "Canvas", {0, 0}, {1, 1});
  auto* c = canvas->addComponent<eng::ui::Canvas>();
  c->setRenderMode(eng::ui::RenderMode::ScreenSpaceOverlay);
  c->setSortingOrder(kSortingOrder);
  auto* scaler = canvas->addComponent<eng::ui::CanvasScaler>();
  scaler->ui_scale_mode = eng::ui::ScaleMode::ScaleWithScreenSize;
  scaler->reference_resolution = {1920, 1080};
  scaler->screen_match_mode = eng::ui::ScreenMatchMode::Expand;
  canvas->addComponent<eng::ui::GraphicRaycaster>();

  eng::GameObject* cover = uiChild(*canvas, "Cover", {0, 0}, {1, 1});
  cover->addComponent<eng::ui::Image>()->setColor({0.10f, 0.12f, 0.20f, 0.97f});

  // The band spans 0.36 to 0.72 of the height, which holds the caption (0.40 to 0.54) and the
  // title (0.56 to 0.70). The countdown lies below it on the dark cover, hence its white text.
  eng::GameObject* band = uiChild(*canvas, "Band", {0, 0.36f}, {1, 0.72f});
  band->addComponent<eng::ui::Image>()->setColor({0.96f, 0.75f, 0.20f, 1});
  // Leaves the cover as the one graphic that catches touches outside the close button.
  band->getComponent<eng::ui::Image>()->setRaycastTarget(false);

  title_ = label(*uiChild(*canvas, "Title", {0.05f, 0.56f}, {0.95f, 0.70f}), kTitle, 72, {0.10f, 0.12f, 0.20f, 1});
  caption_text_ = label(*uiChild(*canvas, "Caption", {0.05f, 0.40f}, {0.95f, 0.54f}), "", 48, {0.10f, 0.12f, 0.20f, 1});
  countdown_ = label(*uiChild(*canvas, "Countdown", {0.05f, 0.18f}, {0.95f, 0.30f}), "", 40, eng::Color::white());

  eng::GameObject* close = uiChild(*canvas, "Close", {1, 1}, {1, 1}, {280, 120});
  auto* close_rt = close->getComponent<eng::ui::RectTransform>();
  // With the pivot in its own upper right corner, the offset of -40 is a margin. On the 1920 by
  // 1080 reference the button spans 1600 to 1880 across and 920 to 1040 up.
  close_rt->setPivot({1, 1});
  close_rt->setAnchoredPosition({-40, -40});
  auto* close_image = close->addComponent<eng::ui::Image>();
  close_image->setColor(eng::Color::white());
  auto* button = close->addComponent<eng::ui::Button>();
  button->target_graphic = close_image;
  // The click handler holds a handle, so a click that arrives after the panel is destroyed does
  // nothing.
  eng::Handle<HostAdPanel> self(this);
  button->onClick().add([self] {
    if (HostAdPanel* p = self.get()) p->close();
  });
  label(*uiChild(*close, "Label", {0, 0}, {1, 1}), "Close", 48, {0.10f, 0.12f, 0.20f, 1});
  close_button_ = button;

  canvas_ = canvas;
  canvas->setActive(false);
}

void HostAdPanel::refreshVisuals() {
  eng::GameObject* canvas = canvas_.get();
  if (!canvas) return;
  if (canvas->activeSelf() != visible_) canvas->setActive(visible_);
  if (!visible_) return;
  if (eng::ui::Text* t = caption_text_.get(); t && t->text() != caption_) t->setText(caption_);
  // Rounded up, so 2.1 seconds left reads 3 and the text reaches 0 only when no time is left.
  const int seconds = static_cast<int>(std::ceil(std::max(0.0, remaining_)));
  // The text is set only when the whole second changes: three times for a 3 second ad, not once
  // per frame.
  if (seconds != shown_countdown_) {
    shown_countdown_ = seconds;
    if (eng::ui::Text* t = countdown_.get()) t->setText("Closes in " + std::to_string(seconds) + " s");
  }
}

bool HostAdPanel::show(std::string placement, Kind kind, std::string caption, double seconds,
                       std::function<void(Ending)> on_gone) {
  // The refusal comes before any field is touched, so the showing ad keeps its caption, time and
  // callback; the new `on_gone` is never called.
  if (visible_) return false;
  visible_ = true;
  kind_ = kind;
  placement_ = std::move(placement);
  caption_ = std::move(caption);
  remaining_ = seconds;
  on_gone_ = std::move(on_gone);
  ++shown_count_;
  // No countdown can equal -1, so the text is rewritten even if the new ad starts at the number
  // where the last one stopped.
  shown_countdown_ = -1;
  refreshVisuals();
  eng::Handle<HostAdPanel> self(this);
  // Without a drawing the canvas passed here is null; the view is opened all the same, so headless
  // runs cover the game too.
  covering_view_ = eng::CoveringView::open(kObjectName, canvas_.get(), [self] {
    if (HostAdPanel* p = self.get()) p->close();
  });
  eng::trace::write("host_ad", {{"placement", placement_}, {"kind", kindName(kind_)}, {"state", "shown"}});
  return true;
}

void HostAdPanel::close() {
  // Closing a hidden panel does nothing, so a second close cannot report an ending twice.
  if (visible_) hide(Ending::Closed);
}

void HostAdPanel::update() {
  if (!visible_) return;
  // Uses unscaled time because the game is paused under the ad; scaled time would stand still at a
  // time scale of 0 and the ad would never end.
  remaining_ -= eng::Time::unscaledDeltaTime();
  if (remaining_ <= 0) hide(Ending::Finished);
  else refreshVisuals();
}

void HostAdPanel::hide(Ending ending) {
  // Cleared first, so a close() that arrives during the steps below finds nothing left to hide.
  visible_ = false;
  remaining_ = 0;
  refreshVisuals();
  eng::CoveringView::close(covering_view_);
  covering_view_ = 0;
  eng::trace::write("host_ad", {{"placement", placement_},
                                {"kind", kindName(kind_)},
                                {"state", ending == Ending::Finished ? "finished" : "closed"}});
  // The callback is taken out of the field before it runs, so it may call show() for another ad.
  // Clearing the field afterwards would wipe the callback of that new ad.
  auto gone = std::move(on_gone_);
  on_gone_ = nullptr;
  if (gone) gone(ending);
}

void HostAdPanel::onDestroy() {
  // A panel destroyed while showing reports no ending: the callback is dropped, so a video cut off
  // this way does not count as finished.
  on_gone_ = nullptr;
  // Zero means that no view is open. One still open is closed here, since hide() will not run for
  // a destroyed panel.
  if (covering_view_) eng::CoveringView::close(covering_view_);
  covering_view_ = 0;
}

}  // namespace publisher
