// leo18_2: Mama and the children admire the new weathervane; Papa comes home having already eaten
// Mama's cake, everybody laughs, and the story closes in the story frame scene.

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "game/flow/GlobalVariables.h"
#include "game/scenes/weathervane/Weathervane.h"

namespace game {

using eng::tween::Ease;
namespace tw = eng::tween;

// Starts a chain in which a method triggers the poses, plays its line and passes Step the next
// method with the delay before it, often the length returned by Say. A method that schedules
// nothing ends the story.
void leo18_2::start() { Step("Admire", 0.5, &leo18_2::Admire); }

void leo18_2::Admire() {
  eng::log::info("Как хорошо получилось. Нашему Папе очень понравится");
  trigger(Hippo_mama_anim, "admiring");
  trigger(Tessa_anim, "admiring");
  trigger(Ririre_anim, "admiring");
  Step("ZoomIn", Say("mh-64"), &leo18_2::ZoomIn);
}

void leo18_2::ZoomIn() {
  auto* cam = _camera.get();
  // The story goes on from the end of the camera move, so without a camera Papa has to be called
  // in directly.
  if (!cam) {
    PapaComesIn();
    return;
  }
  // The tween callbacks hold this handle and check it each time, as the camera may be gone before
  // the zoom ends; the getter then reports 4.5, the target size.
  eng::Handle<eng::Camera> camera = _camera;
  tw::cameraSize(
      cam, [camera] { return camera ? camera->orthographicSize() : 4.5f; },
      [camera](float s) {
        if (auto* c = camera.get()) c->setOrthographicSize(s);
      },
      4.5f, 1);
  // Zoom and move both take 1 s, but only the move has a completion callback, so Papa comes in
  // once.
  tw::move(cam->gameObject(), {0, 0, -10}, 1).onComplete([this] { PapaComesIn(); });
}

void leo18_2::PapaComesIn() {
  trigger(Hippo_papa_anim, "walk_with_cake");
  tw::move(Hippo_papa, {1.664f, -3.09f, 0}, 1).ease(Ease::Linear).onComplete([this] { PapaEats(); });
}

void leo18_2::PapaEats() {
  trigger(Hippo_papa_anim, "eating_cake_1");
  trigger(Hippo_mama_anim, "exit");
  trigger(Tessa_anim, "exit");
  trigger(Ririre_anim, "exit");
  // Keeps the story going even if the eating animation never calls Test_1.
  Step("LeoSay_1", 1, &leo18_2::LeoSay_1);
}

// Reached by the 1 s step and by Papa's eating animation (LeoController18.Test_1), whichever comes
// first; the dialogue runs once.
void leo18_2::LeoSay_1() {
  // Counted ahead of the guard: when both the step and the animation arrive, this reads 2 while
  // the dialogue has started once.
  ++leo_say_1_calls;
  if (dialogue_started_) return;
  dialogue_started_ = true;
  eng::log::info("И что же мне понравится, Мама Джози?");
  trigger(Hippo_papa_anim, "idle_talk_cake");
  Step("MamaSay", Say("dh-39"), &leo18_2::MamaSay);
}

void leo18_2::MamaSay() {
  eng::log::info("Хм, похоже что наш Папа не стал ждать, пока его кто-то поздравит");
  trigger(Hippo_papa_anim, "idle_cake");
  trigger(Hippo_mama_anim, "idle_talk");
  Step("ChildrenLaugh", Say("mh-65"), &leo18_2::ChildrenLaugh);
}

// Each laugher goes back to idle after its own delay (real time).
void leo18_2::laugh(std::initializer_list<std::pair<eng::Handle<eng::Animator>*, float>> who) {
  for (auto& [anim, after] : who) {
    trigger(*anim, "laugh");
    // The callback runs after the list passed to laugh is gone, so it captures its own copy of the
    // handle.
    eng::Handle<eng::Animator> a = *anim;
    // A delay of 0 means no return to idle; AllLaugh uses it to keep everybody laughing until the
    // scene changes.
    if (after > 0) tw::delayedCall(this, after, [a] { trigger(a, "exit"); });
  }
}

void leo18_2::ChildrenLaugh() {
  trigger(Hippo_mama_anim, "exit");
  laugh({{&Tessa_anim, 1.2f}, {&Ririre_anim, 0.9f}});
  for (const char* line : {"mh-29", "mh-30"}) Say(line);  // together
  // The lengths of the two laughs are ignored here. Tessa's 1.2 s outlasts this step, so she
  // settles shortly after Papa has begun to speak.
  Step("PapaSay_2", 1, &leo18_2::PapaSay_2);
}

void leo18_2::PapaSay_2() {
  eng::log::info("Да, я уже успел посмотреть выставку книг и замечательный плакат с фотографиями.");
  trigger(Hippo_papa_anim, "idle_talk_cake");
  Step("TessaSay", Say("dh-40"), &leo18_2::TessaSay);
}

void leo18_2::TessaSay() {
  eng::log::info("А ещё, Папа, ты успел скушать Мамин пирог");
  trigger(Hippo_papa_anim, "idle_cake");
  trigger(Tessa_anim, "idle_talk");
  Step("PapaSay_3", Say("hp-76"), &leo18_2::PapaSay_3);
}

void leo18_2::PapaSay_3() {
  eng::log::info("Но что же я могу поделать?! Он же такой вкусный.");
  trigger(Hippo_papa_anim, "idle_talk_cake");
  // Ends the idle_talk pose that TessaSay gave her.
  trigger(Tessa_anim, "exit");
  Step("PapaEatsMore", Say("dh-41"), &leo18_2::PapaEatsMore);
}

void leo18_2::PapaEatsMore() {
  trigger(Hippo_papa_anim, "eating_cake_2");
  Step("EverybodyLaughs", 1, &leo18_2::EverybodyLaughs);
}

void leo18_2::EverybodyLaughs() {
  laugh({{&Hippo_mama_anim, 1.0f}, {&Tessa_anim, 1.2f}, {&Ririre_anim, 0.9f}});
  for (const char* line : {"mh-29", "mh-30", "mh-31"}) Say(line);  // together
  // Two seconds outlast the longest laugh, 1.2 s, so all three are back to idle before Papa
  // speaks.
  Step("PapaSay_4", 2, &leo18_2::PapaSay_4);
}

void leo18_2::PapaSay_4() {
  eng::log::info("Но что же я могу поделать?! Он же такой вкусный.");
  trigger(Hippo_papa_anim, "idle_talk_admiring");
  const float line = Say("dh-42");
  eng::Handle<eng::Animator> papa = Hippo_papa_anim;
  // Changes Papa's pose in the middle of his line. This presumes a line longer than 2 s; with a
  // shorter one the trigger would come after AllLaugh and replace his laugh.
  tw::delayedCall(this, 2, [papa] { trigger(papa, "idle_talk"); });
  Step("AllLaugh", line, &leo18_2::AllLaugh);
}

void leo18_2::AllLaugh() {
  laugh({{&Hippo_papa_anim, 0}, {&Hippo_mama_anim, 0}, {&Tessa_anim, 0}, {&Ririre_anim, 0}});
  for (const char* line : {"mh-31", "mh-29", "mh-30"}) Say(line);  // together
  Step("StartNextScene", 1, &leo18_2::StartNextScene);
}

// Adds 0.4 s to the 1 s from AllLaugh, so the scene is left 1.4 s after the last laugh starts.
void leo18_2::StartNextScene() { Step("LoadNextScene", 0.4, &leo18_2::LoadNextScene); }

void leo18_2::LoadNextScene() {
  // Set before GoNext so that the value is in place when the next scene loads.
  GlobalVariables::birthday_id = 7;
  GoNext(Zell::Scenes::CharacterSelection);
}

void LeoController18::Test_1() {
  // Does nothing when no leo18_2 scene is live, so the animation can play elsewhere.
  if (auto* s = leo18_2::instance.get()) s->LeoSay_1();
}

}  // namespace game

FB_COMPONENT(game::leo18_2, "leo18_2") {
  using S = game::leo18_2;
  r.field("current_stage", &S::current_stage)
      .field("Tessa", &S::Tessa)
      .field("Ririre", &S::Ririre)
      .field("Hippo_mama", &S::Hippo_mama)
      .field("Hippo_papa", &S::Hippo_papa)
      .field("Tessa_anim", &S::Tessa_anim)
      .field("Ririre_anim", &S::Ririre_anim)
      .field("Hippo_mama_anim", &S::Hippo_mama_anim)
      .field("Hippo_papa_anim", &S::Hippo_papa_anim)
      .field("_camera", &S::_camera)
      .method("LeoSay_1", &S::LeoSay_1);
}

// Animations reach Test_1 by this string; if it changes, only the 1 s step in PapaEats still
// starts the dialogue.
FB_COMPONENT(game::LeoController18, "LeoController18") { r.method("Test_1", &game::LeoController18::Test_1); }
