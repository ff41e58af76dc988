// gee_g12_s5: Tessa blows out the three candles, the sea monster rises, and story 2 ends.
//
// The first party's cake (game/scenes/party/Candles.cpp, hp_g5_s1) is the same kind of game with its
// own rules (five candles, five breaths before she falls, Papa and Tessa speak, smoke rises from a
// blown candle); the two differ by design and stay separate scripts.

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/tween/Presentation.h"
#include "engine/tween/Tween.h"
#include "game/scenes/arrival/Arrival.h"

namespace game {

using eng::tween::Ease;
namespace tw = eng::tween;

namespace {
// Runs the candle game as a loop of named steps and then the story's ending. StarBlow opens an
// attempt, TessaBlow books itself again for each breath, and a touch while isBlowing is set
// cancels that booking and goes to BlowOnCake; without a touch the OutOfBreath steps follow. Both
// ways lead back to StarBlow, which goes to Ending once candles_count reaches kCandles. The ending
// moves on through steps, the shake coroutine and tween callbacks up to the scene change.
constexpr int kCandles = 3;
// The cake's resting scale, which Ending restores after the pulse towards 0.16.
constexpr float kCakeScale = 0.15f;
}  // namespace

// Without an animator the length is 0, so steps timed by a clip lose that part of their delay.
float gee_g12_s5::clip(const std::string& name) const {
  auto* a = Tessa_anim.get();
  return a ? a->clipLength(name) : 0;
}

void gee_g12_s5::onEnable() {
  SceneScript::onEnable();
  eng::gestures::onTouchStart(this, [this](const eng::TouchEvent& e) { OnTouch(e); });
}

// ---------------------------------------------------------------- opening

void gee_g12_s5::TessaSay_1() {
  // Lets OnTouch through its first check; taps still do nothing until a breath sets isBlowing.
  game_active_ = true;
  trigger(Tessa_anim, "idle_speak_closed");
  Step("TessaSay_2", Say("j-12"), &gee_g12_s5::TessaSay_2);
}

void gee_g12_s5::TessaSay_2() {
  if (auto* cam = eng::Camera::main()) {
    tw::orthoSize(cam, 2.15f, 1).ease(Ease::InSine);
    tw::moveY(cam->gameObject(), -0.45f, 1).ease(Ease::InSine);
  }
  trigger(Tessa_anim, "exit");
  trigger(Ririre_anim, "idle_talk");
  float line = Say("hp-57");
  invoke("StarBlow", line, [this] {
    StarBlow();
    trigger(Ririre_anim, "exit");
  });
  // Starts the endless pulse at the moment the first attempt is opened. It runs through all
  // attempts until Ending kills it.
  tw::delayedCall(this, line, [this] {
    if (cake) tw::scale(cake, 0.16f, 0.5f).loops(-1, tw::LoopType::Yoyo);
  }, true);
}

// ---------------------------------------------------------------- one attempt

void gee_g12_s5::StarBlow() {
  // Laughter from the previous attempt goes on until the next one opens.
  if (is_everyone_laughs) EveryoneStopLaughs();
  if (candles_count < kCandles) Step("TessaBlow", 1, &gee_g12_s5::TessaBlow);
  else Ending();
}

// Calls that find blow_count at 0, 1 or 2 each start a breath and book the next call; the one that
// finds 3 is the fall.
void gee_g12_s5::TessaBlow() {
  eng::log::info("blow_count = " + std::to_string(blow_count));
  if (blow_count >= 3) {
    // Out of breath: she sits down, and everybody laughs before she tries again.
    trigger(Tessa_anim, "Vozdux_4");
    Effect("releasing_air");
    blow_count = 0;
    isBlowing = false;
    Step("OutOfBreath", clip(vozdux_4) + 0.5f, &gee_g12_s5::OutOfBreath);
    return;
  }
  // Two breaths are already counted, so the warning goes with the third, the last one that can
  // still be tapped.
  if (blow_count == 2) {
    trigger(Hippo_mama_anim, "idle_talk_with_cake");
    SetExitTriggerAfterAnim(Hippo_mama_anim, Say("mh-39"), "exit");
  }
  ++blow_count;
  // Stays set from one breath to the next, so a tap counts at any moment between the first breath
  // and the fall.
  isBlowing = true;
  trigger(Tessa_anim, "Vozdux_1");
  Effect("breathe_air_1");
  Step("TessaBlow", clip(vozdux_1) + clip(vozdux_2), &gee_g12_s5::TessaBlow);
}

void gee_g12_s5::OnTouch(const eng::TouchEvent&) {
  if (!game_active_ || !isBlowing) return;
  // The next breath, or the fall, is already booked and would otherwise run while she blows.
  Cancel("TessaBlow");
  blow_count = 0;
  isBlowing = false;
  BlowOnCake();
}

void gee_g12_s5::BlowOnCake() {
  eng::log::info("TessaBlowOnCake");
  ++candles_count;
  trigger(Tessa_anim, "Vozdux_5");
  // Has to come before the dye effect, which it would otherwise silence too; it also cuts off a
  // warning that is still being said.
  StopTalking();
  float dye = Effect("dye");
  // The two steps run independently: the next attempt waits for the blowing clip, the laughter for
  // the effect. StarBlow ends the laughter only if KidsLaughs has run by then.
  Step("StarBlow", clip(vozdux_5), &gee_g12_s5::StarBlow);
  Step("KidsLaughs", dye, &gee_g12_s5::KidsLaughs);
  eng::log::info("candles_count = " + std::to_string(candles_count));
  // candles_count was raised above, so the first blown candle has index 0. A scene with fewer
  // candles still counts the blow but has no flame to stop.
  const auto k = static_cast<std::size_t>(candles_count - 1);
  if (k < candles.size() && candles[k]) {
    for (auto* flame : candles[k]->getComponentsInChildren<eng::ParticleSystem>()) flame->stop();
  }
  if (auto* puff = blow.get()) puff->play();
}

// ---------------------------------------------------------------- laughing

void gee_g12_s5::KidsLaughs() {
  is_everyone_laughs = true;
  for (auto& g : guests_anims) {
    // About seven guests in ten laugh and the others show joy.
    trigger(g, eng::Random::value() > 0.3f ? "laugh" : "joy");
    // With an empty list there would be no element for the random index to pick.
    if (!kids_laugh_sounds.empty())
      Say(kids_laugh_sounds[static_cast<std::size_t>(eng::Random::range(0, static_cast<int>(kids_laugh_sounds.size())))]);
  }
}

void gee_g12_s5::EveryoneLaughs() {
  KidsLaughs();
  trigger(Hippo_papa_anim, "laugh");
}

void gee_g12_s5::EveryoneStopLaughs() {
  // Also reaches Papa after a blown candle, when only the guests were laughing; OutOfBreath2
  // clears the trigger for that reason.
  trigger(Hippo_papa_anim, "exit");
  for (auto& g : guests_anims) trigger(g, "exit");
  is_everyone_laughs = false;
}

void gee_g12_s5::OutOfBreath() {
  trigger(Ririre_anim, "idle_talk");
  Step("OutOfBreath2", Say("hp-58"), &gee_g12_s5::OutOfBreath2);
}

void gee_g12_s5::OutOfBreath2() {
  trigger(Tessa_anim, "Vozdux_7_sit");
  // An exit left over from EveryoneStopLaughs could otherwise end the talk that starts two lines
  // below.
  if (auto* a = Hippo_papa_anim.get()) a->resetTrigger("exit");
  trigger(Ririre_anim, "exit");
  trigger(Hippo_papa_anim, "idle_talk");
  Step("OutOfBreath3", Say("dh-12"), &gee_g12_s5::OutOfBreath3);
}

void gee_g12_s5::OutOfBreath3() {
  trigger(Tessa_anim, "Vozdux_6");
  Say("mh-30");
  EveryoneLaughs();
  Step("StarBlow", clip(vozdux_6) + 1, &gee_g12_s5::StarBlow);
}

// ---------------------------------------------------------------- the ending

void gee_g12_s5::Ending() {
  game_active_ = false;
  if (auto* c = cake.get()) {
    // The pulse must be killed first, or its next update would overwrite the scale set here.
    tw::killTarget(c);
    c->transform().setLocalScale({kCakeScale, kCakeScale, kCakeScale});
  }
  if (auto* cam = eng::Camera::main()) {
    tw::orthoSize(cam, 2.85f, 1).ease(Ease::InSine);
    tw::moveY(cam->gameObject(), 0, 1).ease(Ease::InSine);
  }
  trigger(Papa_enot, "idle_talk");
  Step("Ending2", Say("ur-2"), &gee_g12_s5::Ending2);
}

void gee_g12_s5::Ending2() {
  trigger(Papa_enot, "exit");
  trigger(Tessa_anim, "joy_speak");
  Step("Ending3", Say("j-13"), &gee_g12_s5::Ending3);
}

void gee_g12_s5::Ending3() {
  trigger(Tessa_anim, "exit");
  trigger(Papa_enot, "button_press");
  Step("Shake", 1, &gee_g12_s5::Shake);
}

float gee_g12_s5::ShakeDamping(float elapsed, float duration) {
  // Avoids dividing by zero; a shake without length has no strength.
  if (duration <= 0) return 0;
  // The subtraction holds the fade at 0 up to three quarters. At 1.3 of 1.6 s the fraction is
  // 0.8125, 0.8125 * 4 - 3 = 0.25 has faded, and 0.75 is left.
  return 1 - std::clamp(elapsed / duration * 4 - 3, 0.0f, 1.0f);
}

void gee_g12_s5::Shake() { startSequence(ShakeRoutine(cameraShakeTime, cameraShakeForce), "Shake"); }

eng::Routine gee_g12_s5::ShakeRoutine(float duration, float magnitude) {
  trigger(kraken, "awake");
  eng::Camera* cam = eng::Camera::main();
  if (!cam) {
    eng::log::error("gee_g12_s5: no main camera to shake");
    co_return;
  }
  // The routine lives across frames, so it keeps a handle and checks it before each move.
  eng::Handle<eng::GameObject> cam_object = cam->gameObject();
  cam->setOrthographicSize(2.6f);
  // Taken before the first offset, so AfterShake can put the camera back exactly.
  const eng::Vec3 remembered = cam_object->transform().position();
  KidsLaughs();
  Say("j-1");
  trigger(Tessa_anim, "joy");
  shaking_ = true;
  float elapsed = 0;
  while (elapsed < duration) {
    // Time is added before the damping is worked out, so the last pass has elapsed >= duration and
    // an offset of zero.
    elapsed += eng::Time::deltaTime();
    const float k = ShakeDamping(elapsed, duration);
    // Maps a random 0 to 1 onto -1 to 1: with 0.75, a magnitude of 0.12 and k = 0.5 the offset is
    // 0.5 * 0.12 * 0.5 = 0.03. The offsets are positions around x = 0 and y = 0, not around the
    // remembered place.
    const float x = (2 * eng::Random::value() - 1) * magnitude * k;
    const float y = (2 * eng::Random::value() - 1) * magnitude * k;
    if (auto* go = cam_object.get()) go->transform().setPosition({x, y, remembered.z});
    co_await eng::wait::nextFrame();
  }
  shaking_ = false;
  AfterShake(remembered);
}

void gee_g12_s5::AfterShake(eng::Vec3 remembered) {
  eng::Camera* cam = eng::Camera::main();
  if (!cam) return;
  cam->gameObject()->transform().setPosition(remembered);
  tw::moveLocal(cam->gameObject(), {2.2f, 1.2f, -10}, 2).ease(Ease::InExpo);
  // The move and the zoom both take two seconds, so one callback is enough to continue the ending.
  tw::orthoSize(cam, 1.6f, 2).ease(Ease::InExpo).onComplete([this] {
    trigger(Tessa_anim, "exit");
    invoke("EveryoneStopLaughs", 0.5, [this] {
      EveryoneStopLaughs();
      // The scene changes half a second after the closing line ends.
      invoke("ClosingLine", 1, [this] { Step("LoadNextScene", Say("hp-59") + 0.5f, &gee_g12_s5::LoadNextScene); });
    });
  });
}

void gee_g12_s5::LoadNextScene() {
  // Set before GoNext, so the value is in place when the change of scene is requested.
  GlobalVariables::birthday_id = 6;
  GoNext(Zell::Scenes::CharacterSelection);
}

}  // namespace game

