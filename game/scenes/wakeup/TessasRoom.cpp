// gee_g10_s2: Ririre runs into Tessa's room and bounces on her bed until she wakes up.

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Random.h"
#include "engine/tween/Tween.h"
#include "game/scenes/wakeup/WakeUp.h"

namespace game {

using eng::tween::Ease;
namespace tw = eng::tween;

void gee_g10_s2::start() {
  trigger(Tessa_anim, "sleep");
  Step("RunIn", 0.5, &gee_g10_s2::RunIn);
}

void gee_g10_s2::RunIn() {
  trigger(Ririre_anim, "run");
  // The callback holds a copy of the animator handle instead of this. The trigger's odd spelling
  // is a key into the animator and has to match it; the clip it starts leads to GeeJumpToBed.
  eng::Handle<eng::Animator> ririre = Ririre_anim;
  tw::move(Ririre, {-0.39f, -2.79f, 0}, 2).ease(Ease::Linear).onComplete([ririre] { trigger(ririre, "jamp_na_bed"); });
}

// Called by Ririre's bed-jump animation (gee_jump_on_bed.Jump).
void gee_g10_s2::GeeJumpToBed() {
  tw::moveX(Ririre, 2.5f, 0.7f).ease(Ease::OutCubic);
  // Both tweens last 0.7 s, so the end of this one is the landing. The line and the step to
  // bouncing hang on it, and until that step runs the stage is still DoNothing and taps are
  // ignored.
  tw::moveY(Ririre, -0.6f, 0.7f).ease(Ease::OutBack, 4).onComplete([this] {
    Say("hp-42");
    Step("StartBouncing", 1, &gee_g10_s2::StartBouncing);
  });
}

void gee_g10_s2::StartBouncing() {
  if (auto* meter = bed_slider.get()) meter->Show();
  // This opens OnTap. The meter is shown just before, so it is there for the first bounce.
  current_stage = jump_on_bed;
}

void gee_g10_s2::OnTap(const eng::TouchEvent& e) {
  if (e.pickedName != "bed" || current_stage != jump_on_bed || isJumping) return;
  // Set at once, so further taps are dropped until ReleaseJump clears it.
  isJumping = true;
  Cancel("TessaSleep");
  trigger(Ririre_anim, "jump_on_bed");
  // The bed creaks, a different creak each bounce (in turn, so the random sleep-talk is untouched).
  if (!bed_creaking_sounds.empty())
    Effect(bed_creaking_sounds[static_cast<std::size_t>(accepted_bounces) % bed_creaking_sounds.size()]);
  // The roll is 0 to 4, so Tessa talks on about one bounce in five.
  if (eng::Random::range(0, 5) == 2) {
    // Tessa talks in her sleep; a new sleep-talk replaces the pending return to sleep.
    Cancel("TessaSleep");
    trigger(Tessa_anim, "sleep_talk");
    ++sleep_talks;
    // "hp-43" or "hp-44", at random.
    static const char* const kSleepTalk[] = {"hp-43", "hp-44"};
    // The roll is 43 or 44, as the upper bound is exclusive. Subtracting 43 gives the index: 44
    // becomes 1, which is "hp-44".
    float line = Say(kSleepTalk[eng::Random::range(43, 45) - 43]);
    Step("TessaSleep", line, &gee_g10_s2::TessaSleep);
  }
  Step("ReleaseJump", 0.8, &gee_g10_s2::ReleaseJump);
}

// Reached twice per bounce (the 0.8 s step and the bounce animation's event): only the first counts.
void gee_g10_s2::ReleaseJump() {
  // Without this check the second release of a bounce would add another 20, and one tap would
  // count as two.
  if (!isJumping) return;
  isJumping = false;
  trigger(Ririre_anim, "exit");
  ++accepted_bounces;
  // Five bounces of 20 fill the meter to 100.
  if (auto* meter = bed_slider.get()) meter->AddValue(20);
}

void gee_g10_s2::TessaSleep() { trigger(Tessa_anim, "sleep"); }

void gee_g10_s2::TessaAwaken() {
  // A return to sleep may still be pending from a sleep-talk. Left in place, it would send Tessa
  // back to sleep after she has woken.
  Cancel("TessaSleep");
  StopTalking();
  current_stage = tessa_awaken;
  trigger(Tessa_anim, "sleep_stop_");
  // Both delays count from the waking: Ririre jumps at 0.5 s and is down by 1.2 s, well before
  // Tessa sits up and talks at 3.5 s.
  Step("GeeJumpFromBed", 0.5, &gee_g10_s2::GeeJumpFromBed);
  Step("TessaSitTalk", 3.5, &gee_g10_s2::TessaSitTalk);
}

void gee_g10_s2::GeeJumpFromBed() {
  trigger(Ririre_anim, "jump_from_bed");
  tw::moveX(Ririre, -0.4f, 0.7f).ease(Ease::InCubic);
  // InBack first moves a little the other way, so Ririre rises slightly before he drops.
  tw::moveY(Ririre, -2.79f, 0.7f).ease(Ease::InBack, 6);
}

void gee_g10_s2::TessaSitTalk() {
  trigger(Tessa_anim, "sleep_stop_sit_talk");
  Step("TessaJumpsOff", Say("hp-45"), &gee_g10_s2::TessaJumpsOff);
}

void gee_g10_s2::TessaJumpsOff() {
  if (blanket_on_tessa) blanket_on_tessa->setActive(false);
  if (blanket) blanket->setActive(true);
  trigger(Tessa_anim, "sleep_stop_sit_pol");
  tw::moveY(Tessa, -2.8f, 0.5f).ease(Ease::InBack, 3);
  // The bed is swapped 0.2 s into Tessa's 0.5 s jump. The blanket switched on above is therefore
  // seen only for that short time, as ChangeBed hides it again.
  Step("ChangeBed", 0.2, &gee_g10_s2::ChangeBed);
  trigger(Ririre_anim, "joy");
  Step("RunOut", Say("j-7"), &gee_g10_s2::RunOut);
}

void gee_g10_s2::ChangeBed() {
  if (bed) bed->setActive(false);
  if (blanket) blanket->setActive(false);
  if (blanket_2) blanket_2->setActive(true);
  if (ten) ten->setActive(true);
}

void gee_g10_s2::RunOut() {
  trigger(Tessa_anim, "walk");
  trigger(Ririre_anim, "run");
  const eng::Vec3 door{-12.34f, -4.8f, 0};
  // Both run to the same point, Tessa in 5 s and Ririre in 2 s. The scene change is asked for 4.4
  // s after this (4 + 0.4), when Tessa has covered 88 percent of her way.
  tw::move(Tessa, door, 5).ease(Ease::Linear);
  if (auto* r = Ririre.get()) {
    eng::Vec3 s = r->transform().localScale();
    // Negating x mirrors Ririre to face the way he runs and keeps his size: a scale of 0.5 becomes
    // -0.5.
    r->transform().setLocalScale({-s.x, s.y, s.z});
  }
  tw::move(Ririre, door, 2).ease(Ease::Linear);
  Step("StartNextScene", 4, &gee_g10_s2::StartNextScene);
}

void gee_g10_s2::StartNextScene() {
  trigger(Ririre_anim, "exit");
  Step("LoadNextScene", 0.4, &gee_g10_s2::LoadNextScene);
}

void gee_g10_s2::LoadNextScene() { GoNext(Zell::Scenes::gee_g10_s3); }

// ---------------------------------------------------------------- the bed-jump events

void gee_jump_on_bed::Jump() {
  // The receiver is not the scene script, so it finds the script through its instance and does
  // nothing when there is none.
  if (auto* s = gee_g10_s2::instance.get()) s->GeeJumpToBed();
}

void gee_jump_on_bed::ReleaseJump() {
  if (auto* s = gee_g10_s2::instance.get()) s->ReleaseJump();
}

}  // namespace game

FB_COMPONENT(game::gee_g10_s2, "gee_g10_s2") {
  using S = game::gee_g10_s2;
  // These strings are the names under which the fields and methods are registered, so renaming a
  // member in the code does not rename it here.
  r.field("current_stage", &S::current_stage)
      .field("Tessa", &S::Tessa)
      .field("Ririre", &S::Ririre)
      .field("Tessa_anim", &S::Tessa_anim)
      .field("Ririre_anim", &S::Ririre_anim)
      .field("bed_slider", &S::bed_slider)
      .field("bed", &S::bed)
      .field("blanket", &S::blanket)
      .field("blanket_2", &S::blanket_2)
      .field("blanket_on_tessa", &S::blanket_on_tessa)
      .field("ten", &S::ten)
      .field("bed_creaking_sounds", &S::bed_creaking_sounds)
      .method("TessaAwaken", &S::TessaAwaken)
      .method("GeeJumpToBed", &S::GeeJumpToBed)
      .method("ReleaseJump", &S::ReleaseJump);
}

FB_COMPONENT(game::gee_jump_on_bed, "gee_jump_on_bed") {
  r.method("Jump", &game::gee_jump_on_bed::Jump).method("ReleaseJump", &game::gee_jump_on_bed::ReleaseJump);
}
