// gee_g12_s4: the family arrives at the raccoons' garden party.

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Random.h"
#include "engine/tween/Tween.h"
#include "game/scenes/arrival/Arrival.h"

namespace game {

namespace tw = eng::tween;

// Plays the arrival as a chain of stages: a stage triggers animations, says its lines and books
// the next one through Step, after a fixed delay or the length of a line just started. One link
// hangs on a tween instead, as the end of Ririre's run calls RirireArrives. The chain ends in
// StartCandles, which calls TessaSay_1 on the gee_g12_s5 component of the same object. Parrot_say
// stands outside the chain and plays one effect when called.
void gee_g12_s4::start() { Step("ParrotAttack", 1, &gee_g12_s4::ParrotAttack); }

void gee_g12_s4::ParrotAttack() {
  trigger(parrot_anim, "attack_parrot");
  Step("RirireRuns", 0.5, &gee_g12_s4::RirireRuns);
}

void gee_g12_s4::RirireRuns() {
  trigger(gee_anim, "run");
  tw::moveLocalX(gee, 1.5f, 1.5f).onComplete([this] { RirireArrives(); });
}

void gee_g12_s4::RirireArrives() {
  trigger(gee_anim, "exit");
  // The three lines start together, and the length of hp-55 alone decides when HostsWelcome runs.
  float line = Say("hp-55");
  Say("dh-37");
  Say("mh-37");
  for (auto& c : crowd)
    if (auto* a = c.get()) a->play("joy", eng::Random::range(0.0f, 0.5f));
  Step("HostsWelcome", line, &gee_g12_s4::HostsWelcome);
}

void gee_g12_s4::HostsWelcome() {
  for (auto& c : crowd) trigger(c, "exit");
  trigger(papa_enot_anim, "idle_talk");
  float line = Say("ur-1");
  struct Walk {
    eng::Handle<eng::GameObject> who;
    eng::Handle<eng::Animator> anim;
    float x;
  };
  for (const Walk& w : {Walk{mama, mama_anim, 4.1f}, Walk{papa, papa_anim, 3.5f}, Walk{tesa, tesa_anim, 2.6f}}) {
    trigger(w.anim, "walk");
    // The completion callback runs two seconds later, when the loop variable is gone, so it
    // captures its own copy of the handle.
    eng::Handle<eng::Animator> anim = w.anim;
    tw::moveLocalX(w.who, w.x, 2).onComplete([anim] { trigger(anim, "exit"); });
  }
  Step("RaccoonMamaSays", line, &gee_g12_s4::RaccoonMamaSays);
}

void gee_g12_s4::RaccoonMamaSays() {
  trigger(gee_anim, "joy");
  SetExitTriggerAfterAnim(gee_anim, 0.5f, "exit");
  trigger(papa_enot_anim, "exit");
  trigger(mama_enot_anim, "idle_talk");
  Step("StartCandles", Say("ar-1"), &gee_g12_s4::StartCandles);
}

// The candle game is the second script on this object.
void gee_g12_s4::StartCandles() {
  // RaccoonMamaSays set this trigger; clearing it if it is still pending keeps it from cutting
  // short a later animation.
  if (auto* a = papa_enot_anim.get()) a->resetTrigger("exit");
  trigger(mama_enot_anim, "exit");
  if (auto* candles = getComponent<gee_g12_s5>()) candles->TessaSay_1();
}

void ParrotScript::Parrot_say() { SceneScriptBase::Effect("p-1"); }

}  // namespace game

FB_COMPONENT(game::gee_g12_s4, "gee_g12_s4") {
  using S = game::gee_g12_s4;
  r.field("parrot_anim", &S::parrot_anim)
      .field("papa_anim", &S::papa_anim)
      .field("mama_anim", &S::mama_anim)
      .field("tesa_anim", &S::tesa_anim)
      .field("gee_anim", &S::gee_anim)
      .field("mama_enot_anim", &S::mama_enot_anim)
      .field("papa_enot_anim", &S::papa_enot_anim)
      .field("gee", &S::gee)
      .field("mama", &S::mama)
      .field("papa", &S::papa)
      .field("tesa", &S::tesa)
      .field("crowd", &S::crowd);
}

FB_COMPONENT(game::ParrotScript, "ParrotScript") { r.method("Parrot_say", &game::ParrotScript::Parrot_say); }