FB_COMPONENT(game::gee_g12_s5, "gee_g12_s5") {
  using S = game::gee_g12_s5;
  r.field("Tessa", &S::Tessa)
      .field("Ririre", &S::Ririre)
      .field("Hippo_mama", &S::Hippo_mama)
      .field("Hippo_papa", &S::Hippo_papa)
      .field("Tessa_anim", &S::Tessa_anim)
      .field("Ririre_anim", &S::Ririre_anim)
      .field("Hippo_mama_anim", &S::Hippo_mama_anim)
      .field("Hippo_papa_anim", &S::Hippo_papa_anim)
      .field("Papa_enot", &S::Papa_enot)
      .field("kraken", &S::kraken)
      .field("guests_anims", &S::guests_anims)
      .field("vozdux_1", &S::vozdux_1)
      .field("vozdux_2", &S::vozdux_2)
      .field("vozdux_4", &S::vozdux_4)
      .field("vozdux_5", &S::vozdux_5)
      .field("vozdux_6", &S::vozdux_6)
      .field("candles", &S::candles)
      .field("cake", &S::cake)
      .field("kids_laugh_sounds", &S::kids_laugh_sounds)
      .field("cameraShakeTime", &S::cameraShakeTime)
      .field("cameraShakeForce", &S::cameraShakeForce)
      .field("blow", &S::blow)
      .method("Start_minigame", &S::Start_minigame);
}
