// mj_g9_s1: balloons and garlands (see Balloons.h).

#include "game/scenes/balloons/Balloons.h"

#include "ads/ManagerGoogle.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneFile.h"
#include "engine/input/Gestures.h"
#include "engine/physics/Physics2D.h"
#include "engine/tween/Presentation.h"
#include "engine/tween/Tween.h"
#include "framework/fitting/ScreenFitting.h"
#include "game/flow/GlobalVariables.h"

namespace game {

using eng::tween::Ease;
namespace tw = eng::tween;

namespace {

// Runs the scene as chains of named delayed steps: each starts an animation or a spoken line and
// schedules the next, often using the value Say returns as the delay. mj_g9_s1 hands control to
// BowTheBalloon, which loops through clip events, taps and drags once per balloon and hands it
// back through StartTurnOnGarland when its counter is full. Flags such as we_can_blow and
// we_can_turn_on_garlands keep touches without effect until the line that invites them has ended.
// HandBalloon works apart from these chains, following the animator's state every frame.
void resetTrigger(const eng::Handle<eng::Animator>& anim, const std::string& name) {
  if (auto* a = anim.get()) a->resetTrigger(name);
}

// How often a hint that falls due while a line is playing looks again.
constexpr double kHintRecheck = 0.1;

}  // namespace

// ---------------------------------------------------------------- the scene

void mj_g9_s1::start() {
  current_stage = opening;
  for (auto& g : garlands)
    if (g) g->setActive(false);
  Step("TessaSay_1", 0.5, &mj_g9_s1::TessaSay_1);
}

void mj_g9_s1::TessaSay_1() {
  trigger(Tessa_anim, "idle_talk");
  // Say starts the line and its result becomes the delay, so the exit begins as the line ends. The
  // other speaking steps use the same pattern.
  Step("TessaExit", Say("hp-34"), &mj_g9_s1::TessaExit);
}

void mj_g9_s1::TessaExit() {
  trigger(Tessa_anim, "exit");
  Step("BlowTheBalloon", 1, &mj_g9_s1::BlowTheBalloon);
}

void mj_g9_s1::BlowTheBalloon() {
  current_stage = balloons;
  if (auto* bow = bow_the_balloon_script.get()) bow->BlowTheBalloon();
  else eng::log::error("mj_g9_s1: no BowTheBalloon");
}

void mj_g9_s1::CameraZoomIn() {
  auto* cam = _camera.get();
  if (!cam) return;
  // Size and position tween over the same second and so arrive together. Fitted adapts the 4 to
  // the screen shape; CameraZoomOut passes 6, so zooming in shows 4/6 of the wider view's height.
  tw::orthoSize(cam, Zell::SmartAspectRatio::Fitted(*cam, 4), 1);
  tw::move(cam->gameObject(), {-3, -1.6f, -10}, 1);
}

void mj_g9_s1::CameraZoomOut() {
  auto* cam = _camera.get();
  if (!cam) return;
  tw::orthoSize(cam, Zell::SmartAspectRatio::Fitted(*cam, 6), 1);
  tw::move(cam->gameObject(), {0, -0.25f, -10}, 1);
}

// ---- garlands

void mj_g9_s1::StartTurnOnGarland() {
  current_stage = garlands_phase;
  // Clears an exit that may still be pending from an earlier step, which could otherwise end the
  // talking pose at once.
  resetTrigger(Hippo_papa_anim, "exit");
  trigger(Hippo_papa_anim, "idle_talk");
  // Cords stay dead until this line is over, because only the scheduled step sets
  // we_can_turn_on_garlands. The hint's clock starts with the line, not after it, so the first
  // hint falls due 10 s from here.
  Step("TurnOnTheBacklightGarlands", Say("dh-29"), &mj_g9_s1::TurnOnTheBacklightGarlands);
  StartGarlandHint();
}

void mj_g9_s1::TurnOnTheBacklightGarlands() {
  trigger(Hippo_papa_anim, "exit");
  we_can_turn_on_garlands = true;
}

void mj_g9_s1::StartGarlandHint() {
  // Stopping first makes this a restart: the old timer goes and the full 10 s wait begins again.
  StopGarlandHint();
  StepRepeating("Help_Garlands", 10, 10, &mj_g9_s1::Help_Garlands);
}

void mj_g9_s1::StopGarlandHint() {
  Cancel("Help_Garlands");
  // The postponed hint is a separate one-off step, so cancelling the repeating one alone would
  // still let it speak.
  Cancel("Help_Garlands_Late");
}

void mj_g9_s1::Help_Garlands() {
  // A hint never talks over a line: one that falls due during a line waits for its end.
  if (VoicePlaying()) {
    // Rechecks under its own name, leaving the repeating timer alone. If a hint falls due at 10 s
    // and the line ends at 10.25 s, it looks again at 10.1, 10.2 and 10.3 s and speaks at the
    // last; the next regular hint is still due at 20 s.
    Step("Help_Garlands_Late", kHintRecheck, &mj_g9_s1::Help_Garlands);
    return;
  }
  resetTrigger(Hippo_papa_anim, "exit");
  trigger(Hippo_papa_anim, "idle_talk");
  Step("Hippo_papa_idle", Say("dh-29"), &mj_g9_s1::Hippo_papa_idle);
}

void mj_g9_s1::Hippo_papa_idle() { trigger(Hippo_papa_anim, "exit"); }

void mj_g9_s1::OnTap(const eng::TouchEvent& e) {
  if (!we_can_turn_on_garlands) return;
  static const char* const kCords[] = {"cord_1", "cord_2", "cord_3"};
  for (std::size_t k = 0; k < 3; ++k) {
    // The position in kCords is also the garland's index: "cord_2" gives k = 1 and lights
    // garlands[1]. Other picked names fall through the loop and do nothing.
    if (e.pickedName != kCords[k]) continue;
    // A hidden cord can't be tapped again, so each cord adds to garlands_count once.
    if (auto* cord = e.pickedObject()) cord->setActive(false);
    if (k < garlands.size() && garlands[k]) garlands[k]->setActive(true);
    else eng::log::error("mj_g9_s1: no garland " + std::to_string(k + 1));
    HippoPapaSay_1();
    Effect(cord_sound);
    return;
  }
}

void mj_g9_s1::HippoPapaSay_1() {
  const std::string clip = PickClip(random_sounds_2);
  ++garlands_count;
  // The first two cords earn a line of praise. The third skips it and goes straight to
  // HippoPapaIdle, which starts the closing.
  if (garlands_count < 3) {
    StopTalking();
    StopGarlandHint();
    // StopTalking may have cut a hint short while its closing step is still scheduled; left alone,
    // that step would end Papa's talking pose in the middle of the praise.
    Cancel("Hippo_papa_idle");
    trigger(Hippo_papa_anim, "idle_talk");
    float line = Say(clip);
    // Restarted after the praise begins, so the next hint is due 10 s from this cord and not from
    // the previous one.
    StartGarlandHint();
    Step("HippoPapaIdle", line, &mj_g9_s1::HippoPapaIdle);
  } else {
    HippoPapaIdle();
  }
}

void mj_g9_s1::HippoPapaIdle() {
  resetTrigger(Hippo_papa_anim, "exit");
  trigger(Hippo_papa_anim, "exit");
  // Reached both when a praise line ends and directly from the third cord. A step left over from
  // the second praise could arrive after the closing has begun; the stage test and the Cancel keep
  // MamaEnter from running twice.
  if (garlands_count >= 3 && current_stage != closing) {
    Cancel("HippoPapaIdle");
    MamaEnter();
  }
}

// ---- the closing sequence

void mj_g9_s1::Walk(const eng::Handle<eng::GameObject>& who, const eng::Handle<eng::Animator>& anim, float x,
                    float seconds) {
  trigger(anim, "walk");
  if (!who) return;
  // The handle is captured by value because the callback runs after this call has returned, when
  // the reference parameter may be gone.
  tw::moveX(who.get(), x, seconds).ease(Ease::Linear).onComplete([anim] { trigger(anim, "exit"); });
}

void mj_g9_s1::MamaEnter() {
  // Set before anything else so that HippoPapaIdle can't enter the closing again.
  current_stage = closing;
  we_can_turn_on_garlands = false;
  Zell::ADS::ManagerGoogle::HideSmallBanner(true);
  StopGarlandHint();
  Walk(Ririre, Ririre_anim, 1.59f, 3);
  tw::delayedCall(this, 0.4f, [this] { Walk(Hippo_mama, Hippo_mama_anim, 1.6f, 3); });
  tw::delayedCall(this, 0.8f, [this] { Walk(Hippo_grandma, Hippo_grandma_anim, 6.25f, 3.2f); });
  tw::delayedCall(this, 0.9f, [this] { Walk(Hippo_grandpa, Hippo_grandpa_anim, 5, 3.2f); });
  tw::delayedCall(this, 1, [this] {
    if (auto* t = Tessa.get()) {
      // Negating x mirrors Tessa to face the other way. It is a toggle, so a second run would turn
      // her back.
      eng::Vec3 s = t->transform().localScale();
      t->transform().setLocalScale({-s.x, s.y, s.z});
    }
  });
  // Mama starts at 0.4 s and walks for 3 s, so she has stood still for 0.6 s when she speaks.
  // Grandma arrives at 0.8 + 3.2 = 4 s and Grandpa at 4.1 s, so a change to the walks must be
  // checked against this delay.
  Step("MamaSay", 4, &mj_g9_s1::MamaSay);
}

void mj_g9_s1::MamaSay() {
  trigger(Hippo_mama_anim, "idle_talk");
  Step("EveryoneLaughs", Say("mh-32"), &mj_g9_s1::EveryoneLaughs);
}

void mj_g9_s1::Laugh(const eng::Handle<eng::Animator>& anim) {
  trigger(anim, "laugh");
  // Each laugh draws its own clip and doesn't stop the one before, so the voices overlap and two
  // characters may share a clip.
  Say(PickClip(laugh_sounds));
}

void mj_g9_s1::EveryoneLaughs() {
  resetTrigger(Hippo_papa_anim, "exit");
  if (auto* balloons = BalloonsController::instance.get()) balloons->SpawnBalloons(true);
  else eng::log::error("mj_g9_s1: no BalloonsController");
  trigger(Hippo_mama_anim, "exit");
  trigger(Tessa_anim, "joy");
  // Mama was told to leave her talking pose just above, so her laugh comes last, half a second
  // later; the others start between 0.1 and 0.3 s.
  tw::delayedCall(this, 0.5f, [this] { Laugh(Hippo_mama_anim); });
  tw::delayedCall(this, 0.1f, [this] { Laugh(Hippo_grandma_anim); });
  tw::delayedCall(this, 0.2f, [this] { Laugh(Hippo_grandpa_anim); });
  tw::delayedCall(this, 0.2f, [this] { Laugh(Hippo_papa_anim); });
  tw::delayedCall(this, 0.3f, [this] { trigger(Ririre_anim, "joy"); });
  // With the 1.5 s in StartNextScene, the scene change comes 2.5 s after the laughter begins.
  Step("StartNextScene", 1, &mj_g9_s1::StartNextScene);
}

void mj_g9_s1::StartNextScene() { Step("LoadNextScene", 1.5, &mj_g9_s1::LoadNextScene); }

void mj_g9_s1::LoadNextScene() {
  GlobalVariables::birthday_id = 5;
  GoNext(Zell::Scenes::CharacterSelection);
}

// ---------------------------------------------------------------- Papa blows, Tessa takes, the child places

eng::Color BowTheBalloon::ColorOf(int balloon) const {
  // Valid indices run from 0 to size - 1. A negative index, one past the end or an empty list is
  // logged and gives white, so the balloon still appears.
  if (balloon < 0 || balloon >= static_cast<int>(balloons_color.size())) {
    eng::log::error("BowTheBalloon: no colour for balloon " + std::to_string(balloon));
    return eng::Color::white();
  }
  return balloons_color[static_cast<std::size_t>(balloon)];
}

void BowTheBalloon::onEnable() {
  // A touch counts only while we_can_blow is set, which is from the end of Tessa's request until
  // the first touch after it.
  eng::gestures::onTouchStart(this, [this](const eng::TouchEvent&) {
    if (we_can_blow) PlayAnimator();
  });
  eng::gestures::onDragStart(this, [this](const eng::TouchEvent& e) { DragStart(e); });
  eng::gestures::onDrag(this, [this](const eng::TouchEvent& e) {
    // The handle is empty outside a drag, so other movements are ignored. z is held at 0 whatever
    // the touch reports.
    if (auto* b = ballon_than_we_drag.get()) b->transform().setPosition({e.world.x, e.world.y, 0});
  });
  eng::gestures::onDragEnd(this, [this](const eng::TouchEvent& e) { DragEnd(e); });
}

void BowTheBalloon::BlowTheBalloon() {
  // Entered from the scene for the first balloon and from DragEnd after each placement.
  // TesaBeretSharik has already raised the counter by then, so placing the fifth balloon arrives
  // here with 5 and moves on to the garlands.
  if (current_balloon_id >= kBalloons) {
    we_can_place_the_balloon = false;  // every balloon is on the wall
    if (auto* scene = mj_g9_s1::instance.get()) scene->StartTurnOnGarland();
    return;
  }
  if (auto* scene = mj_g9_s1::instance.get()) scene->CameraZoomIn();
  SceneScriptBase::trigger(Hippo_papa_anim, "dostaet_shar");
  // Pauses are counted per balloon, so each new one opens with the first-pause line again.
  pause_count = 0;
  const eng::Color c = ColorOf(current_balloon_id);
  for (auto& r : balloons_in_animation)
    if (auto* sr = r.get()) sr->setColor(c);
  we_can_place_the_balloon = false;
}

void BowTheBalloon::PauseAnimator() {
  ++pause_count;
  // Speed 0 freezes the clip on this frame; PlayAnimator sets it back to 1 on the child's touch.
  if (auto* papa = Hippo_papa_anim.get()) papa->setSpeed(0);
  float line = 0;
  if (pause_count == 1) {
    SceneScriptBase::trigger(Tessa_anim, "idle_talk");
    line = SceneScriptBase::Say("hp-35");
    // Undoes the hiding DragStart did for the previous balloon, well before Tessa takes the new
    // one.
    ShowHandBalloon(true);
    StartBlowHint();
  } else {
    // Must come before Say, or it would silence the new request instead of the old line.
    SceneScriptBase::StopTalking();
    StartBlowHint();
    SceneScriptBase::trigger(Tessa_anim, "idle_talk");
    line = SceneScriptBase::Say("hp-36");
  }
  invoke("TessaIdle", line, [this] { TessaIdle(); });
  // Taps are accepted only once the request has been heard, at the same moment Tessa leaves her
  // talking pose.
  invoke("SetWeCanBlow", line, [this] { SetWeCanBlow(); });
}

void BowTheBalloon::StartBlowHint() {
  StopBlowHint();
  invokeRepeating("Help_Blow", 10, 10, [this] { Help_Blow(); });
}

void BowTheBalloon::StopBlowHint() {
  cancelInvoke("Help_Blow");
  cancelInvoke("Help_Blow_Late");
}

void BowTheBalloon::Help_Blow() {
  // A hint never talks over a line: one that falls due during a line waits for its end.
  if (SceneScriptBase::VoicePlaying()) {
    invoke("Help_Blow_Late", kHintRecheck, [this] { Help_Blow(); });
    return;
  }
  // Counts hints actually spoken; a postponed one returns above without being counted.
  ++blow_hints;
  SceneScriptBase::trigger(Tessa_anim, "idle_talk");
  invoke("TessaIdle", SceneScriptBase::Say("hp-35"), [this] { TessaIdle(); });
}

void BowTheBalloon::TessaIdle() { SceneScriptBase::trigger(Tessa_anim, "exit"); }

void BowTheBalloon::SetWeCanBlow() { we_can_blow = true; }

void BowTheBalloon::PlayAnimator() {
  if (auto* papa = Hippo_papa_anim.get()) papa->setSpeed(1);
  // Cleared at once so that more touches during the puff do nothing until the next pause has asked
  // for one.
  we_can_blow = false;
  resetTrigger(Tessa_anim, "exit");
  StopBlowHint();
}

void BowTheBalloon::Blow() { SceneScriptBase::Effect("sharik"); }

void BowTheBalloon::TesaBeretSharik() {
  SceneScriptBase::trigger(Tessa_anim, "tesa_beret_sharik");
  // Counted when Tessa takes the balloon, not when it is placed. From here until the next one is
  // taken, the balloon in her hand has index current_balloon_id - 1.
  ++current_balloon_id;
}

void BowTheBalloon::LeoSay_1() { invoke("LeoSay_2", 1, [this] { LeoSay_2(); }); }

void BowTheBalloon::LeoSay_2() {
  SceneScriptBase::trigger(Hippo_papa_anim, "idle_talk");
  // The counter is already raised, so 1 means the first balloon; 2 to 5 get the other line.
  float line = SceneScriptBase::Say(current_balloon_id == 1 ? "dh-26" : "dh-28");
  invoke("CameraZoomOut", line, [this] { CameraZoomOut(); });
}

void BowTheBalloon::CameraZoomOut() {
  SceneScriptBase::trigger(Hippo_papa_anim, "exit");
  if (auto* scene = mj_g9_s1::instance.get()) scene->CameraZoomOut();
  // Waits out the 1 s camera move, so Tessa speaks once the whole room is in view.
  invoke("Tessa_Say_3", 1, [this] { Tessa_Say_3(); });
}

void BowTheBalloon::Tessa_Say_3() {
  SceneScriptBase::trigger(Tessa_anim, "tesa_idle_sharik_talk");
  invoke("TessaIdleSharik", SceneScriptBase::Say("hp-37"), [this] { TessaIdleSharik(); });
}

void BowTheBalloon::TessaIdleSharik() {
  SceneScriptBase::trigger(Tessa_anim, "tesa_idle_sharik");
  // Dragging opens only after her line has ended, and stays open through missed drops until
  // BlowTheBalloon closes it.
  we_can_place_the_balloon = true;
}

void BowTheBalloon::ShowHandBalloon(bool shown) {
  if (auto* b = ballon_in_Tessa_hand.get()) b->setActive(shown);
  if (auto* b = ballon_in_Tessa_hand_2.get()) b->setActive(shown);
}

void BowTheBalloon::DragStart(const eng::TouchEvent& e) {
  // A drag needs permission, no other balloon already in flight and a start on something tagged
  // "balloon". The second test keeps another finger from making a second copy.
  if (!we_can_place_the_balloon || ballon_than_we_drag || e.pickedTag != "balloon") return;
  eng::GameObject* hand = ballon_in_Tessa_hand.get();
  if (!hand) return;
  ShowHandBalloon(false);
  eng::GameObject* copy = eng::instantiate(eng::Resources::loadTemplate(ballon_instance));
  if (!copy) {
    eng::log::error("BowTheBalloon: no balloon template \"" + ballon_instance + "\"");
    // The hand was emptied before the copy was made, so a failed load must put the balloon back or
    // the child would have nothing to drag.
    ShowHandBalloon(true);
    return;
  }
  // Takes over the held balloon's place and tilt so the swap from hand to finger doesn't show as a
  // jump.
  copy->transform().setPosition(hand->transform().position());
  copy->transform().setRotation(hand->transform().rotation());
  if (auto* sr = copy->getComponent<eng::SpriteRenderer>()) sr->setColor(ColorOf(current_balloon_id - 1));
  ballon_than_we_drag = copy;
}

void BowTheBalloon::DragEnd(const eng::TouchEvent& e) {
  eng::GameObject* dragged = ballon_than_we_drag.get();
  if (!dragged) return;
  // Released before the outcome is decided, so later drag events can't move a balloon that is
  // about to be destroyed.
  ballon_than_we_drag = nullptr;
  // The drop is judged by the point where the finger lifts, not by the balloon's outline.
  eng::Collider2D* hit = eng::Physics2D::overlapPoint(e.world.xy());
  if (hit && hit->gameObject()->compareTag("pencil")) {
    eng::log::info("2");
    // What stays on the wall is a second copy of the dragged balloon, under the same parent; the
    // dragged one is destroyed below.
    eng::GameObject* placed = eng::GameObject::instantiate(*dragged, dragged->parent(), true);
    if (placed) {
      placed->transform().setPosition(dragged->transform().position());
      placed->transform().setRotation(dragged->transform().rotation());
    }
    eng::GameObject::destroy(dragged);
    // The spot goes with the drop, so no other balloon can be placed on it.
    eng::GameObject::destroy(hit->gameObject());
    BlowTheBalloon();
    SceneScriptBase::trigger(Tessa_anim, "exit");
    return;
  }
  eng::log::info(hit ? "3" : "1");
  eng::GameObject::destroy(dragged);
  // On a miss the counter and the permission are unchanged, so the same balloon can be dragged
  // again.
  ShowHandBalloon(true);
}

// ---------------------------------------------------------------- the balloon in Tessa's hand

void HandBalloon::start() {
  if (auto* h = hand.get()) {
    // Parented first, because offset is measured in the hand's space.
    gameObject()->setParent(h, false);
    transform().setLocalPosition({offset.x, offset.y, 0});
  }
}

void HandBalloon::lateUpdate() {
  // A balloon floats upright on its string whatever the arm does.
  transform().setEulerAngles({0, 0, 0});
  auto* a = holder.get();
  auto* h = held.get();
  if (!a || !h) return;
  // During the taking state the balloon appears partway through: with taken_at at 0.45 it is
  // hidden at 0.30 and shown from 0.45 on. In the listed hold states it shows from the start.
  bool up = a->isState(taking_state) && a->normalizedTime() >= taken_at;
  for (auto& s : states) up = up || a->isState(s);
  // Calls setActive only when visibility changes, not every frame.
  if (h->activeSelf() != up) h->setActive(up);
}

}  // namespace game

