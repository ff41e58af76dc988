// gee_g10_s1: Ririre wakes up in his boat bed, puts his hat on and walks off.

#include "engine/core/ComponentRegistry.h"
#include "engine/tween/Tween.h"
#include "game/scenes/wakeup/WakeUp.h"

namespace game {

namespace tw = eng::tween;

void gee_g10_s1::start() {
  float line = Say("hp-40");
  if (blanket) blanket->setActive(false);
  if (cocked_hat_2) cocked_hat_2->setActive(false);  // on his head only once he has put it on
  trigger(Ririre_anim, "sleep_1");
  Step("Sleep2", 2, &gee_g10_s1::Sleep2);
  Step("Say2", line, &gee_g10_s1::Say2);
}

void gee_g10_s1::Sleep2() { trigger(Ririre_anim, "sleep_2"); }

void gee_g10_s1::Say2() { Step("SetTrue", Say("hp-41"), &gee_g10_s1::SetTrue); }

void gee_g10_s1::SetTrue() {
  we_can_exit = true;
  if (we_can_exit_2) LoadNextScene();
}

// ---- Ririre's wake-up clip ----

void gee_g10_s1::ChangeSortingLayer() {
  if (bed_1) bed_1->setActive(false);
  if (blanket_on_gee_anim) blanket_on_gee_anim->setActive(false);
  if (bed_2) bed_2->setActive(true);
  if (blanket) blanket->setActive(true);
}

void gee_g10_s1::ChangeGeePos() { tw::moveY(gameObject(), -3.57f, 0.3f); }

void gee_g10_s1::SwitchONHat() {
  if (cocked_hat) cocked_hat->setActive(false);
}

void gee_g10_s1::Test() {
  if (cocked_hat_2) cocked_hat_2->setActive(true);
}

void gee_g10_s1::StartMove() {
  // Out through the right edge, wholly off the screen before the scene waits for its last line.
  tw::moveX(gameObject(), 11.6f, 4).onComplete([this] { LoadNextScene(); });
}

// Reached by the end of the walk-off and by the end of the second line: leaves on the later one.
void gee_g10_s1::LoadNextScene() {
  if (we_can_exit) GoNext(Zell::Scenes::gee_g10_s2);
  else we_can_exit_2 = true;
}

}  // namespace game

FB_COMPONENT(game::gee_g10_s1, "gee_g10_s1") {
  using S = game::gee_g10_s1;
  r.field("Ririre_anim", &S::Ririre_anim)
      .field("bed_1", &S::bed_1)
      .field("bed_2", &S::bed_2)
      .field("blanket_on_gee_anim", &S::blanket_on_gee_anim)
      .field("blanket", &S::blanket)
      .field("cocked_hat", &S::cocked_hat)
      .field("cocked_hat_2", &S::cocked_hat_2)
      .method("ChangeSortingLayer", &S::ChangeSortingLayer)
      .method("ChangeGeePos", &S::ChangeGeePos)
      .method("SwitchONHat", &S::SwitchONHat)
      .method("Test", &S::Test)
      .method("StartMove", &S::StartMove);
}
