// mj_g8_s1: the breakfast tray (see Tray.h).

#include "game/scenes/tray/Tray.h"

#include "engine/anim/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Gestures.h"
#include "engine/tween/Presentation.h"
#include "engine/tween/Tween.h"

namespace game {

using eng::tween::Ease;
namespace tw = eng::tween;

// Each step is registered under a string name, and Cancel finds a pending step by that same
// string, so the two spellings must agree.
void mj_g8_s1::start() { Step("Stage_1", 0.5, &mj_g8_s1::Stage_1); }

void mj_g8_s1::FadeIn(eng::GameObject* go, float seconds) {
  if (!go) return;
  if (auto* r = go->getComponent<eng::SpriteRenderer>()) tw::fade(r, 1, seconds);
}

// An entry number outside the list is logged and skipped, so a shorter list in the scene does not
// stop the story.
void mj_g8_s1::FadeInEntry(int child, float seconds) {
  eng::GameObject* p = paper.get();
  if (!p || child < 0 || child >= static_cast<int>(p->childCount())) {
    eng::log::error("mj_g8_s1: the list has no entry " + std::to_string(child));
    return;
  }
  FadeIn(p->child(child), seconds);
}

// The list slides in first, and its fade and Papa's line start only when the slide completes.
// Stage 2, in which the first tap is accepted, begins when the line ends. Without a list the scene
// goes straight to stage 2.
void mj_g8_s1::Stage_1() {
  current_stage = stage_1;
  eng::GameObject* p = paper.get();
  if (!p) {
    eng::log::error("mj_g8_s1: no list");
    Stage_2();
    return;
  }
  tw::moveX(p, 4.33f, 1).ease(Ease::OutCirc).onComplete([this] {
    eng::GameObject* list = paper.get();
    FadeIn(list, 2);
    for (int i = 0; i < 3; ++i) FadeInEntry(i, 2);
    // FadeIn touches only the sprite of the object it is given, so the first two sprites nested
    // under the third entry need fades of their own.
    if (list && list->childCount() > 2)
      for (std::size_t i = 0; i < list->child(2)->childCount() && i < 2; ++i) FadeIn(list->child(2)->child(i), 2);
    trigger(loe_anim, "idle_talk");
    StopTalking();
    float line = Say("dh-13");
    CheckSpeak(10);
    Step("Stage_2", line, &mj_g8_s1::Stage_2);
  });
}

void mj_g8_s1::Stage_2() {
  trigger(loe_anim, "exit");
  current_stage = stage_2;
}

void mj_g8_s1::PapaLeoExit() { trigger(loe_anim, "exit"); }

// Drops both halves of the hint cycle: the running wait, and the pending step that would start a
// new one. If only the wait were stopped, a hint spoken just before a tap would start the cycle
// again during Papa's next lines.
void mj_g8_s1::StopHint() {
  StopCheckSpeak();
  Cancel("RestartHint");
}

void mj_g8_s1::RestartHint() { CheckSpeak(10); }

// Chooses a line by stage, speaks it, and then starts the next wait through RestartHint. Stages 1,
// 3 and 8 have no line.
void mj_g8_s1::HelpInvoke() {
  std::string line;
  if (current_stage == stage_4 || current_stage == stage_5 || current_stage == stage_6)
    line = eng::Random::range(0, 2) == 0 ? "dh-16" : "dh-17";
  else if (current_stage == stage_7)
    line = "dh-19";
  else if (current_stage == stage_2)
    line = "dh-13";
  // Stays 0 when the stage has no line, so the wait restarts at once and the cycle survives the
  // silent stages.
  float length = 0;
  if (!line.empty()) {
    ++hints;
    length = Say(line);
    trigger(loe_anim, "idle_talk");
    // The stage methods cancel this step by name; otherwise the end of an old hint would send Papa
    // to "exit" in the middle of a new line.
    Step("PapaLeoExit", length, &mj_g8_s1::PapaLeoExit);
  }
  // The next hint is counted from the end of this one.
  Step("RestartHint", length, &mj_g8_s1::RestartHint);
}

// Runs each time a tapped thing has finished, not at the tap itself. In stages 1, 3 and 8 it does
// nothing.
void mj_g8_s1::NextStage() {
  const int s = current_stage;
  if (s == stage_2) {
    current_stage = stage_3;
    Stage_3_0();
  } else if (s == stage_4 || s == stage_5) {
    current_stage = stage_5;
    ++stage_5_count;
    // Tested for equality, so Tessa's line starts once. The first thing moves stage 4 to 5 with a
    // count of 1, the next two give 2 and 3, and the fourth gives 4. The stage remains 5 until
    // Stage_6_1.
    if (stage_5_count == 4) {
      Stage_6_0();
      FadeInEntry(5, 2);
    }
  } else if (s == stage_6) {
    Stage_7_0();
    FadeInEntry(3, 2);
  } else if (s == stage_7) {
    // The tray is taken: nothing on the counter is asked for any more.
    current_stage = stage_8;
    FadeInEntry(4, 2);
    Step("TakeTray", 1, &mj_g8_s1::TakeTray);
  }
}

// First of three chained steps, each started when the line before it ends. The stage is already 3
// here, and the four things of the next step are refused until Stage_3_2 sets it to 4.
void mj_g8_s1::Stage_3_0() {
  Cancel("PapaLeoExit");
  StopHint();
  StopTalking();
  float line = Say("dh-14");
  trigger(loe_anim, "idle_talk");
  Step("Stage_3_1", line, &mj_g8_s1::Stage_3_1);
}

void mj_g8_s1::Stage_3_1() {
  StopHint();
  trigger(loe_anim, "idle_talk");
  StopTalking();
  Step("Stage_3_2", Say("dh-15"), &mj_g8_s1::Stage_3_2);
}

// Opens the four-thing step and starts the hint wait in the same call, so the 10 s count from the
// moment the child may act.
void mj_g8_s1::Stage_3_2() {
  trigger(loe_anim, "exit");
  Cancel("PapaLeoExit");
  RestartHint();
  trigger(loe_anim, "exit");
  current_stage = stage_4;
}

// The stage advances only in Stage_6_1, after Tessa's line, so a thing meant for stage 6 is still
// refused while she speaks.
void mj_g8_s1::Stage_6_0() {
  Cancel("PapaLeoExit");
  StopHint();
  trigger(tessa_anim, "idle_talk");
  StopTalking();
  Step("Stage_6_1", Say("hp-31"), &mj_g8_s1::Stage_6_1);
}

void mj_g8_s1::Stage_6_1() {
  trigger(tessa_anim, "exit");
  current_stage = stage_6;
  RestartHint();
}

void mj_g8_s1::Stage_7_0() {
  Cancel("PapaLeoExit");
  StopHint();
  trigger(loe_anim, "idle_talk");
  StopTalking();
  Step("Stage_7_1", Say("dh-18"), &mj_g8_s1::Stage_7_1);
}

void mj_g8_s1::Stage_7_1() {
  RestartHint();
  trigger(loe_anim, "exit");
  current_stage = stage_7;
}

// The list leaves while Papa picks up the tray; he has 2 s for that before his closing line.
void mj_g8_s1::TakeTray() {
  if (paper) tw::moveX(paper.get(), 12, 1).ease(Ease::OutCirc);
  trigger(loe_anim, "get_tray");
  Step("PapaTalksWithTray", 2, &mj_g8_s1::PapaTalksWithTray);
}

void mj_g8_s1::PapaTalksWithTray() {
  StopTalking();
  Cancel("PapaLeoExit");
  StopHint();
  trigger(loe_anim, "talk_with_tray");
  Step("StartNextScene", Say("dh-20"), &mj_g8_s1::StartNextScene);
}

// Leaves a pause of 0.4 s after the closing line before the scene changes.
void mj_g8_s1::StartNextScene() { Step("LoadNextScene", 0.4, &mj_g8_s1::LoadNextScene); }
void mj_g8_s1::LoadNextScene() { GoNext(Zell::Scenes::mj_g8_s2, {"Mg_g4"}); }

// The change starts after 1 s and takes 0.5 s, so it ends 1.5 s after the tap. Both colours have
// alpha 1, which is also what makes the initially transparent water visible.
void mj_g8_s1::ColourWater(eng::Color to) {
  if (auto* w = water.get()) tw::color(w, to, 0.5f).delay(1);
}

// The two flags make the result independent of the order. Teapot first gives the water colour,
// then coffee turns it dark. Coffee first changes only its flag, and the teapot then goes directly
// to the coffee colour. Other names are ignored.
void mj_g8_s1::AddProduct(const std::string& name) {
  if (name == "teapot") {
    ColourWater(is_coffe_on_cup ? kCoffeeColor : kWaterColor);
    is_water_on_cup = true;
  } else if (name == "coffe") {
    if (is_water_on_cup) ColourWater(kCoffeeColor);
    is_coffe_on_cup = true;
  }
}

// ---------------------------------------------------------------- a breakfast thing

void MoveOnTray::start() {
  spr_rnd = gameObject()->getComponent<eng::SpriteRenderer>();
  if (!animator) animator = gameObject()->getComponent<eng::Animator>();
}

void MoveOnTray::onEnable() {
  eng::gestures::onTouchStart(this, [this](const eng::TouchEvent& e) {
    if (e.picks(gameObject())) Tapped();
  });
}

// Refuses a thing that was already taken, even if it is still on its way, because starts are
// counted at the tap. Otherwise the stages must match: a thing of stage 4 is accepted while the
// scene is at 5, since both sides map to 4.
bool MoveOnTray::accepts() const {
  auto* scene = mj_g8_s1::instance.get();
  if (!scene) return false;
  if (do_not_repeat && number_of_starts > 0) return false;
  // Stages 4 and 5 are one step of four things in any order: the first one taken moves it to 5.
  auto step = [](int s) { return s == mj_g8_s1::stage_5 ? static_cast<int>(mj_g8_s1::stage_4) : s; };
  return step(scene->current_stage) == step(stage);
}

// A taken tap goes one of three ways: a move to the target, an animator trigger, or a clip. Each
// ends in StartNextStage, which is what advances the scene.
void MoveOnTray::Tapped() {
  if (!accepts()) return;
  auto* scene = mj_g8_s1::instance.get();
  ++number_of_starts;
  if (!play_anim_on_tap) {
    if (changeSortingOrderWhileMoving && spr_rnd) {
      // Remembered here so that StartNextStage can put the thing back in its old drawing order
      // after the move.
      currentSortingOrder = spr_rnd->sortingOrder();
      spr_rnd->setSortingOrder(moveSortingOrder);
    }
    // The target has only x and y, so the thing keeps its own depth.
    tw::move(gameObject(), {targetPosition.x, targetPosition.y, transform().position().z}, 1)
        .ease(Ease::InBack)
        .onComplete([this] {
          if (gameObject()->name() == "cup") SceneScriptBase::Effect("kruzka");
          StartNextStage();
        });
    return;
  }
  if (auto* a = animator.get()) {
    a->setTrigger("water");
    scene->AddProduct(gameObject()->name());
    // These 2 s outlast the water's colour change, which is over after 1.5 s.
    invoke("StartNextStage", 2, [this] { StartNextStage(); });
    return;
  }
  auto* clips = gameObject()->getComponent<eng::ClipPlayer>();
  float finish = 0;
  if (!clips) {
    eng::log::error("MoveOnTray: " + gameObject()->name() + " has neither an animator nor clips");
  } else if (scene->is_water_on_cup) {
    clips->play(anim_1);
    finish = clips->length(anim_2);
  } else {
    clips->play(anim_2);
    finish = clips->length(anim_1);
  }
  invoke("StartNextStage", finish, [this] { StartNextStage(); });
  scene->AddProduct(gameObject()->name());
}

void MoveOnTray::StartNextStage() {
  if (set_tray_as_parretn && tray) gameObject()->setParent(tray.get(), true);
  if (changeSortingOrderWhileMoving && spr_rnd) spr_rnd->setSortingOrder(currentSortingOrder);
  if (auto* scene = mj_g8_s1::instance.get()) scene->NextStage();
}

}  // namespace game

// The strings are the names the members are registered under, so renaming a C++ member must leave
// its string as it is.
FB_COMPONENT(game::mj_g8_s1, "mj_g8_s1") {
  using S = game::mj_g8_s1;
  r.field("current_stage", &S::current_stage)
      .field("tessa_anim", &S::tessa_anim)
      .field("ririre_anim", &S::ririre_anim)
      .field("loe_anim", &S::loe_anim)
      .field("water", &S::water)
      .field("paper", &S::paper)
      .method("NextStage", &S::NextStage);
}
FB_COMPONENT(game::MoveOnTray, "MoveOnTray") {
  using M = game::MoveOnTray;
  r.field("stage", &M::stage)
      .field("targetPosition", &M::targetPosition)
      .field("changeSortingOrderWhileMoving", &M::changeSortingOrderWhileMoving)
      .field("moveSortingOrder", &M::moveSortingOrder)
      .field("play_anim_on_tap", &M::play_anim_on_tap)
      .field("animator", &M::animator)
      .field("anim_1", &M::anim_1)
      .field("anim_2", &M::anim_2)
      .field("do_not_repeat", &M::do_not_repeat)
      .field("set_tray_as_parretn", &M::set_tray_as_parretn)
      .field("tray", &M::tray);
}
