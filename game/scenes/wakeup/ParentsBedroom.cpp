// The parents' bedroom twins: hp_g1_s1 (story 0) and gee_g10_s3 (story 2).

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Random.h"
#include "engine/tween/Tween.h"
#include "game/scenes/wakeup/WakeUp.h"

namespace game {

using eng::tween::Ease;
namespace tw = eng::tween;

// One row of the table that sets this bedroom apart from its twin; the shared template reads it
// through twin(). With a meter_step of 20, five bounces fill the 0 to 100 meter (5 x 20).
const BedroomTwin hp_g1_s1::kTwin{
    .papa_sleeps = true,
    .first_line = "hp-3",
    .hint_line = "hp-4",
    .reset_exit_first = false,
    .meter_step = 20,
    .tessa_line = "hp-6",
    .next = Zell::Scenes::hp_g2_s1,
    .progress_1 = "Hp_g1",
    .progress_2 = "Hp_g2",
};

// Here first_line and hint_line are the same clip, so Tessa opens with the words that the hint
// later repeats. A meter_step of 15 needs seven bounces: six give 90, and the seventh gives 105,
// which the meter holds at 100.
const BedroomTwin gee_g10_s3::kTwin{
    .papa_sleeps = false,
    .first_line = "hp-4",
    .hint_line = "hp-4",
    .reset_exit_first = true,
    .meter_step = 15,
    .tessa_line = "hp-46",
    .next = Zell::Scenes::gee_g11_s1,
    .progress_1 = "Gee_g1",
    .progress_2 = "Gee_g2",
};

template <class T>
void ParentsBedroom<T>::awake() {
  SceneScript<T>::awake();
  this->trigger(Hippo_mama_anim, "sleep");
  if (twin().papa_sleeps) this->trigger(Hippo_papa_anim, "sleep");
}

template <class T>
void ParentsBedroom<T>::start() {
  // The scene runs as a chain of named, delayed steps in which one method schedules the next, so a
  // method that schedules nothing ends the chain until a tap or a full meter starts it again.
  this->Step("KidsComeIn", 0.4, &T::KidsComeIn);
}

template <class T>
void ParentsBedroom<T>::KidsComeIn() {
  this->current_stage = kids_come_in;
  this->trigger(Tessa_anim, "walk");
  this->trigger(Ririre_anim, "walk");
  // Both walks last 2 s, the same as the delay of the TessaSay1 step below, so the line starts as
  // the children arrive. Change the three together.
  tw::moveX(Tessa, 5.7f, 2).ease(Ease::Linear);
  tw::moveX(Ririre, 3.77f, 2).ease(Ease::Linear);
  this->Step("TessaSay1", 2, &T::TessaSay1);
}

template <class T>
void ParentsBedroom<T>::TessaSay1() {
  this->current_stage = tessa_say_1;
  this->trigger(Tessa_anim, "idle_talk");
  this->trigger(Ririre_anim, "exit");
  // Say returns the length of the line, which times both Tessa's return to idle and the move to
  // the stage where a tap on the bed counts.
  float line = this->Say(twin().first_line);
  this->SetExitTriggerAfterAnim(Tessa_anim, line, "exit");
  this->Step("SetNextStage", line, &T::SetNextStage);
  // The hint counts from the start of the line.
  this->HelpTimer(twin().hint_line, Tessa_anim, 5);
}

template <class T>
void ParentsBedroom<T>::OnTap(const eng::TouchEvent& e) {
  // Until the first line is over the stage is still tessa_say_1, so a tap matches neither branch
  // below. isJumping also blocks taps during a jump, which would otherwise schedule a second
  // landing or release.
  if (e.pickedName != "Bed" || isJumping) return;
  if (this->current_stage == children_jump_to_bed) JumpToBed();
  else if (this->current_stage == children_jumping) JumpOnBed();
}

// From the first hint on, a hand presses on the bed until the children jump onto it.
template <class T>
void ParentsBedroom<T>::OnHint() {
  // The hint repeats, so the hand may already be showing; it is switched on only when it is not.
  if (auto* hand = bed_hand.get(); hand && !hand->activeSelf()) hand->setActive(true);
}

template <class T>
void ParentsBedroom<T>::JumpToBed() {
  this->StopTalking();
  this->StopHelpTimer();
  if (auto* hand = bed_hand.get()) hand->setActive(false);
  // The stage stays children_jump_to_bed until the landing step, so this flag alone keeps a second
  // tap from starting the jump again.
  isJumping = true;
  // Both land on the blanket at the foot of the bed, to the right of Papa's face.
  this->Effect("jump_spring");
  tw::moveX(Tessa, 2.75f, 0.7f).ease(Ease::OutCubic);
  // OutBack overshoots its target and settles back, which gives the hop its arc while x simply
  // slows down. The four tweens last 0.7 s, like the step that ends the jump.
  tw::moveY(Tessa, -1.45f, 0.7f).ease(Ease::OutBack, 5);
  tw::moveX(Ririre, 1.4f, 0.7f).ease(Ease::OutCubic);
  tw::moveY(Ririre, -1.73f, 0.7f).ease(Ease::OutBack, 4);
  this->trigger(Tessa_anim, "jump_to_bed");
  this->trigger(Ririre_anim, "jump_to_bed");
  this->trigger(bed_anim, "jump_to_bed");
  this->Step("StartChildrenJumpingStage", 0.7, &T::StartChildrenJumpingStage);
}

template <class T>
void ParentsBedroom<T>::StartChildrenJumpingStage() {
  // From here a tap on the bed is a bounce. The landing itself adds nothing, so the meter appears
  // at 0.
  this->current_stage = children_jumping;
  this->trigger(Tessa_anim, "exit");
  this->trigger(Ririre_anim, "exit");
  isJumping = false;
  if (auto* meter = bed_slider.get()) meter->Show();
}

template <class T>
void ParentsBedroom<T>::JumpOnBed() {
  isJumping = true;
  this->trigger(Tessa_anim, "jump_on_bed");
  this->trigger(Ririre_anim, "jump_on_bed");
  this->trigger(bed_anim, "jump_on_bed");
  if (!bed_creaking_sounds.empty()) {
    // The upper bound is exclusive: three sounds give an index of 0, 1 or 2. The check for an
    // empty list comes first because there would be no valid index to pick.
    int i = eng::Random::range(0, static_cast<int>(bed_creaking_sounds.size()));
    this->Effect(bed_creaking_sounds[static_cast<std::size_t>(i)]);
  }
  this->Step("ReleaseJump", 0.7, &T::ReleaseJump);
}

template <class T>
void ParentsBedroom<T>::ReleaseJump() {
  // The bounce is counted here, at its end, rather than at the tap. The lock is lifted and the
  // count raised before AddValue, so both are up to date when this bounce fills the meter.
  isJumping = false;
  for (auto* anim : {Tessa_anim.get(), Ririre_anim.get()}) {
    if (!anim) continue;
    if (twin().reset_exit_first) anim->resetTrigger("exit");
    anim->setTrigger("exit");
  }
  ++accepted_bounces;
  if (auto* meter = bed_slider.get()) meter->AddValue(twin().meter_step);
}

template <class T>
void ParentsBedroom<T>::ParentsAwaken() {
  // Changing the stage is what makes OnTap ignore the bed from now on.
  this->current_stage = parents_awaken;
  this->trigger(Hippo_mama_anim, "wake_up");
  this->trigger(Hippo_papa_anim, "wake_up");
  if (auto* bed = bed_anim.get()) bed->setEnabled(false);
  // Both delays count from the waking. The blanket starts at 1.4 s and takes 1.6 s, so it is in
  // place at 3 s, just as Talk1 begins.
  this->Step("MoveBlanket", 1.4, &T::MoveBlanket);
  this->Step("Talk1", 3, &T::Talk1);
}

template <class T>
void ParentsBedroom<T>::MoveBlanket() {
  tw::scaleX(blanket, 0.88f, 1.6f);
}

template <class T>
void ParentsBedroom<T>::Talk1() {
  // In Talk1 to Talk6 the length of the spoken line is the delay before the next step, so the
  // lines follow one another, and the next step puts the last speaker back to idle.
  this->trigger(Hippo_mama_anim, "talk_in_bed");
  this->Step("Talk2", this->Say("mh-4"), &T::Talk2);
}

template <class T>
void ParentsBedroom<T>::Talk2() {
  this->trigger(Hippo_mama_anim, "idle_in_bed");
  this->trigger(Hippo_papa_anim, "talk_in_bed");
  this->Step("Talk3", this->Say("dh-4"), &T::Talk3);
}

template <class T>
void ParentsBedroom<T>::Talk3() {
  this->trigger(Hippo_papa_anim, "idle_in_bed");
  this->trigger(Tessa_anim, "idle_talk");
  this->Step("Talk4", this->Say(twin().tessa_line), &T::Talk4);
}

template <class T>
void ParentsBedroom<T>::Talk4() {
  this->trigger(Hippo_papa_anim, "talk_in_bed");
  this->trigger(Tessa_anim, "exit");
  this->Step("Talk5", this->Say("dh-5"), &T::Talk5);
}

template <class T>
void ParentsBedroom<T>::Talk5() {
  this->trigger(Hippo_mama_anim, "talk_in_bed");
  this->trigger(Hippo_papa_anim, "idle_in_bed");
  this->Step("Talk6", this->Say("mh-5"), &T::Talk6);
}

template <class T>
void ParentsBedroom<T>::Talk6() {
  this->trigger(Hippo_mama_anim, "idle_in_bed");
  this->trigger(Tessa_anim, "joy");
  this->trigger(Ririre_anim, "joy");
  // Two lines start together, but the wait follows "hp-7" alone: if it lasts 2 s, the next step
  // comes after 2.7 s. The length of "j-1" plays no part.
  float line = this->Say("hp-7");
  this->Say("j-1");
  this->Step("StartNextScene", line + 0.7, &T::StartNextScene);
}

template <class T>
void ParentsBedroom<T>::StartNextScene() {
  this->trigger(Hippo_mama_anim, "idle_sit");
  this->Step("LoadNextScene", 0.4, &T::LoadNextScene);
}

template <class T>
void ParentsBedroom<T>::LoadNextScene() {
  this->GoNext(twin().next, {twin().progress_1, twin().progress_2});
}

// The template's methods are defined in this .cpp, so both twins must be instantiated here for
// other files to link against them. A third twin would need its own line.
template class ParentsBedroom<hp_g1_s1>;
template class ParentsBedroom<gee_g10_s3>;

// Registers the same names for both twins. isJumping and accepted_bounces are left out: they are
// running state that starts from the defaults in the class.
template <class T>
static void describeBedroom(eng::TypeBuilder<T>& r) {
  r.field("current_stage", &T::current_stage)
      .field("Tessa", &T::Tessa)
      .field("Ririre", &T::Ririre)
      .field("Hippo_mama", &T::Hippo_mama)
      .field("Hippo_papa", &T::Hippo_papa)
      .field("Tessa_anim", &T::Tessa_anim)
      .field("Ririre_anim", &T::Ririre_anim)
      .field("Hippo_mama_anim", &T::Hippo_mama_anim)
      .field("Hippo_papa_anim", &T::Hippo_papa_anim)
      .field("bed_anim", &T::bed_anim)
      .field("bed_slider", &T::bed_slider)
      .field("bed_hand", &T::bed_hand)
      .field("bed_creaking_sounds", &T::bed_creaking_sounds)
      .field("blanket", &T::blanket)
      .method("ParentsAwaken", &T::ParentsAwaken)
      .method("ReleaseJump", &T::ReleaseJump);
}

}  // namespace game

FB_COMPONENT(game::hp_g1_s1, "hp_g1_s1") { game::describeBedroom(r); }
FB_COMPONENT(game::gee_g10_s3, "gee_g10_s3") { game::describeBedroom(r); }
