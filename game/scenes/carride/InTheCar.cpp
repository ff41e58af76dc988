// gee_g12_s1 (the family in the car: Tessa talks, the horn, everybody laughs) and gee_g12_s3 (the
// car arrives at the party and everybody walks in).

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "game/scenes/carride/CarRide.h"

namespace game {

namespace tw = eng::tween;
using tw::Ease;

// ---------------------------------------------------------------- gee_g12_s1

void gee_g12_s1::start() { Step("TessaTalks", 0.2, &gee_g12_s1::TessaTalks); }

// The idle trigger goes to the Animator on the car's first child, whereas Honk triggers through
// the car handle itself. Each lookup is checked, so a missing part skips the animation and the
// talk still runs.
void gee_g12_s1::TessaTalks() {
  if (auto* c = car.get())
    if (auto* body = c->gameObject()->child(0))
      if (auto* a = body->getComponent<eng::Animator>()) a->setTrigger("car_idle");
  trigger(Tessa_anim, "idle_talk");
  // The value Say returns is used as the delay, so the horn waits for Tessa's line to end.
  Step("Honk", Say("hp-51"), &gee_g12_s1::Honk);
}

void gee_g12_s1::Honk() {
  trigger(car, "moove");
  trigger(Tessa_anim, "exit");
  Zell::Audio::AudioController::PlaySound(arr1, Zell::Audio::StreamGroup::FX, 0, 1, false);
  // The laugh follows one second after the horn call, whatever the length of the clip.
  Step("AllLaugh", 1, &gee_g12_s1::AllLaugh);
}

void gee_g12_s1::AllLaugh() {
  for (auto* a : {&Tessa_anim, &Ririre_anim, &Hippo_mama_anim, &Hippo_papa_anim}) trigger(*a, "laugh");
  // The three Say calls run back to back in the same frame, and Finish waits for the longest of
  // them: results of 2.0, 3.5 and 1.2 give a wait of 3.5.
  float longest = std::max({Say("mh-29"), Say("dh-23"), Say("j-3")});
  Step("Finish", longest, &gee_g12_s1::Finish);
}

void gee_g12_s1::Finish() {
  finished = true;
  if (auto* b = next_button.get()) b->Show();
}

// ---------------------------------------------------------------- gee_g12_s3

void gee_g12_s3::start() {
  // The animator is switched off once the car has stopped, not while it drives. With the extra 0.2
  // s, the family gets out 2.2 s after the start.
  tw::moveX(car, -3.69f, 2).onComplete([this] {
    if (auto* a = car_anim.get()) a->setEnabled(false);
    Step("GetOut", 0.2, &gee_g12_s3::GetOut);
  });
}

// The three walkers need 2 s, Ririre two legs of 0.8 s. The scene goes on from the end of Ririre's
// run, so RirireSpeaks begins at 1.6 s, while the others still have 0.4 s to walk.
void gee_g12_s3::GetOut() {
  current_stage = 1;
  trigger(Tessa_anim, "walk");
  trigger(Hippo_mama_anim, "walk");
  trigger(Hippo_papa_anim, "walk");
  trigger(Ririre_anim, "run");
  for (auto* who : {Tessa.get(), Ririre.get(), Hippo_mama.get(), Hippo_papa.get()}) SetSortingLayer(who, "Layer_3");
  auto walk = [this](eng::Handle<eng::GameObject> who, eng::Vec3 to, float seconds, eng::Handle<eng::Animator> anim) {
    tw::moveLocal(who, to, seconds).ease(Ease::Linear).onComplete([anim] { trigger(anim, "exit"); });
  };
  walk(Tessa, {2.15f, -0.75f, 0}, 2, Tessa_anim);
  walk(Hippo_mama, {3.15f, -0.65f, 0}, 2, Hippo_mama_anim);
  walk(Hippo_papa, {2.1f, -0.65f, 0}, 2, Hippo_papa_anim);
  if (auto* r = Ririre.get()) {
    tw::sequence()
        .append(tw::moveLocal(r, {3.8f, -0.65f, 0}, 0.8f).ease(Ease::Linear))
        .append(tw::moveLocal(r, {5.55f, 0.6f, 0}, 0.8f).ease(Ease::Linear))
        .appendCallback([this] { RirireSpeaks(); });
  }
}

void gee_g12_s3::RirireSpeaks() {
  current_stage = 2;
  // A negated x scale mirrors the figure. AllGo negates it again, so 0.8 becomes -0.8 here and 0.8
  // there; the two flips must stay paired.
  if (auto* r = Ririre.get()) {
    eng::Vec3 s = r->transform().localScale();
    r->transform().setLocalScale({-s.x, s.y, s.z});
  }
  trigger(Ririre_anim, "joy_speak");
  Step("AllGo", Say("j-11"), &gee_g12_s3::AllGo);
}

void gee_g12_s3::AllGo() {
  current_stage = 3;
  trigger(Ririre_anim, "exit");
  if (auto* r = Ririre.get()) {
    eng::Vec3 s = r->transform().localScale();
    r->transform().setLocalScale({-s.x, s.y, s.z});
  }
  trigger(Tessa_anim, "walk");
  trigger(Hippo_mama_anim, "walk");
  trigger(Hippo_papa_anim, "walk");
  trigger(Ririre_anim, "run");
  // Takes a raw pointer that may be null, so a missing character is skipped and the others still
  // go. The first leg is linear and lasts 0.8 s for everybody; the second keeps the tween's
  // default ease.
  auto legs = [](eng::GameObject* who, eng::Vec3 first, eng::Vec3 second, float second_time) {
    if (!who) return;
    tw::sequence()
        .append(tw::moveLocal(who, first, 0.8f).ease(Ease::Linear))
        .append(tw::moveLocal(who, second, second_time));
  };
  legs(Tessa.get(), {3, -0.75f, 0}, {6.55f, 1, 0}, 3);
  legs(Hippo_mama.get(), {4, -0.65f, 0}, {6.55f, 1.15f, 0}, 2.5f);
  legs(Hippo_papa.get(), {3.35f, -0.65f, 0}, {6.55f, 1.15f, 0}, 3);
  if (auto* r = Ririre.get()) {
    // The callback runs 0.3 s later and looks the object up again through the handle, as it may be
    // gone by then.
    eng::Handle<eng::GameObject> h(r);
    tw::moveLocal(r, {6.55f, 1.15f, 0}, 0.3f).ease(Ease::Linear).onComplete([h] {
      if (auto* live = h.get()) live->setActive(false);
    });
  }
  // The walks last 3.3 to 3.8 s in all, so the next scene is asked for at 1.2 s, while the others
  // are on their second leg.
  Step("LoadNextScene", 1.2, &gee_g12_s3::LoadNextScene);
}

void gee_g12_s3::LoadNextScene() { GoNext(Zell::Scenes::gee_g12_s4); }

}  // namespace game

