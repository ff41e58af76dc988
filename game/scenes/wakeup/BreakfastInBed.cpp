// mj_g8_s2: Papa brings breakfast on a tray, the children jump onto the bed, Mama wakes up and
// Ririre gives her his card. The child only watches.

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "game/scenes/wakeup/WakeUp.h"

namespace game {

using eng::tween::Ease;
namespace tw = eng::tween;

// Mama is asleep before start sends Papa into the room.
void mj_g8_s2::awake() {
  SceneScript::awake();
  trigger(Hippo_mama_anim, "sleep");
}

void mj_g8_s2::start() {
  if (raznos) raznos->setActive(false);
  PapaComesIn();
}

// The scene runs as a chain in which each method starts the next, either when a tween completes or
// through a timed step. No input is awaited anywhere.
void mj_g8_s2::PapaComesIn() {
  current_stage = HippoPapaInTheRoom;
  trigger(Hippo_papa_anim, "walk_with_tray");
  tw::moveX(Hippo_papa, 4.9f, 2).ease(Ease::Linear).onComplete([this] { PapaTalks(); });
}

// The length of the line is not used: Papa sets off after 1 s even if he is still speaking.
void mj_g8_s2::PapaTalks() {
  trigger(Hippo_papa_anim, "talk_with_tray");
  Say("dh-21");
  Step("PapaGoesToBed", 1, &mj_g8_s2::PapaGoesToBed);
}

// The story splits here. Papa reaches the bed after 2 s, while the children start running after 1
// s, so both are in motion at the same time. Tessa lands 2.7 s after this call: 1 s of waiting, 1
// s of running and 0.7 s of jumping.
void mj_g8_s2::PapaGoesToBed() {
  current_stage = stage_6;
  trigger(Hippo_papa_anim, "walk_with_tray");
  tw::moveX(Hippo_papa, 1.57f, 2).ease(Ease::Linear).onComplete([this] { PapaPutsTray(); });
  Step("KidsRunIn", 1, &mj_g8_s2::KidsRunIn);
}

void mj_g8_s2::PapaPutsTray() {
  trigger(Hippo_papa_anim, "put_tray_on_bed");
  Step("PapaWalksBack", 1, &mj_g8_s2::PapaWalksBack);
}

void mj_g8_s2::PapaWalksBack() {
  trigger(Hippo_papa_anim, "walk_back");
  // The completion needs only the animator, so it captures a copy of the handle and not the
  // script.
  eng::Handle<eng::Animator> papa = Hippo_papa_anim;
  tw::moveX(Hippo_papa, 5, 2).ease(Ease::Linear).onComplete([papa] { trigger(papa, "exit"); });
}

// Both children run and jump independently, but only Tessa's landing carries the story on. Each
// jump uses separate x and y tweens, so that the height can overshoot and settle while the
// sideways motion simply slows down.
void mj_g8_s2::KidsRunIn() {
  trigger(Tessa_anim, "run");
  tw::moveX(Tessa, 4.05f, 1).ease(Ease::Linear).onComplete([this] {
    trigger(Tessa_anim, "jump_to_bed");
    tw::moveX(Tessa, 2.84f, 0.7f).ease(Ease::OutCubic);
    tw::moveY(Tessa, -1.21f, 0.7f).ease(Ease::OutBack, 5).onComplete([this] { TessaLands(); });
  });
  trigger(Ririre_anim, "run");
  tw::moveX(Ririre, 4.15f, 1.2f).ease(Ease::Linear).onComplete([this] {
    trigger(Ririre_anim, "jump_to_bed");
    tw::moveX(Ririre, 0.96f, 0.7f).ease(Ease::OutCubic);
    // Ririre is down 1.9 s after the run begins. His walk to Mama starts at 3.7 s, 2 s after
    // Tessa's landing at 1.7 s, so the two movements do not overlap.
    tw::moveY(Ririre, -2.06f, 0.7f).ease(Ease::OutBack, 4).onComplete([this] { trigger(Ririre_anim, "exit"); });
  });
}

void mj_g8_s2::TessaLands() {
  trigger(Hippo_mama_anim, "wake_up");
  Step("MoveBlanket", 1, &mj_g8_s2::MoveBlanket);
  Step("RirireGoesToMama", 2, &mj_g8_s2::RirireGoesToMama);
}

void mj_g8_s2::MoveBlanket() {
  eng::log::info("MoveBlanket");
  if (auto* b = blanket.get()) {
    // The parent's animator is switched off first so that it cannot write over the scale the tween
    // sets.
    if (auto* p = b->parent())
      if (auto* a = p->getComponent<eng::Animator>()) a->setEnabled(false);
    tw::scaleX(b, 0.88f, 1.6f);
  }
}

void mj_g8_s2::RirireGoesToMama() {
  trigger(Ririre_anim, "walk");
  // Giving and taking are triggered together on arrival, so the two animations run in step.
  tw::move(Ririre, {-0.51f, -1.55f, 0}, 1).ease(Ease::Linear).onComplete([this] {
    trigger(Ririre_anim, "gives_postcard");
    trigger(Hippo_mama_anim, "takes_postcard");
    Step("GivePostcard", 1, &mj_g8_s2::GivePostcard);
  });
}

void mj_g8_s2::GivePostcard() {
  // The hand with the card comes over the blanket.
  if (auto* hand = ruka.get()) {
    // The sorting layer is set on each renderer separately, so the whole subtree is walked with an
    // explicit stack. An object without a renderer is passed over, but its children are still
    // visited.
    std::vector<eng::GameObject*> todo{hand};
    while (!todo.empty()) {
      eng::GameObject* go = todo.back();
      todo.pop_back();
      if (auto* r = go->getComponent<eng::Renderer>()) r->setSortingLayerName("Layer_5");
      for (std::size_t i = 0; i < go->childCount(); ++i) todo.push_back(go->child(i));
    }
  }
  trigger(Tessa_anim, "idle_talk");
  // Everyone joins in only when Tessa's line has ended.
  Step("AllTalk", Say("hp-32"), &mj_g8_s2::AllTalk);
}

void mj_g8_s2::AllTalk() {
  trigger(Hippo_papa_anim, "idle_talk");
  trigger(Tessa_anim, "idle_talk");
  trigger(Ririre_anim, "idle_talk");
  // Three voices start together, but only Papa's line sets the time: if it lasts 2 s, Mama answers
  // after 2.5 s, however long the other two are.
  float line = Say("dh-22");
  Say("hp-33");
  Say("j-2");
  Step("MamaTalks", line + 0.5, &mj_g8_s2::MamaTalks);
}

// The other three are sent to "exit" first, so that Mama talks alone, and the laughter waits for
// the end of her line.
void mj_g8_s2::MamaTalks() {
  trigger(Hippo_papa_anim, "exit");
  trigger(Tessa_anim, "exit");
  trigger(Ririre_anim, "exit");
  trigger(Hippo_mama_anim, "talk_in_bed");
  Step("AllLaugh", Say("mh-28"), &mj_g8_s2::AllLaugh);
}

void mj_g8_s2::AllLaugh() {
  trigger(Ririre_anim, "jump_on_bed_ririre_laugh");
  trigger(Tessa_anim, "jump_on_bed_tessa_laugh");
  trigger(Hippo_mama_anim, "mama_laugh_bed");
  trigger(Hippo_papa_anim, "laugh");
  Say("mh-29");
  Say("dh-23");
  Say("j-3");
  // A fixed time, not taken from the three voices: with the 1.1 s of StartNextScene, the scene
  // changes 3.1 s after the laughter begins.
  Step("StartNextScene", 2, &mj_g8_s2::StartNextScene);
}

void mj_g8_s2::StartNextScene() { Step("LoadNextScene", 1.1, &mj_g8_s2::LoadNextScene); }

// Unlike the tray scene, this one passes no progress key.
void mj_g8_s2::LoadNextScene() { GoNext(Zell::Scenes::mj_g9_s1); }

// ---------------------------------------------------------------- tray and card receivers

void GetTray::Test() {
  // Papa's tray is swapped between two objects: one is hidden and the other shown, and a handle
  // that is not set is skipped.
  SceneScriptBase::Effect("podnos");
  if (tray) tray->setActive(false);
  if (hand) hand->setActive(true);
}

void PutTrayOnBed::Test() {
  if (tray_1) tray_1->setActive(false);
  if (tray_2) tray_2->setActive(true);
}

void GivesPostcard::Test() {
  if (postcard_1) postcard_1->setActive(false);
  if (postcard_2) postcard_2->setActive(true);
}

}  // namespace game

