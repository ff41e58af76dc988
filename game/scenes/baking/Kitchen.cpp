// The kitchen twins: hp_g2_s1 (story 0) and leo17_1 (story 3). Mama says one line and the dough
// game follows.

#include "engine/core/ComponentRegistry.h"
#include "game/scenes/baking/Baking.h"

namespace game {

// After a short pause the scene starts Mama's talking animation and her line together, then plays
// her exit and goes to the twin's next scene. Each step schedules the following one, and no touch
// is involved.
const KitchenTwin hp_g2_s1::kTwin{.line = "mh-6", .next = Zell::Scenes::hp_g2_s2};
const KitchenTwin leo17_1::kTwin{.line = "mh-56", .next = Zell::Scenes::leo17_2};

template <class T>
void KitchenIntro<T>::start() {
  this->Step("MamaTalks", 0.5, &T::MamaTalks);
}

template <class T>
void KitchenIntro<T>::MamaTalks() {
  this->trigger(Hippo_mama_anim, "idle_talk");
  // Talk starts the line and its return value is the delay, so the scene change waits as long as
  // the line asks.
  this->Step("StartNextScene", this->Talk(T::kTwin.line), &T::StartNextScene);
}

template <class T>
void KitchenIntro<T>::StartNextScene() {
  this->trigger(Hippo_mama_anim, "exit");
  this->GoNext(T::kTwin.next);
}

template class KitchenIntro<hp_g2_s1>;
template class KitchenIntro<leo17_1>;

}  // namespace game

FB_COMPONENT(game::hp_g2_s1, "hp_g2_s1") { r.field("Hippo_mama_anim", &game::hp_g2_s1::Hippo_mama_anim); }
FB_COMPONENT(game::leo17_1, "leo17_1") { r.field("Hippo_mama_anim", &game::leo17_1::Hippo_mama_anim); }