// The strings are the names the registry knows the fields by, separate from the C++ members. The
// finished flag is left out: Finish sets it at run time.
FB_COMPONENT(game::gee_g12_s1, "gee_g12_s1") {
  using S = game::gee_g12_s1;
  r.field("Tessa_anim", &S::Tessa_anim)
      .field("Ririre_anim", &S::Ririre_anim)
      .field("Hippo_mama_anim", &S::Hippo_mama_anim)
      .field("Hippo_papa_anim", &S::Hippo_papa_anim)
      .field("car", &S::car)
      .field("arr1", &S::arr1)
      .field("next_button", &S::next_button);
}

// current_stage is run-time state and is not registered.
FB_COMPONENT(game::gee_g12_s3, "gee_g12_s3") {
  using S = game::gee_g12_s3;
  r.field("Tessa", &S::Tessa)
      .field("Ririre", &S::Ririre)
      .field("Hippo_mama", &S::Hippo_mama)
      .field("Hippo_papa", &S::Hippo_papa)
      .field("car", &S::car)
      .field("Tessa_anim", &S::Tessa_anim)
      .field("Ririre_anim", &S::Ririre_anim)
      .field("Hippo_mama_anim", &S::Hippo_mama_anim)
      .field("Hippo_papa_anim", &S::Hippo_papa_anim)
      .field("car_anim", &S::car_anim);
}