// The strings are the registered names and are separate from the C++ identifiers, so renaming a
// member means deciding whether its string changes too.
FB_COMPONENT(game::mj_g9_s1, "mj_g9_s1") {
  using S = game::mj_g9_s1;
  r.field("current_stage", &S::current_stage)
      .field("Tessa", &S::Tessa)
      .field("Ririre", &S::Ririre)
      .field("Hippo_mama", &S::Hippo_mama)
      .field("Hippo_grandpa", &S::Hippo_grandpa)
      .field("Hippo_grandma", &S::Hippo_grandma)
      .field("Tessa_anim", &S::Tessa_anim)
      .field("Ririre_anim", &S::Ririre_anim)
      .field("Hippo_mama_anim", &S::Hippo_mama_anim)
      .field("Hippo_papa_anim", &S::Hippo_papa_anim)
      .field("Hippo_grandpa_anim", &S::Hippo_grandpa_anim)
      .field("Hippo_grandma_anim", &S::Hippo_grandma_anim)
      .field("_camera", &S::_camera)
      .field("bow_the_balloon_script", &S::bow_the_balloon_script)
      .field("garlands", &S::garlands)
      .field("laugh_sounds", &S::laugh_sounds)
      .field("random_sounds_2", &S::random_sounds_2)
      .field("cord_sound", &S::cord_sound)
      .method("CameraZoomIn", &S::CameraZoomIn)
      .method("CameraZoomOut", &S::CameraZoomOut)
      .method("StartTurnOnGarland", &S::StartTurnOnGarland);
}
// Besides the entry point BlowTheBalloon, the methods listed are the events of Papa's clip. The
// later steps, such as LeoSay_2, are reached through lambdas and need no registered name.
FB_COMPONENT(game::BowTheBalloon, "BowTheBalloon") {
  using B = game::BowTheBalloon;
  r.field("Tessa_anim", &B::Tessa_anim)
      .field("Hippo_papa_anim", &B::Hippo_papa_anim)
      .field("balloons_color", &B::balloons_color)
      .field("balloons_in_animation", &B::balloons_in_animation)
      .field("ballon_in_Tessa_hand", &B::ballon_in_Tessa_hand)
      .field("ballon_in_Tessa_hand_2", &B::ballon_in_Tessa_hand_2)
      .field("ballon_instance", &B::ballon_instance)
      .method("BlowTheBalloon", &B::BlowTheBalloon)
      .method("PauseAnimator", &B::PauseAnimator)
      .method("Blow", &B::Blow)
      .method("TesaBeretSharik", &B::TesaBeretSharik)
      .method("LeoSay_1", &B::LeoSay_1);
}
FB_COMPONENT(game::HandBalloon, "HandBalloon") {
  using H = game::HandBalloon;
  r.field("holder", &H::holder)
      .field("hand", &H::hand)
      .field("offset", &H::offset)
      .field("held", &H::held)
      .field("states", &H::states)
      .field("taking_state", &H::taking_state)
      .field("taken_at", &H::taken_at);
}
