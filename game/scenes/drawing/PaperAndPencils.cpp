// mj_g6_s1: Tessa asks for a clean sheet of paper and three pencils.

#include "audio/toggle/LanguageAudio.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Gestures.h"
#include "engine/tween/Tween.h"
#include "game/scenes/drawing/Drawing.h"

namespace game {

using eng::tween::Ease;
namespace tw = eng::tween;

// The enum value is the index, so the names must keep the order of Stages. Values outside 0 to 6
// give "?".
const char* mj_g6_s1::StageName(int stage) {
  static const char* const names[] = {"DoNothing", "stage_1", "stage_2", "stage_3", "stage_4", "stage_5", "stage_6"};
  return stage >= 0 && stage <= 6 ? names[stage] : "?";
}

// Say returns the length of the line, and Step uses it as the delay, so the second request starts
// when the first has been spoken.
void mj_g6_s1::start() {
  trigger(tessa_anim, "idle_talk");
  Step("StartStage_1", Say("hp-19"), &mj_g6_s1::StartStage_1);
}

// Both steps wait for the same line. They are separate so that a later remark can cancel TessaIdle
// by name without touching the stage change.
void mj_g6_s1::StartStage_1() {
  float line = Say("hp-20");
  Step("TessaIdle", line, &mj_g6_s1::TessaIdle);
  Step("SetStage_1", line, &mj_g6_s1::SetStage_1);
}

void mj_g6_s1::TessaIdle() { trigger(tessa_anim, "exit"); }
void mj_g6_s1::SetStage_1() { current_stage = stage_1; }

// The order matters: a pending "exit" or TessaIdle step left from an earlier line would end the
// new talking animation too early, so both are cleared before it starts.
void mj_g6_s1::TessaSayWhenGetWrongPaper() {
  if (auto* a = tessa_anim.get()) a->resetTrigger("exit");
  Cancel("TessaIdle");
  trigger(tessa_anim, "idle_talk");
  // The list must not be empty. With three clips the index is 0, 1 or 2.
  const std::string& clip = wrong_paper_sounds[eng::Random::range(0, static_cast<int>(wrong_paper_sounds.size()))];
  StopTalking();
  Step("TessaIdle", Say(clip), &mj_g6_s1::TessaIdle);
}

// The drop is measured from the current height, so each call lowers the child again: from y = 1 an
// offset of 0.56 ends at 0.44. Stage_2 must therefore run once.
void mj_g6_s1::SitsDown(eng::Animator* who, float offset) {
  if (!who) return;
  eng::GameObject* go = who->gameObject();
  tw::moveY(go, go->transform().position().y - offset, 0.3f).ease(Ease::OutBounce);
}

void mj_g6_s1::Stage_2() {
  ++stage_2_runs;
  // Leaving stage_1 here stops further taps on sheets and toys while hp-24 is spoken; stage_3 then
  // opens the pencils.
  current_stage = stage_2;
  if (auto* a = tessa_anim.get()) a->resetTrigger("exit");
  Cancel("TessaIdle");
  trigger(tessa_anim, "idle_sit_talk");
  SitsDown(tessa_anim.get(), 0.56f);
  trigger(ririre_anim, "idle_sit");
  SitsDown(ririre_anim.get(), 0.5f);
  eng::log::info("Теперь найдём карандаши.");
  float line = Say("hp-24");
  Step("TessaIdleSit", line, &mj_g6_s1::TessaIdleSit);
  Step("Stage_3", line, &mj_g6_s1::Stage_3);
}

void mj_g6_s1::TessaIdleSit() { trigger(tessa_anim, "idle_sit"); }
void mj_g6_s1::Stage_3() { current_stage = stage_3; }

// Called when a pencil lands, not when it is tapped. n is the count before this pencil: 0 gives
// hp-25, 1 gives hp-26, and 2 hands over to Stage4.
void mj_g6_s1::TessaSayWhenGetPencil() {
  const int n = pencils_count++;
  if (n == 2) {
    Stage4();
    return;
  }
  auto* a = tessa_anim.get();
  const char* line_name = "hp-25";
  if (n == 0) {
    eng::log::info("Отлично! Но нам нужно больше карандашей.");
    if (a) a->resetTrigger("exit");
    Cancel("TessaIdle");
  } else {
    eng::log::info("Нужны ещё карандаши");
    // From the second pencil on, the previous remark may still be playing with its TessaIdleSit
    // pending. Left alone, it would stop the talking animation in the middle of the new line.
    Cancel("TessaIdle");
    Cancel("TessaIdleSit");
    if (a) {
      a->resetTrigger("exit");
      a->resetTrigger("idle_sit");
    }
    line_name = "hp-26";
  }
  trigger(tessa_anim, "idle_sit_talk");
  StopTalking();
  Step("TessaIdleSit", Say(line_name), &mj_g6_s1::TessaIdleSit);
}

void mj_g6_s1::Stage4() {
  eng::log::info("Вот теперь достаточно. Начнём рисовать.");
  // Set before the line starts, so pencils and toys stop reacting while Tessa speaks.
  current_stage = stage_4;
  Cancel("TessaIdle");
  Cancel("TessaIdleSit");
  if (auto* a = tessa_anim.get()) {
    a->resetTrigger("exit");
    a->resetTrigger("idle_sit");
  }
  trigger(tessa_anim, "idle_sit_talk");
  float line = Say("hp-27");
  Step("TessaIdleSit", line, &mj_g6_s1::TessaIdleSit);
  Step("StartNextScene", line, &mj_g6_s1::StartNextScene);
}

void mj_g6_s1::StartNextScene() { Step("LoadNextScene", 0.4, &mj_g6_s1::LoadNextScene); }
void mj_g6_s1::LoadNextScene() { GoNext(Zell::Scenes::mj_g7_s1, {"Mg_g1", "Mg_g2"}); }

// ---------------------------------------------------------------- the sheets

void TakePaper::start() {
  // World coordinates, because ReturnBack moves the sheet in world space.
  eng::Vec3 p = transform().position();
  startPos = {p.x, p.y};
  spr = gameObject()->getComponent<eng::SpriteRenderer>();
}

void TakePaper::onEnable() {
  eng::gestures::onTouchStart(this, [this](const eng::TouchEvent& e) {
    if (e.picks(gameObject())) Tapped();
  });
}

void TakePaper::Tapped() {
  auto* scene = mj_g6_s1::instance.get();
  // isMoved belongs to one sheet, so another sheet can still be tapped while this one is in front.
  if (!scene || scene->current_stage != mj_g6_s1::stage_1 || isMoved) return;
  eng::log::info(std::string("current_stage = ") + mj_g6_s1::StageName(scene->current_stage));
  if (isClearPaper) {
    // Taken once: a second tap while it flies must not start the flight (and the sit-down) again.
    isMoved = true;
    SceneScriptBase::Effect("list_bymagi");
    gameObject()->setParent(nullptr, true);
    eng::GameObject* hand = scene->tessa_left_hand.get();
    // Without a hand the sheet just moves 0.5 down from where it is, and Stage_2 still follows.
    eng::Vec3 h = hand ? hand->transform().position() : transform().position();
    // The callback runs 0.5 s later, when any of these objects may be gone, so it holds handles
    // and tests them.
    eng::Handle<mj_g6_s1> owner = scene;
    eng::Handle<eng::GameObject> self = gameObject();
    eng::Handle<eng::GameObject> hand_h = hand;
    tw::move(gameObject(), {h.x, h.y - 0.5f, 0}, 0.5f).ease(Ease::OutBack).onComplete([owner, self, hand_h] {
      if (self && hand_h) self->setParent(hand_h.get(), true);
      if (auto* s = owner.get()) s->Stage_2();
    });
    if (spr) spr->setSortingOrder(7);
    return;
  }
  isMoved = true;
  if (spr) spr->setSortingOrder(10);
  tw::move(gameObject(), {moveToPosition.x, moveToPosition.y, 0}, 0.5f).ease(Ease::OutBack);
  tw::scale(gameObject(), 2.5f, 0.5f).ease(Ease::OutBack).onComplete([this] {
    if (auto* s = mj_g6_s1::instance.get()) s->TessaSayWhenGetWrongPaper();
    // The sheet stays in front for the length of the clip "test", whichever remark was picked.
    invoke("ReturnBack", Zell::Audio::LanguageAudio::GetSoundLength("test"), [this] { ReturnBack(); });
  });
}

void TakePaper::ReturnBack() {
  tw::move(gameObject(), {startPos.x, startPos.y, 0}, 0.5f).ease(Ease::OutBack);
  // The scale returns to a fixed 1, not to a stored value, so a sheet has to rest at scale 1. The
  // sheet accepts taps again only once it is back.
  tw::scale(gameObject(), 1.0f, 0.5f).ease(Ease::OutBack).onComplete([this] {
    isMoved = false;
    if (spr) spr->setSortingOrder(0);
  });
}

// ---------------------------------------------------------------- the pencils

void TakePencils::start() { spr = gameObject()->getComponent<eng::SpriteRenderer>(); }

void TakePencils::onEnable() {
  eng::gestures::onTouchStart(this, [this](const eng::TouchEvent& e) {
    if (!e.picks(gameObject())) return;
    auto* scene = mj_g6_s1::instance.get();
    if (!scene || scene->current_stage != mj_g6_s1::stage_3 || is_taped) return;
    eng::log::info(std::string("current_stage = ") + mj_g6_s1::StageName(scene->current_stage));
    gameObject()->setParent(nullptr, true);
    eng::GameObject* hand = scene->tessa_left_hand.get();
    eng::Vec3 h = hand ? hand->transform().position() : transform().position();
    MoveToPosition = {h.x, h.y};
    if (spr) {
      spr->setSortingLayerName("Default");
      spr->setSortingOrder(8);
    }
    // The scene is looked up again on landing; if it has gone by then, nothing is counted.
    tw::move(gameObject(), {h.x, h.y, 0}, 0.5f).ease(Ease::InExpo).onComplete([] {
      if (auto* s = mj_g6_s1::instance.get()) s->TessaSayWhenGetPencil();
    });
    // Unlike the clean sheet, a pencil joins the hand as its flight starts. The second argument
    // keeps its world position, so it does not jump.
    if (hand) gameObject()->setParent(hand, true);
    // Never reset, so each pencil is counted at most once towards the three.
    is_taped = true;
    SceneScriptBase::Effect("karandash");
  });
}

// ---------------------------------------------------------------- the toys

void MoveToys::start() {
  // Local coordinates, matching the moveLocal calls below; the sheets use world ones.
  eng::Vec3 p = transform().localPosition();
  startPosition = {p.x, p.y};
}

void MoveToys::onEnable() {
  eng::gestures::onTouchStart(this, [this](const eng::TouchEvent& e) {
    if (!e.picks(gameObject())) return;
    auto* scene = mj_g6_s1::instance.get();
    if (!scene || moving) return;
    // Toys rest while Tessa sits down and speaks in stage_2, and again from stage_4 on.
    if (scene->current_stage != mj_g6_s1::stage_1 && scene->current_stage != mj_g6_s1::stage_3) return;
    moving = true;
    tw::moveLocal(gameObject(), {MoveToPosition.x, MoveToPosition.y, 0}, 0.3f).ease(Ease::InExpo);
    // The 2 s run from the tap: 0.3 s of hop, then about 1.7 s aside. With the 0.5 s return, the
    // toy ignores taps for about 2.5 s.
    invoke("MoveBack", 2, [this] {
      tw::moveLocal(gameObject(), {startPosition.x, startPosition.y, 0}, 0.5f).ease(Ease::InExpo).onComplete([this] {
        moving = false;
      });
    });
  });
}

}  // namespace game

// pencils_count is not registered here, so it starts from 0 as declared.
FB_COMPONENT(game::mj_g6_s1, "mj_g6_s1") {
  using S = game::mj_g6_s1;
  r.field("current_stage", &S::current_stage)
      .field("tessa_anim", &S::tessa_anim)
      .field("ririre_anim", &S::ririre_anim)
      .field("tessa_left_hand", &S::tessa_left_hand)
      .field("wrong_paper_sounds", &S::wrong_paper_sounds);
}
FB_COMPONENT(game::TakePaper, "TakePaper") {
  using P = game::TakePaper;
  r.field("moveToPosition", &P::moveToPosition).field("isClearPaper", &P::isClearPaper);
}
// No fields: the target is worked out from the hand's position at the tap.
FB_COMPONENT(game::TakePencils, "TakePencils") {}
FB_COMPONENT(game::MoveToys, "MoveToys") { r.field("MoveToPosition", &game::MoveToys::MoveToPosition); }
