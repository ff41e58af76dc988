// The next button of the cut-scenes: hidden while the scene plays, then pulsing, then pointed at.

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "game/scenes/flags/Flags.h"

namespace game {

namespace tw = eng::tween;

// Keeps the button and the hand hidden until Show(), then pulses the button and, after a delay,
// lets the hint swap its two hands.
void NextButton::awake() {
  if (button) button->setActive(false);
  if (hand) hand->setActive(false);
}

void NextButton::Show() {
  // A second call would start another pulse and another hint on top of the first.
  if (shown_) return;
  if (!button) {
    // shown_ is still false here, so shown() does not report a button that is missing.
    eng::log::error("NextButton: no button on " + gameObject()->path() + "; the scene cannot move on");
    return;
  }
  shown_ = true;
  button->setActive(true);
  pulse_ = tw::scale(button.get(), pulse_scale, pulse_time).ease(tw::Ease::InOutSine).loops(-1, tw::LoopType::Yoyo);
  startSequence(HandHint(), "HandHint");
}

eng::Routine NextButton::HandHint() {
  co_await eng::wait::seconds(hand_delay);
  if (!hand) co_return;
  hand->setActive(true);
  // Each press takes 0.85 s: 0.5 s open, 0.35 s pressed. The loop has no exit of its own.
  for (;;) {
    if (hand_open) hand_open->setActive(true);
    if (hand_press) hand_press->setActive(false);
    co_await eng::wait::seconds(0.5);
    if (hand_open) hand_open->setActive(false);
    if (hand_press) hand_press->setActive(true);
    co_await eng::wait::seconds(0.35);
  }
}

}  // namespace game

FB_COMPONENT(game::NextButton, "NextButton") {
  using S = game::NextButton;
  r.field("button", &S::button)
      .field("hand", &S::hand)
      .field("hand_open", &S::hand_open)
      .field("hand_press", &S::hand_press)
      .field("hand_delay", &S::hand_delay)
      .field("pulse_scale", &S::pulse_scale)
      .field("pulse_time", &S::pulse_time)
      .method("Show", &S::Show);
}
