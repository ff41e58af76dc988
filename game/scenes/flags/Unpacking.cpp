// gee_g11_s1: the family talks about the party, Ririre opens the box and the flag is in it.

#include "engine/core/ComponentRegistry.h"
#include "game/scenes/flags/Flags.h"

namespace game {

namespace tw = eng::tween;

void gee_g11_s1::start() { TessaSays(); }

void gee_g11_s1::TessaSays() {
  trigger(tessa, "idle_talk");
  Step("RirireSays", Say("hp-47"), &gee_g11_s1::RirireSays);
}

void gee_g11_s1::RirireSays() {
  trigger(tessa, "exit");
  trigger(gee, "idle_talk");
  Step("DadSays", Say("j-8"), &gee_g11_s1::DadSays);
}

void gee_g11_s1::DadSays() {
  trigger(gee, "exit");
  trigger(dad, "idle_talk");
  Step("RirireSays2", Say("dh-34"), &gee_g11_s1::RirireSays2);
}

void gee_g11_s1::RirireSays2() {
  trigger(dad, "exit");
  trigger(gee, "joy_speak");
  Step("MomSays", Say("j-9"), &gee_g11_s1::MomSays);
}

void gee_g11_s1::MomSays() {
  trigger(gee, "exit");
  trigger(mom, "idle_talk");
  Step("OpenBox", Say("mh-35"), &gee_g11_s1::OpenBox);
}

void gee_g11_s1::OpenBox() {
  trigger(mom, "exit");
  trigger(gee, "box");
  // The lid comes off with the sound; this runs on real time, like the box opening in the clip.
  tw::delayedCall(this, 0.3f, [this] { ShowFlag(); }, true);
}

void gee_g11_s1::ShowFlag() {
  float sound = Effect("dzu_3");
  if (box) box->setActive(false);
  if (flag) flag->setActive(true);
  // The script switches nowhere: the next button takes the child on once the flag is out.
  invoke("ShowNextButton", sound, [this] {
    if (auto* b = next_button.get()) b->Show();
  });
}

}  // namespace game

FB_COMPONENT(game::gee_g11_s1, "gee_g11_s1") {
  using S = game::gee_g11_s1;
  r.field("tessa", &S::tessa)
      .field("gee", &S::gee)
      .field("dad", &S::dad)
      .field("mom", &S::mom)
      .field("box", &S::box)
      .field("flag", &S::flag)
      .field("next_button", &S::next_button);
}
