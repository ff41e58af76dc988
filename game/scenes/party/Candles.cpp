// hp_g5_s1: Mama brings the cake with five candles; a tap while Tessa breathes in blows one out. If
// the child waits too long Tessa breathes in so much that she falls over, everybody laughs, and she
// tries again.
//
// The arrival party's cake (game/scenes/arrival/Candles.cpp, gee_g12_s5) plays the same kind of game
// on purpose differently, so the two stay separate scripts: there three candles, Tessa runs out of
// breath after three breaths (five here) and Ririre speaks for her, a blown candle loses every flame
// of its own (here the flame stops and its smoke rises), the guests laugh or cheer in other states,
// and before the story ends the sea monster wakes.

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/tween/Presentation.h"
#include "engine/tween/Tween.h"
#include "game/scenes/party/Party.h"

namespace game {

using eng::tween::Ease;
namespace tw = eng::tween;

namespace {

eng::Camera* cameraOf(const eng::Handle<eng::GameObject>& go) {
  if (auto* c = go ? go->getComponent<eng::Camera>() : nullptr) return c;
  return eng::Camera::main();
}

eng::ParticleSystem* particlesOf(eng::GameObject* candle, std::string_view child) {
  auto* go = candle ? candle->find(child) : nullptr;
  return go ? go->getComponent<eng::ParticleSystem>() : nullptr;
}

}  // namespace

float hp_g5_s1::length(const std::string& state) const {
  auto* a = Tessa_anim.get();
  return a ? a->clipLength(state) : 1.0f;
}

void hp_g5_s1::start() {
  if (auto* c = cake.get()) cake_on_table = c->transform().position();
  MamaBringsCake();
}

void hp_g5_s1::MamaBringsCake() {
  trigger(Hippo_mama_anim, "walk_with_cake");
  // The cake travels in Mama's hands, then goes onto the table in front of her.
  if (auto* m = Hippo_mama.get(); m && cake) {
    eng::Vec3 hands = m->transform().position() + eng::Vec3{0.15f, 1.5f, 0};
    cake->transform().setPosition(hands);
    tw::moveX(cake, -3.1f + 0.15f, 3).ease(Ease::Linear);
  }
  tw::moveX(Hippo_mama, -3.1f, 3).ease(Ease::Linear).onComplete([this] { MamaSays1(); });
}

void hp_g5_s1::MamaSays1() {
  trigger(Hippo_mama_anim, "idle_talk_with_cake");
  Step("MamaSays2", Say("mh-23"), &hp_g5_s1::MamaSays2);
}

void hp_g5_s1::MamaSays2() {
  trigger(Hippo_mama_anim, "idle_talk_with_cake");
  Step("TessaSays1", Say("mh-24"), &hp_g5_s1::TessaSays1);
}

void hp_g5_s1::TessaSays1() {
  trigger(Hippo_mama_anim, "exit");
  tw::move(cake, cake_on_table, 0.5f).ease(Ease::OutQuad);
  trigger(Tessa_anim, "idle_talk");
  Step("ZoomIn", Say("mh-25"), &hp_g5_s1::ZoomIn);
}

void hp_g5_s1::ZoomIn() {
  if (auto* cam = cameraOf(camera)) tw::orthoSize(cam, 3.65f, 1).ease(Ease::InSine);
  trigger(Tessa_anim, "idle_talk");
  Step("TessaSays2", Say("mh-26"), &hp_g5_s1::TessaSays2);
}

void hp_g5_s1::TessaSays2() {
  trigger(Tessa_anim, "exit");
  // The cake swells gently while the candles burn; the pulse is started outside game time.
  tw::delayedCall(
      this, 0,
      [this] {
        if (!cake) return;
        pulse_ = tw::scale(cake, 0.58f, 0.5f).loops(-1, tw::LoopType::Yoyo);
      },
      true);
  StarBlow();
}

void hp_g5_s1::StarBlow() {
  if (is_everyone_laughs) {
    trigger(Ririre_anim, "exit");
    trigger(Hippo_papa_anim, "exit");
    for (auto& g : guests_anims) trigger(g, "exit");
    is_everyone_laughs = false;
  }
  if (candles_count < 5) Step("TessaBlow", 1, &hp_g5_s1::TessaBlow);
  else Ending();
}

void hp_g5_s1::TessaBlow() {
  if (blow_count > 4) {
    TessaFalls();
    return;
  }
  if (blow_count == 3) {
    trigger(Hippo_mama_anim, "idle_talk_with_cake");
    SetExitTriggerAfterAnim(Hippo_mama_anim, Say("mh-27"), "exit");
  }
  ++blow_count;
  isBlowing = true;
  trigger(Tessa_anim, "Vozdux_1");
  Effect("breathe_air_1");
  Step("TessaBlow", length(vozdux_1) + vozdux_2, &hp_g5_s1::TessaBlow);
}

void hp_g5_s1::OnTap(const eng::TouchEvent&) {
  if (!isBlowing) return;
  Cancel("TessaBlow");
  blow_count = 0;
  isBlowing = false;
  ++candles_count;
  trigger(Tessa_anim, "Vozdux_5");
  StopTalking();
  float dye = Effect("dye");
  if (auto* b = blow.get()) b->play();
  auto k = static_cast<std::size_t>(candles_count - 1);
  if (k < candles.size()) {
    if (auto* flame = particlesOf(candles[k].get(), "flame")) flame->stop();
    if (auto* smoke = particlesOf(candles[k].get(), "smoke")) smoke->play();
  } else {
    eng::log::error("hp_g5_s1: no candle " + std::to_string(k));
  }
  Step("StarBlow", length(vozdux_5), &hp_g5_s1::StarBlow);
  Step("GuestsLaugh", dye, &hp_g5_s1::GuestsLaugh);
}

void hp_g5_s1::GuestsLaugh() {
  for (auto& g : guests_anims) {
    trigger(g, eng::Random::value() < 0.7f ? "laugh" : "joy_2");
    Say(kids_laugh_sounds[static_cast<std::size_t>(eng::Random::range(0, static_cast<int>(kids_laugh_sounds.size())))]);
  }
  is_everyone_laughs = true;
}

void hp_g5_s1::TessaFalls() {
  ++falls;
  trigger(Tessa_anim, "Vozdux_4");
  Effect("releasing_air");
  blow_count = 0;
  isBlowing = false;
  Step("TessaSitTalks", length(vozdux_4) + 0.5, &hp_g5_s1::TessaSitTalks);
}

void hp_g5_s1::TessaSitTalks() {
  trigger(Tessa_anim, "Vozdux_7_sit_talk");
  Step("PapaTalks", Say("hp-16"), &hp_g5_s1::PapaTalks);
}

void hp_g5_s1::PapaTalks() {
  trigger(Tessa_anim, "Vozdux_7_sit");
  if (auto* papa = Hippo_papa_anim.get()) papa->resetTrigger("exit");
  trigger(Hippo_papa_anim, "idle_talk");
  Step("EverybodyLaughs", Say("dh-12"), &hp_g5_s1::EverybodyLaughs);
}

void hp_g5_s1::EverybodyLaughs() {
  trigger(Tessa_anim, "laugh");
  Say("mh-30");
  trigger(Hippo_papa_anim, "laugh");
  GuestsLaugh();
  Step("StarBlow", length(vozdux_6) + 1, &hp_g5_s1::StarBlow);
}

void hp_g5_s1::Ending() {
  pulse_.kill();
  if (auto* c = cake.get()) c->transform().setLocalScale({0.525f, 0.525f, 0.525f});
  if (auto* cam = cameraOf(camera)) tw::orthoSize(cam, 7, 1).ease(Ease::InSine);
  trigger(Tessa_anim, "idle_talk");
  float line = Say("hp-17");
  SetExitTriggerAfterAnim(Tessa_anim, line, "exit");
  Step("StartNextScene", line + 2, &hp_g5_s1::StartNextScene);
}

void hp_g5_s1::StartNextScene() {
  GlobalVariables::birthday_id = 4;
  trigger(Tessa_anim, "exit");
  GoNext(Zell::Scenes::CharacterSelection);
}

}  // namespace game

FB_COMPONENT(game::hp_g5_s1, "hp_g5_s1") {
  using S = game::hp_g5_s1;
  r.field("Tessa", &S::Tessa)
      .field("Ririre", &S::Ririre)
      .field("Hippo_mama", &S::Hippo_mama)
      .field("Hippo_papa", &S::Hippo_papa)
      .field("Tessa_anim", &S::Tessa_anim)
      .field("Ririre_anim", &S::Ririre_anim)
      .field("Hippo_mama_anim", &S::Hippo_mama_anim)
      .field("Hippo_papa_anim", &S::Hippo_papa_anim)
      .field("guests_anims", &S::guests_anims)
      .field("vozdux_1", &S::vozdux_1)
      .field("vozdux_2", &S::vozdux_2)
      .field("vozdux_4", &S::vozdux_4)
      .field("vozdux_5", &S::vozdux_5)
      .field("vozdux_6", &S::vozdux_6)
      .field("candles", &S::candles)
      .field("cake", &S::cake)
      .field("blow", &S::blow)
      .field("camera", &S::camera);
}
