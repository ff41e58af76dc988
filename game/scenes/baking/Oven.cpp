// The oven twins: hp_g2_s3 (story 0) and leo17_3 (story 3). The gas lights, the flame pulses and the oven hums for
// the baking animation's length, the flame goes out, the door opens and Mama says the cake is ready.

#include <algorithm>

#include "engine/anim/AnimationClip.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "game/scenes/baking/Baking.h"

namespace game {

namespace tw = eng::tween;
using Zell::Audio::AudioController;

const OvenTwin hp_g2_s3::kTwin{.ready_line = "mh-14", .next = Zell::Scenes::hp_g2_s4};
const OvenTwin leo17_3::kTwin{.ready_line = "mh-58", .next = Zell::Scenes::leo17_4};

// Without its clip the cake bakes for the clip's usual length.
constexpr float kDefaultBakingTime = 4;

template <class T>
float OvenScene<T>::bakingTime() const {
  auto clip = cake_anim_clip.empty() ? nullptr : eng::anim::loadClip(cake_anim_clip);
  if (!clip) {
    eng::log::error("OvenScene: no baking clip \"" + cake_anim_clip + "\"; baking for " +
                    std::to_string(kDefaultBakingTime) + " s");
    return kDefaultBakingTime;
  }
  return clip->length;
}

template <class T>
void OvenScene<T>::start() {
  this->Effect("flame");
  if (auto* fire = fire_trns.get()) tw::scale(fire, 1.7f, 0.3f).loops(-1, tw::LoopType::Yoyo);
  WorkSound();
  this->Step("SwitchOffFiew", bakingTime() + 0.5, &T::SwitchOffFiew);
}

template <class T>
void OvenScene<T>::WorkSound() {
  this->stopSequence("WorkSound");
  this->startSequence(Hum(), "WorkSound");
}

template <class T>
eng::Routine OvenScene<T>::Hum() {
  // The hum repeats back to back, each time a moment before the clip ends.
  for (;;) {
    float length = this->Effect("plita");
    workSound = true;
    float counter = 0;
    while (counter < length - 0.05f) {
      co_await eng::wait::nextFrame();
      counter += eng::Time::deltaTime();
    }
    if (!workSound) co_return;
  }
}

template <class T>
void OvenScene<T>::SwitchOffFiew() {
  if (auto* fire = fire_trns.get()) {
    tw::killTarget(fire);
    tw::scale(fire, 0.0f, 0.3f);
  }
  if (auto* valve = valve_trns.get()) tw::rotateLocal(valve, {0, 0, 0}, 0.3f);
  this->Step("CakeReady", 0.8, &T::CakeReady);
}

template <class T>
void OvenScene<T>::CakeReady() {
  if (auto* burner = burner_spr_rnd.get(); burner && burner_spr) burner->setSprite(burner_spr);
  if (auto* fire = fire_trns.get()) fire->setActive(false);
  if (auto* d = door_closed.get()) d->setActive(false);
  if (auto* d = door_opened.get()) d->setActive(true);
  workSound = false;
  this->stopSequence("WorkSound");
  AudioController::StopSound("plita");
  this->Effect("plita_2");
  float line = this->Talk(twin().ready_line);
  // Leaving cuts every sound: Mama finishes her line first.
  this->Step("LoadNextScene", std::max(1.5f, line), &T::LoadNextScene);
}

template <class T>
void OvenScene<T>::LoadNextScene() {
  eng::log::info("LoadNextScene");
  this->Step("StartNextScene", 1, &T::StartNextScene);
}

template <class T>
void OvenScene<T>::StartNextScene() {
  this->GoNext(twin().next);
}

template class OvenScene<hp_g2_s3>;
template class OvenScene<leo17_3>;

}  // namespace game

namespace {

template <class S, class R>
void describeOven(R& r) {
  r.field("valve_trns", &S::valve_trns)
      .field("fire_trns", &S::fire_trns)
      .field("cake_anim_clip", &S::cake_anim_clip)
      .field("door_closed", &S::door_closed)
      .field("door_opened", &S::door_opened)
      .field("burner_spr_rnd", &S::burner_spr_rnd)
      .field("burner_spr", &S::burner_spr);
}

}  // namespace

FB_COMPONENT(game::hp_g2_s3, "hp_g2_s3") { describeOven<game::hp_g2_s3>(r); }
FB_COMPONENT(game::leo17_3, "leo17_3") { describeOven<game::leo17_3>(r); }
