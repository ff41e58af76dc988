/*
 * Covers the screen during scene switches and shows loading progress and service messages on top.
 * FadeScreen obtains the panel and runs GroupFade on the SequenceRunner, which switches the panel
 * on and off at the ends of the fade. Enabling the panel hides its children until SceneLoader
 * reports progress above zero; the displays on them then wake and subscribe to the same event.
 * ServiceMessage works apart from the fade and keeps at most one pending hide.
 */
#include "framework/ServiceFade.h"

#include <cmath>
#include <cstdio>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "framework/SceneLoader.h"
#include "framework/Services.h"

namespace Zell {

// ---------------------------------------------------------------- fade panel

void ServiceFade::awake() {
  if (!claimAgent()) return;
  fade_group = getComponent<eng::ui::CanvasGroup>();
  // A background already assigned through the registered field wins over the panel's own graphic.
  if (!background) background = getComponent<eng::ui::Graphic>();
  if (auto* bg = background.get()) default_Color = bg->color();
  children.clear();
  // The list is taken once, so children added later are neither hidden nor revealed by the panel.
  for (std::size_t i = 0; i < gameObject()->childCount(); ++i) children.emplace_back(gameObject()->child(i));
  // The panel starts hidden; GroupFade activates it for a fade to 1.
  gameObject()->setActive(false);
}

void ServiceFade::onEnable() {
  if (!isAgent()) return;
  for (auto& c : children)
    if (c) c->setActive(false);
  // A one-shot subscription for each time the panel is enabled. The first child stands for the
  // whole list: if it is gone or already active, nothing is revealed.
  progress_token_ = SceneLoader::OnLoadProgressChange().add([this](float p) {
    // The displays appear once the screen is covered and loading has begun.
    if (p <= 0 || children.empty() || !children[0] || children[0]->activeSelf()) return;
    for (auto& c : children)
      if (c) c->setActive(true);
    SceneLoader::OnLoadProgressChange().remove(progress_token_);
    // Zero marks the subscription as gone, so onDisable does not remove it a second time.
    progress_token_ = 0;
  });
}

void ServiceFade::onDisable() {
  if (progress_token_) SceneLoader::OnLoadProgressChange().remove(progress_token_);
  progress_token_ = 0;
}

// Parameters are taken by value because the coroutine outlives the call that starts it. The
// callback also runs when the group is missing or disappears halfway, so a caller waiting for the
// fade still continues.
eng::Routine ServiceFade::GroupFade(eng::Handle<eng::ui::CanvasGroup> group, float target, float duration,
                                    std::function<void()> callback, bool toggle) {
  target = std::clamp(target, 0.0f, 1.0f);
  // Only the exact ends toggle the object: a fade to 0.5 neither shows nor hides it.
  if (auto* g = group.get(); g && target == 1 && toggle) g->gameObject()->setActive(true);
  if (auto* g = group.get()) {
    if (duration <= 0) {
      g->setAlpha(target);
    } else {
      // The rate is fixed from the starting distance: from alpha 0.25 to 1 in 0.5 seconds it is
      // 1.5 per second, so a frame of 0.1 seconds moves alpha by 0.15. The loop relies on
      // moveTowards landing exactly on the target.
      const float rate = std::fabs(g->alpha() - target) / duration;
      while (group && group->alpha() != target) {
        co_await eng::wait::nextFrame();
        // The handle is read again after each wait, since the group may have been destroyed in
        // between.
        if (auto* live = group.get()) live->setAlpha(eng::moveTowards(live->alpha(), target, rate * eng::Time::unscaledDeltaTime()));
      }
    }
  }
  if (auto* g = group.get(); g && toggle && target == 0) g->gameObject()->setActive(false);
  if (callback) callback();
}

void ServiceFade::FadeScreen(float target_alpha, float duration, std::function<void()> callback) {
  eng::trace::write("fade", {{"to", target_alpha}, {"seconds", duration}});
  if (!CheckUIAgent("FadeScreen", true) || !agent) {
    if (callback) callback();
    return;
  }
  ServiceFade* fade = agent.get();
  // Undoes any colour given to the background since awake recorded it.
  if (auto* bg = fade->background.get()) bg->setColor(fade->default_Color);
  SequenceRunner::Start(GroupFade(fade->fade_group, target_alpha, duration, std::move(callback), true), "ServiceFade");
}

// ---------------------------------------------------------------- service message

void ServiceMessage::awake() {
  if (!claimAgent()) return;
  if (!message) message = gameObject()->getComponentInChildren<eng::ui::Text>(true);
}

ServiceMessage* ServiceMessage::Show(const std::string& text, float duration) {
  // With no template, CheckAgent supplies a plain agent marked bare, so callers still get an
  // object whose methods return early.
  if (!CheckUIAgent("ServiceMessage", false)) {
    CheckAgent();
    if (agent) agent->bare = true;
    return agent.get();
  }
  ServiceMessage* m = agent.get();
  if (!m || m->bare) return m;
  m->gameObject()->setActive(true);
  m->SetMessage(text);
  // An earlier delayed hide must not cut the new message short. After Show("A", 2) and, one second
  // later, Show("B", 5), B stays until second 6. A duration of 0 leaves the message up until Hide
  // is called.
  SequenceRunner::Stop(m->pending_hide_);
  m->pending_hide_ = {};
  if (duration > 0) Hide(duration);
  return m;
}

void ServiceMessage::Hide(float delay) {
  ServiceMessage* m = agent.get();
  if (!m || m->bare) return;
  SequenceRunner::Stop(m->pending_hide_);
  m->pending_hide_ = {};
  if (delay <= 0) {
    m->gameObject()->setActive(false);
    return;
  }
  // The callback holds a handle and not the pointer, as the message may be destroyed before the
  // delay ends.
  eng::Handle<ServiceMessage> h(m);
  m->pending_hide_ = DelayedCallHandler::DelayedCall(
      [h] {
        if (h) h->gameObject()->setActive(false);
      },
      delay);
}

void ServiceMessage::SetMessageText(const std::string& text) {
  if (agent && !agent->bare) agent->SetMessage(text);
}

void ServiceMessage::SetPosition(int anchor) {
  if (bare) return;
  auto* text = message.get();
  auto* rect = text ? text->gameObject()->getComponent<eng::ui::RectTransform>() : nullptr;
  if (!rect) return;
  // Anchors count in rows of three, starting at {0, 1}. Anchor 5 gives x = (5 % 3) * 0.5 = 1 and y
  // = 1 - (5 / 3) * 0.5 = 0.5; the integer division picks the row.
  eng::Vec2 at{static_cast<float>(anchor % 3) * 0.5f, 1.0f - static_cast<float>(anchor / 3) * 0.5f};
  rect->setPivot(at);
  rect->setAnchors(at, at);
}

void ServiceMessage::SetAlligment(int anchor) {
  if (bare || !message) return;
  // Out-of-range values are pulled to the nearest end: -1 becomes 0 and 12 becomes 8.
  message->alignment = static_cast<eng::text::Align>(std::clamp(anchor, 0, 8));
}

void ServiceMessage::SetMessage(const std::string& text) {
  if (bare || !message) return;
  message->setText(text);
}

// ---------------------------------------------------------------- progress displays

void ProgressDisplay::onEnable() {
  // Clears what the last load left on display before new progress arrives.
  Reset();
  eng::Handle<ProgressDisplay> self(this);
  token_ = SceneLoader::OnLoadProgressChange().add([self](float p) {
    if (self) self->Show(p);
  });
}
void ProgressDisplay::onDisable() { SceneLoader::OnLoadProgressChange().remove(token_); }

void LoadingIndicator::awake() { indicator = getComponent<eng::ui::Image>(); }
void LoadingIndicator::Reset() { Show(0); }
void LoadingIndicator::Show(float p) {
  if (indicator) indicator->setFillAmount(p);
}

std::string LoadingPercent::Format(float progress) {
  char buf[32];
  // The fraction becomes a percentage with one decimal: 0.425 gives "42.5%".
  std::snprintf(buf, sizeof buf, "%.1f%%", static_cast<double>(progress) * 100.0);
  return buf;
}
void LoadingPercent::awake() { percent_field = getComponent<eng::ui::Text>(); }
void LoadingPercent::Reset() {
  if (percent_field) percent_field->setText("");
}
void LoadingPercent::Show(float p) {
  if (percent_field) percent_field->setText(Format(p));
}

void LoadingProgressRect::awake() { transform = getComponent<eng::ui::RectTransform>(); }
void LoadingProgressRect::Reset() {
  if (auto* t = transform.get()) t->setAnchorMax({0, t->anchorMax().y});
}
void LoadingProgressRect::Show(float p) {
  // The right anchor follows the progress: 0.3 puts it at 30% of the parent's width.
  if (transform) transform->setAnchorMax({p, 1});
}

}  // namespace Zell

FB_COMPONENT(Zell::ServiceFade, "ServiceFade") { r.field("background", &Zell::ServiceFade::background); }
FB_COMPONENT(Zell::ServiceMessage, "ServiceMessage") { r.field("message", &Zell::ServiceMessage::message); }
FB_COMPONENT(Zell::LoadingIndicator, "LoadingIndicator") {}
FB_COMPONENT(Zell::LoadingPercent, "LoadingPercent") {}
FB_COMPONENT(Zell::LoadingProgressRect, "LoadingProgressRect") {}
