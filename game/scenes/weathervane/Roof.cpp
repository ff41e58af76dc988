// leo18_0: Tessa spots the broken weathervane on the roof; a second camera shows it close up for a
// second, and Mama decides to make a new one. The child only watches.

#include "engine/core/ComponentRegistry.h"
#include "engine/tween/Tween.h"
#include "game/scenes/weathervane/Weathervane.h"

namespace game {

void leo18_0::start() { Step("TessaSay", 0.5, &leo18_0::TessaSay); }

void leo18_0::TessaSay() {
  current_stage = tessa_talks;
  trigger(Tessa_anim, "idle_talk");
  Step("MamaSay_1", Say("hp-75"), &leo18_0::MamaSay_1);
}

void leo18_0::MamaSay_1() {
  current_stage = mama_talks;
  trigger(Tessa_anim, "exit");
  trigger(Hippo_mama_anim, "idle_talk");
  Step("ShowRoof", Say("mh-60"), &leo18_0::ShowRoof);
}

void leo18_0::ShowRoof() {
  current_stage = roof_shown;
  if (cam1) cam1->setActive(false);
  if (cam2) cam2->setActive(true);
  eng::tween::delayedCall(this, 1, [this] { MamaSay_2(); });
}

void leo18_0::MamaSay_2() {
  current_stage = mama_talks_2;
  if (cam1) cam1->setActive(true);
  if (cam2) cam2->setActive(false);
  trigger(Hippo_mama_anim, "idle_talk");
  Step("LoadNextScene", Say("mh-61"), &leo18_0::LoadNextScene);
}

void leo18_0::LoadNextScene() { GoNext(Zell::Scenes::leo18_1); }

}  // namespace game

FB_COMPONENT(game::leo18_0, "leo18_0") {
  using S = game::leo18_0;
  r.field("current_stage", &S::current_stage)
      .field("Hippo_mama", &S::Hippo_mama)
      .field("Tessa", &S::Tessa)
      .field("Gee", &S::Gee)
      .field("Hippo_mama_anim", &S::Hippo_mama_anim)
      .field("Tessa_anim", &S::Tessa_anim)
      .field("Gee_anim", &S::Gee_anim)
      .field("cam1", &S::cam1)
      .field("cam2", &S::cam2);
}
