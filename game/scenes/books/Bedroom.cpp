// leo15_0: Tessa and Ririre come into the bedroom, Mama wakes up, gets out of bed and sneaks out;
// the children tiptoe after her. The child only watches.

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "game/scenes/books/Books.h"

namespace game {

using eng::tween::Ease;
namespace tw = eng::tween;

// Plays a cut-scene as a chain of timed steps. A step fires animation triggers and names its
// follower through Step, to run after a fixed time, after the length that Say returns, or after
// the length of one of Mama's clips. The chain begins in start() and runs to Sneak, which hands
// over to the SneakOut coroutine; that one ends the scene with GoNext. current_stage shows from
// outside how far the chain has come.
void leo15_0::awake() {
  SceneScript::awake();
  trigger(Hippo_mama_anim, "sleep");
}

void leo15_0::start() {
  eng::log::info("Start");
  Step("KidsComeIn", 0.5, &leo15_0::KidsComeIn);
}

void leo15_0::KidsComeIn() {
  current_stage = kids_come_in;
  trigger(Tessa_anim, "walk");
  trigger(Ririre_anim, "walk");
  // Both walks last 2 s, the same as the delay of TessaSay below, so the children have arrived
  // when she starts to talk.
  tw::moveX(Tessa, 5.7f, 2).ease(Ease::Linear);
  tw::moveX(Ririre, 3.77f, 2).ease(Ease::Linear);
  Step("TessaSay", 2, &leo15_0::TessaSay);
}

void leo15_0::TessaSay() {
  current_stage = tessa_talks;
  trigger(Tessa_anim, "idle_talk");
  trigger(Ririre_anim, "exit");
  Step("MamaWakesUp", Say("hp-62"), &leo15_0::MamaWakesUp);
}

void leo15_0::MamaWakesUp() {
  current_stage = mama_wakes;
  trigger(Tessa_anim, "exit");
  trigger(Hippo_mama_anim, "wake_up");
  // A side branch on its own 2 s timer: nothing follows MoveBlanket, and MamaGetsOut carries the
  // chain on.
  Step("MoveBlanket", 2, &leo15_0::MoveBlanket);
  const auto* mama = Hippo_mama_anim.get();
  // Without an animator the delay is 0, so the scene goes on instead of stopping here.
  Step("MamaGetsOut", mama ? mama->clipLength(anim_1) : 0, &leo15_0::MamaGetsOut);
}

void leo15_0::MoveBlanket() {
  eng::log::info("MoveBlanket");
  tw::scaleX(blanket, 0.88f, 1.6f);
}

void leo15_0::MamaGetsOut() {
  current_stage = mama_gets_up;
  trigger(Hippo_mama_anim, "gets_out_of_bed");
  tw::move(Hippo_mama, {-2, -4.39f, 0}, 1).ease(Ease::Linear);
  // Mama now stands in front of the bed.
  if (auto* r = blanket_spr_rnd.get()) {
    r->setSortingLayerName("Default");
    r->setSortingOrder(18);
  }
  if (auto* r = bed_1.get()) {
    r->setSortingLayerName("Default");
    r->setSortingOrder(19);
  }
  const auto* mama = Hippo_mama_anim.get();
  Step("Sneak", mama ? mama->clipLength(anim_2) : 0, &leo15_0::Sneak);
}

void leo15_0::Sneak() {
  current_stage = sneaking;
  startSequence(SneakOut(), "SneakOut");
}

eng::Routine leo15_0::SneakOut() {
  trigger(Hippo_mama_anim, "sneaking");
  // This move takes 1 s of the 1.4 s wait, so Mama rests for 0.4 s before the next one.
  tw::moveX(Hippo_mama, 0, 1);
  co_await eng::wait::seconds(1.4);
  tw::moveX(Hippo_mama, 2, 1);
  for (auto* who : {&Tessa, &Ririre}) turnAround(*who);
  trigger(Tessa_anim, "walk");
  trigger(Ririre_anim, "walk");
  // Tessa needs 5 s from x 5.7 to 12, but GoNext comes 2.8 s after this line, when she is at about
  // 9.2: the scene is left while the children still walk.
  tw::moveX(Tessa, 12, 5).ease(Ease::Linear);
  tw::moveX(Ririre, 12, 5).ease(Ease::Linear);
  co_await eng::wait::seconds(1.4);
  tw::moveX(Hippo_mama, 4, 1);
  co_await eng::wait::seconds(1.4);
  eng::log::info("LoadNextScene");
  GoNext(Zell::Scenes::leo15_1);
}

}  // namespace game

FB_COMPONENT(game::leo15_0, "leo15_0") {
  using S = game::leo15_0;
  r.field("current_stage", &S::current_stage)
      .field("Hippo_mama", &S::Hippo_mama)
      .field("Tessa", &S::Tessa)
      .field("Ririre", &S::Ririre)
      .field("Hippo_mama_anim", &S::Hippo_mama_anim)
      .field("Tessa_anim", &S::Tessa_anim)
      .field("Ririre_anim", &S::Ririre_anim)
      .field("anim_1", &S::anim_1)
      .field("anim_2", &S::anim_2)
      .field("blanket", &S::blanket)
      .field("blanket_spr_rnd", &S::blanket_spr_rnd)
      .field("bed_1", &S::bed_1);
}
