// gee_g11_s3: a last word from everybody, then the children run out and the parents follow.

#include "engine/core/ComponentRegistry.h"
#include "game/scenes/flags/Flags.h"

namespace game {

using eng::tween::Ease;
namespace tw = eng::tween;

namespace {
// Plays the farewell as a chain of steps: each speaker's method starts the talking animation and
// schedules the next method for the end of the voice line, using the length that Say() returns.
// The next method sends the previous speaker's animation to "exit" before the new one talks, so
// the order of the chain matters. After the last line the children and then the parents slide off
// to x = 12 on overlapping timers.
void mirror(eng::GameObject* go) {
  if (!go) return;
  eng::Vec3 s = go->transform().localScale();
  go->transform().setLocalScale({-s.x, s.y, s.z});
}
}  // namespace

void gee_g11_s3::start() { Step("PapaSays", 0.4, &gee_g11_s3::PapaSays); }

void gee_g11_s3::PapaSays() {
  trigger(Hippo_papa_anim, "idle_talk");
  Step("MamaSays", Say("dh-35"), &gee_g11_s3::MamaSays);
}

void gee_g11_s3::MamaSays() {
  trigger(Hippo_papa_anim, "exit");
  trigger(Hippo_mama_anim, "idle_talk");
  Step("RirireSays", Say("mh-36"), &gee_g11_s3::RirireSays);
}

void gee_g11_s3::RirireSays() {
  trigger(Hippo_mama_anim, "exit");
  trigger(Ririre_anim, "joy_speak");
  Step("TessaSays", Say("j-1"), &gee_g11_s3::TessaSays);
}

void gee_g11_s3::TessaSays() {
  trigger(Ririre_anim, "exit");
  trigger(Tessa_anim, "idle_talk");
  Step("KidsRun", Say("hp-50"), &gee_g11_s3::KidsRun);
}

void gee_g11_s3::KidsRun() {
  trigger(Tessa_anim, "run");
  trigger(Ririre_anim, "run");
  // The flip negates the current x scale, so a second call would turn her back again.
  mirror(Tessa.get());
  tw::moveX(Tessa, 12, 2).ease(Ease::Linear);
  tw::moveX(Ririre, 12, 2).ease(Ease::Linear);
  Step("MamaWalks", 1, &gee_g11_s3::MamaWalks);
}

void gee_g11_s3::MamaWalks() {
  mirror(Hippo_mama.get());
  trigger(Hippo_mama_anim, "walk");
  tw::moveX(Hippo_mama, 12, 2).ease(Ease::Linear);
  tw::delayedCall(this, 0.5f, [this] {
    mirror(Hippo_papa.get());
    trigger(Hippo_papa_anim, "walk");
    tw::moveX(Hippo_papa, 12, 2).ease(Ease::Linear);
  }, true);
  // At normal speed, counted from KidsRun(): Mama sets off at 1 s, Papa at 1.5, this step comes at
  // 2 and LoadNextScene() at 2.4. Mama's move would last until 3 s and Papa's until 3.5.
  Step("StartNextScene", 1, &gee_g11_s3::StartNextScene);
}

void gee_g11_s3::StartNextScene() { Step("LoadNextScene", 0.4, &gee_g11_s3::LoadNextScene); }

void gee_g11_s3::LoadNextScene() { GoNext(Zell::Scenes::gee_g12_s1); }

}  // namespace game

FB_COMPONENT(game::gee_g11_s3, "gee_g11_s3") {
  using S = game::gee_g11_s3;
  r.field("Tessa", &S::Tessa)
      .field("Ririre", &S::Ririre)
      .field("Hippo_mama", &S::Hippo_mama)
      .field("Hippo_papa", &S::Hippo_papa)
      .field("Tessa_anim", &S::Tessa_anim)
      .field("Ririre_anim", &S::Ririre_anim)
      .field("Hippo_mama_anim", &S::Hippo_mama_anim)
      .field("Hippo_papa_anim", &S::Hippo_papa_anim);
}