FB_COMPONENT(game::mj_g8_s2, "mj_g8_s2") {
  using S = game::mj_g8_s2;
  r.field("current_stage", &S::current_stage)
      .field("Tessa", &S::Tessa)
      .field("Ririre", &S::Ririre)
      .field("Hippo_mama", &S::Hippo_mama)
      .field("Hippo_papa", &S::Hippo_papa)
      .field("Tessa_anim", &S::Tessa_anim)
      .field("Ririre_anim", &S::Ririre_anim)
      .field("Hippo_mama_anim", &S::Hippo_mama_anim)
      .field("Hippo_papa_anim", &S::Hippo_papa_anim)
      .field("bed_anim", &S::bed_anim)
      .field("blanket", &S::blanket)
      .field("ruka", &S::ruka)
      .field("raznos", &S::raznos);
}

// Test is registered by name, so the string has to stay the same if the C++ method is renamed.
FB_COMPONENT(game::GetTray, "GetTray") {
  r.field("tray", &game::GetTray::tray).field("hand", &game::GetTray::hand).method("Test", &game::GetTray::Test);
}
FB_COMPONENT(game::PutTrayOnBed, "PutTrayOnBed") {
  r.field("tray_1", &game::PutTrayOnBed::tray_1)
      .field("tray_2", &game::PutTrayOnBed::tray_2)
      .method("Test", &game::PutTrayOnBed::Test);
}
FB_COMPONENT(game::GivesPostcard, "GivesPostcard") {
  r.field("postcard_1", &game::GivesPostcard::postcard_1)
      .field("postcard_2", &game::GivesPostcard::postcard_2)
      .method("Test", &game::GivesPostcard::Test);
}
