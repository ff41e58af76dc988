// The wheel repair of the ride: Tessa and Dad talk, Ririre and Dad go to the foot pump, the race
// canvas fades and the camera moves in; the child pumps until the pressure bar is full, then both go
// back to the car and the ride goes on.

#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Gestures.h"
#include "game/scenes/carride/CarRide.h"

namespace game {

namespace tw = eng::tween;
using tw::Ease;

namespace {

// Mirrors the figure by negating its x scale; a second call restores it. Stage3 uses it in pairs,
// once on leaving the car and once at the pump.
void TurnAround(eng::GameObject* who) {
  if (!who) return;
  eng::Vec3 s = who->transform().localScale();
  who->transform().setLocalScale({-s.x, s.y, s.z});
}

// A full bar calls the repair of the live ride.
[[maybe_unused]] const bool kFullBarContinuesTheRide = BedSlider::addFullReceiver([] {
  if (auto* w = WheelDialog::instance.get()) w->ContinueGame();
});

}  // namespace

void WheelDialog::awake() { instance = this; }

void WheelDialog::onDestroy() {
  // Another dialog may have taken over instance in its awake by now; clearing it without the test
  // would cut that one off.
  if (instance.get() == this) instance = nullptr;
}

void WheelDialog::onEnable() {
  eng::gestures::onTouchStart(this, [this](const eng::TouchEvent& e) {
    // Touches are matched by the name of the picked object. TapOnBed decides whether the tap
    // counts.
    if (e.pickedName == "body") TapOnBed();
  });
}

void WheelDialog::SetLaneButtons(bool interactable) {
  auto* c = forRace.get();
  if (!c) return;
  for (std::size_t i = 0; i < 2; ++i)
    if (auto* child = c->child(i))
      if (auto* b = child->getComponent<eng::ui::Selectable>()) b->setInteractable(interactable);
}

// The car's first child takes the pump strokes during the repair only.
void WheelDialog::SetCarBodyCollider(bool on) {
  auto* car = carScript.get();
  eng::GameObject* body = car ? car->gameObject()->child(0) : nullptr;
  if (!body) return;
  if (auto* box = body->getComponent<eng::Collider2D>()) box->setEnabled(on);
}

// Picture 0 is the flat wheel; update goes on to the higher ones as the pressure rises.
void WheelDialog::SetBadWheel() {
  auto* w = wheelSprite.get();
  if (!w || wheelsSprite.empty()) return;
  w->setSprite(wheelsSprite[0]);
  // The flat side goes down, wherever the turning wheel stopped.
  w->transform().setLocalEulerAngles({0, 0, 0});
}

// The entry to the repair, called through gee_g12::WheelFixSequence. The first two stages are
// spoken lines, and the length Say returns sets when the next stage starts.
void WheelDialog::Stage1() {
  stage = 1;
  SetLaneButtons(false);
  SetCarBodyCollider(true);
  SceneScriptBase::trigger(tessa, "idle_talk");
  invoke("Stage2", SceneScriptBase::Say("hp-53"), [this] { Stage2(); });
}

void WheelDialog::Stage2() {
  stage = 2;
  SceneScriptBase::trigger(tessa, "exit");
  SceneScriptBase::trigger(dad, "idle_talk");
  invoke("Stage3", SceneScriptBase::Say("dh-36"), [this] { Stage3(); });
}

// Two walks run side by side. Ririre arrives after 1 s and starts the talk that brings up the pump
// button a second later; Dad arrives after 2.5 s and sets isPump. Pumping can therefore begin half
// a second before he is there, which is why ContinueGame checks isPump.
void WheelDialog::Stage3() {
  stage = 3;
  if (auto* p = pump.get()) p->setActive(true);
  if (auto* g = geeTr.get()) {
    SceneScriptBase::trigger(gee, "run");
    SetSortingLayer(g, "Layer_3");
    TurnAround(g);
    tw::moveLocal(g, {-2.55f, -0.9f, 0}, 1).onComplete([this] {
      TurnAround(geeTr.get());
      SceneScriptBase::trigger(gee, "nasos_idle");
      TessaSay_1();
    });
  }
  if (auto* d = dadTr.get()) {
    SceneScriptBase::trigger(dad, "walk");
    SetSortingLayer(d, "Layer_3");
    TurnAround(d);
    tw::moveLocal(d, {-3.7f, -0.9f, 0}, 2.5f).onComplete([this] {
      TurnAround(dadTr.get());
      SceneScriptBase::trigger(dad, "exit");
      isPump = true;
      // The bar was filled while Dad was still walking, so the return that ContinueGame put off
      // starts here.
      if (continuePending) {
        continuePending = false;
        HideCanvasPart(1, 0, 1, false);
        MoveToCar();
      }
    });
  }
  HideCanvasPart(1, 1, 0, true);
}

void WheelDialog::TessaSay_1() {
  // Both the end of Ririre's run and gee_jump_on_pump::Jump come here; the first moves the stage
  // on to 4 and the other finds it changed.
  if (stage != 3) return;  // once per repair, whichever event asks first
  stage = 4;
  SceneScriptBase::Say("hp-54");
  invoke("StartJumping", 1, [this] { StartJumping(); });
}

void WheelDialog::StartJumping() {
  if (auto* b = pumpButton.get()) {
    b->setActive(true);
    b->transform().setLocalScale({1, 1, 1});
    // The pulse has no end of its own; ContinueGame kills it. The scale is set to 1 beforehand, as
    // the last repair may have stopped the pulse half-way.
    tw::scale(b, 1.12f, 0.5f).ease(Ease::InOutSine).loops(-1, tw::LoopType::Yoyo);  // "tap me"
  }
  if (auto* s = bed_slider.get()) s->Show();
  pumpShown = true;
}

// A pump stroke (the pump button or a tap on the car): counts only while the pump button is up, and
// not while the last stroke is still under way.
void WheelDialog::TapOnBed() {
  if (!pumpShown || isJumping) return;
  isJumping = true;
  // The stroke counts after 0.4 s at the latest. gee_jump_on_pump can call ReleaseJump sooner;
  // isJumping and the cancel then keep the same stroke from counting twice.
  invoke("ReleaseJump", 0.4, [this] { ReleaseJump(); });
}

void WheelDialog::ReleaseJump() {
  if (!isJumping) return;
  cancelInvoke("ReleaseJump");
  SceneScriptBase::Effect("nasos");
  // Wakes update, which stops following the bar once the last wheel picture is shown.
  miniGame = true;
  isJumping = false;
  SceneScriptBase::trigger(gee, "nasos_push");
  if (auto* p = pump.get()) {
    // Resets the pump before the new squash, so that strokes in quick succession don't start from
    // a half-squashed scale.
    tw::killTarget(p);
    p->transform().setLocalScale({1, 1, 1});
    tw::scaleY(p, 0.85f, 0.12f).loops(2, tw::LoopType::Yoyo);
  }
  ++strokes;
  // A stroke that fills the bar leads to ContinueGame through the receiver registered at the top.
  if (auto* s = bed_slider.get()) s->AddValue(10);
}

void WheelDialog::update() {
  if (!miniGame) return;
  auto* meter = bed_slider.get();
  auto* ui = meter ? meter->bed_slider.get() : nullptr;
  if (!ui) return;
  const int previous = pressure;
  pressure = static_cast<int>(ui->value());
  if (pressure != previous) eng::log::debug("WheelDialog: pressure " + std::to_string(previous) + " -> " + std::to_string(pressure));
  // The values 33, 66 and 80 fall between the ranges and leave -1, which keeps the picture already
  // shown. Read at steps of 10, the bar gives picture 0 up to 30, 1 from 40 to 60, 2 at 70, no
  // change at 80 and 3 at 90.
  int picture = -1;
  if (pressure <= 32) picture = 0;
  else if (pressure >= 34 && pressure <= 65) picture = 1;
  else if (pressure >= 67 && pressure <= 79) picture = 2;
  else if (pressure >= 81) picture = 3;
  if (picture >= 0 && static_cast<std::size_t>(picture) < wheelsSprite.size())
    if (auto* w = wheelSprite.get()) w->setSprite(wheelsSprite[static_cast<std::size_t>(picture)]);
  if (picture == 3) miniGame = false;
}

void WheelDialog::ContinueGame() {
  if (!pumpShown) return;  // only the repair's own bar
  // Shuts out further strokes and a second call for the same repair.
  pumpShown = false;
  if (auto* b = pumpButton.get()) {
    tw::killTarget(b);
    b->setActive(false);
  }
  SetCarBodyCollider(false);
  if (!isPump) {
    // The bar is full before Dad is at the pump: the walk back starts when he gets there.
    continuePending = true;
    return;
  }
  HideCanvasPart(1, 0, 1, false);
  MoveToCar();
}

// Dad's walk of 2.5 s ends the repair, not Ririre's of 1 s. Clearing isPump makes the next repair
// wait for Dad again.
void WheelDialog::MoveToCar() {
  stage = 5;
  isPump = false;
  if (auto* g = geeTr.get()) {
    SceneScriptBase::trigger(gee, "exit");
    SceneScriptBase::trigger(gee, "run");
    tw::moveLocal(g, {-0.93f, -0.26f, 0}, 1).onComplete([this] {
      SceneScriptBase::trigger(gee, "exit");
      SetSortingLayer(geeTr.get(), "Layer_1");
    });
  }
  SceneScriptBase::trigger(dad, "walk");
  // Puts the stage back to 0 and gives the ride back to the car. Without a Dad object it runs at
  // once, so the ride doesn't hang on a walk that can't happen.
  auto arrived = [this] {
    SceneScriptBase::trigger(dad, "exit");
    SetSortingLayer(dadTr.get(), "Layer_1");
    if (auto* p = pump.get()) p->setActive(false);
    stage = 0;
    if (auto* c = carScript.get()) c->FixedWheel();
    SetLaneButtons(true);
  };
  if (auto* d = dadTr.get()) tw::moveLocal(d, {0.5f, -0.39f, 0}, 2.5f).onComplete(arrived);
  else arrived();
}

// ---- fading the race canvas and moving the camera ----

void WheelDialog::HideCanvasPart(float overTime, float from, float to, bool zoom) {
  // Both routines are stopped first because the fade starts the zoom when it ends; an older pair
  // left running would write the same alpha and camera size.
  stopSequence("HideCanvasPart");
  stopSequence("CameraZoom");
  startSequence(HideCanvasRoutine(overTime, from, to, zoom), "HideCanvasPart");
}

eng::Routine WheelDialog::HideCanvasRoutine(float overTime, float from, float to, bool zoom) {
  auto* c = forRace.get();
  eng::Handle<eng::ui::CanvasGroup> group(c ? c->getComponent<eng::ui::CanvasGroup>() : nullptr);
  float t = 0;
  while (t < overTime) {
    if (auto* g = group.get()) g->setAlpha(from + (to - from) * (t / overTime));
    co_await eng::wait::nextFrame();
    t += eng::Time::deltaTime();
  }
  // The loop stops short of the target: with steps of 0.3 over 1 s the last t is 0.9, so the exact
  // end value is set here. With overTime 0 this is all that happens.
  if (auto* g = group.get()) g->setAlpha(to);
  // The camera moves after the fade, not during it, so both together take about 2 s. The two calls
  // mirror each other: size 5 to 4 and up to y = 2, then 4 to 5 and down to -1.11.
  if (zoom) startSequence(CameraZoom(1, 5, 4, 2), "CameraZoom");
  else startSequence(CameraZoom(1, 4, 5, -1.11f), "CameraZoom");
}

// A smaller orthographic size shows less of the world, so going from 5 to 4 moves in. The handle
// is checked again after each wait, as the camera may disappear between frames.
eng::Routine WheelDialog::CameraZoom(float overTime, float from, float to, float y) {
  eng::Handle<eng::Camera> c = cam;
  if (auto* live = c.get()) tw::moveY(live->gameObject(), y, 1).ease(Ease::Linear);
  float t = 0;
  while (t < overTime) {
    if (auto* live = c.get()) live->setOrthographicSize(from + (to - from) * (t / overTime));
    co_await eng::wait::nextFrame();
    t += eng::Time::deltaTime();
  }
  if (auto* live = c.get()) live->setOrthographicSize(to);
}

// ---------------------------------------------------------------- gee_jump_on_pump

void gee_jump_on_pump::Jump() {
  // Has an effect in stage 3 alone, through the test in TessaSay_1.
  if (auto* w = WheelDialog::instance.get()) w->TessaSay_1();
}

void gee_jump_on_pump::ReleaseJump() {
  // Does nothing unless a stroke is under way.
  if (auto* w = WheelDialog::instance.get()) w->ReleaseJump();
}

}  // namespace game

FB_COMPONENT(game::WheelDialog, "WheelDialog") {
  using S = game::WheelDialog;
  r.field("tessa", &S::tessa)
      .field("gee", &S::gee)
      .field("dad", &S::dad)
      .field("geeTr", &S::geeTr)
      .field("dadTr", &S::dadTr)
      .field("forRace", &S::forRace)
      .field("cam", &S::cam)
      .field("bed_slider", &S::bed_slider)
      .field("pumpButton", &S::pumpButton)
      .field("carScript", &S::carScript)
      .field("wheelSprite", &S::wheelSprite)
      .field("wheelsSprite", &S::wheelsSprite)
      .field("pump", &S::pump)
      .method("TapOnBed", &S::TapOnBed)
      .method("GeeJumpToBed", &S::GeeJumpToBed);
}

FB_COMPONENT(game::gee_jump_on_pump, "gee_jump_on_pump") {
  r.method("Jump", &game::gee_jump_on_pump::Jump).method("ReleaseJump", &game::gee_jump_on_pump::ReleaseJump);
}
