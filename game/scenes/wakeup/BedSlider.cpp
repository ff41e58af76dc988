/*
 * Fills a meter in portions and tells the wake-up scenes when it reaches 100. AddValue updates the
 * stored value at once while the slider follows in a short tween; a full meter then notifies the
 * scenes and registered receivers, swells, hides and later returns to 0. Show brings it back at
 * normal size.
 */
#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/tween/Presentation.h"
#include "engine/tween/Tween.h"
#include "game/scenes/wakeup/WakeUp.h"

namespace game {

namespace {
// Created on first use, so a receiver can register even during static initialisation.
std::vector<std::function<void()>>& fullReceivers() {
  static std::vector<std::function<void()>> receivers;
  return receivers;
}
}  // namespace

bool BedSlider::addFullReceiver(std::function<void()> receiver) {
  fullReceivers().push_back(std::move(receiver));
  return true;
}

void BedSlider::start() {
  value = 0;
  if (auto* s = bed_slider.get()) s->setValueWithoutNotify(0);
}

bool BedSlider::shown() const {
  auto* s = bed_slider.get();
  return s && s->gameObject()->activeSelf();
}

void BedSlider::Show() {
  auto* s = bed_slider.get();
  if (!s) return;
  // A hide still in progress would otherwise switch the meter off again after it is shown.
  eng::tween::killTarget(s->gameObject());
  s->gameObject()->transform().setLocalScale({1, 1, 1});
  s->gameObject()->setActive(true);
}

void BedSlider::AddValue(float v) {
  auto* s = bed_slider.get();
  if (!s) return;
  eng::GameObject* meter = s->gameObject();
  eng::tween::killTarget(meter);
  // The meter only shows its range: what lies beyond it is clamped away.
  value = std::clamp(value + v, s->minValue(), s->maxValue());
  eng::tween::value(s, value, 0.25f).ease(eng::tween::Ease::OutQuad);
  // The limit is fixed at 100, whatever the slider's maximum: at 90 of 100, adding 25 is clamped
  // to 100 and counts as full.
  if (value < 100) return;

  NotifyFull();
  // Hide: the value goes back to 0 after 3 s; the meter swells and goes.
  invoke("ResetValue", 3, [this] {
    value = 0;
    if (auto* live = bed_slider.get()) live->setValueWithoutNotify(0);
  });
  eng::Handle<eng::GameObject> hide(meter);
  eng::tween::scale(meter, 1.1f, 0.7f).ease(eng::tween::Ease::OutBack).onComplete([hide] {
    if (auto* m = hide.get()) m->setActive(false);
  });
}

void BedSlider::NotifyFull() {
  // A scene without a live instance is skipped.
  if (auto* s = hp_g1_s1::instance.get()) s->ParentsAwaken();
  if (auto* s = gee_g10_s2::instance.get()) s->TessaAwaken();
  if (auto* s = gee_g10_s3::instance.get()) s->ParentsAwaken();
  // A copy: a receiver may register another one.
  auto receivers = fullReceivers();
  for (auto& r : receivers)
    if (r) r();
}

}  // namespace game

FB_COMPONENT(game::BedSlider, "BedSlider") {
  r.field("bed_slider", &game::BedSlider::bed_slider).method("AddValue", &game::BedSlider::AddValue);
}
