// The dough twins: hp_g2_s2 (story 0) and leo17_2 (story 3), with their ingredients, bowl and spoon.
//
//   stage 1  three ingredients go into the bowl     stage 2  two more
//   stage 3  stirring (one stroke per mixture picture, and one that finishes it)
//   stage 4  a tap on the bowl pours the dough into the form     stage 5  leaving

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/input/Gestures.h"
#include "engine/tween/Presentation.h"
#include "engine/tween/Tween.h"
#include "game/scenes/baking/Baking.h"

namespace game {

namespace tw = eng::tween;
using Zell::Audio::AudioController;
using Zell::Audio::StreamGroup;

// Taps and strokes push the scene through its stages, and the scene's current_stage is the state
// that everything shares. Ingredients, bowl and spoon find the scene through S::instance and start
// a touch only while current_stage equals their own stage. Ingredient taps go to NextStage, which
// counts them and at last starts the mixing; the spoon's strokes go to Bowl::Mix, whose last one
// opens stage 4, and ActivateDoughInForm opens stage 5. Both twins run the same templates and
// differ through kTwin.
const DoughTwin hp_g2_s2::kTwin{
    .stage_2_line = "mh-11",
    .stage_2_hint = StreamGroup::FX,
    .missing_ingredient = "MoveToBowl is not present on help_transform[",
    .pulse_checks_list = false,
    .silent_stage_1 = false,
    .next = Zell::Scenes::hp_g2_s3,
};

const DoughTwin leo17_2::kTwin{
    .stage_2_line = "mh-57",
    .stage_2_hint = StreamGroup::VOICE,
    .missing_ingredient = "MoveToBowl1 is not present on help_transform[",
    .pulse_checks_list = true,
    .silent_stage_1 = true,
    .next = Zell::Scenes::leo17_3,
};

// ---------------------------------------------------------------- the scene

template <class T>
DoughScene<T>::DoughScene() : help_sounds{"mh-8", "||0.5", twin().stage_2_line} {}

template <class T>
void DoughScene<T>::start() {
  Stage_1_0();
}

template <class T>
void DoughScene<T>::Stage_1_0() {
  this->Talk("mh-7");
  this->current_stage = stage_1;
  this->StartCheckSpeak(10);
}

// Counts one tap for the current stage and moves on when the stage has enough. Stage 1 ends on the
// third call (count 3 > 2) and stage 2 on the second (2 > 1). In other stages a call does nothing.
template <class T>
void DoughScene<T>::NextStage() {
  if (this->current_stage == stage_1) {
    ++stage_1_count;
    this->RestartCheckSpeak();
    if (stage_1_count > 2) Stage_2_0();
  } else if (this->current_stage == stage_2) {
    ++stage_2_count;
    this->RestartCheckSpeak();
    if (stage_2_count > 1) Stage_3_0();
  }
}

template <class T>
void DoughScene<T>::Stage_2_0() {
  this->Hush();
  this->Talk(twin().stage_2_line);
  this->current_stage = stage_2;
}

template <class T>
void DoughScene<T>::Stage_3_0() {
  this->Hush();
  this->Talk("mh-12");
  // current_stage stays stage_2 until this step runs, so a hint in between still gives the stage 2
  // line and the spoon cannot be grabbed yet.
  this->Step("Stage_3_1", 1, &T::Stage_3_1);
}

template <class T>
void DoughScene<T>::Stage_3_1() {
  this->current_stage = stage_3;
  if (auto* bowl = Bowl<T>::instance.get()) bowl->StartMix();
}

template <class T>
void DoughScene<T>::Stage_4_0() {
  this->Talk("mh-13");
  this->current_stage = stage_4;
}

template <class T>
void DoughScene<T>::Stage_5_0() {
  this->current_stage = stage_5;
  this->StopCheckSpeak();
  this->Step("StartNextScene", 1, &T::StartNextScene);
}

template <class T>
void DoughScene<T>::StartNextScene() {
  this->GoNext(twin().next);
}

// Plays the line of the current stage and returns the value the sound call gave, or 0 when the
// stage has no hint. In stage 1 it also schedules the pulses.
template <class T>
float DoughScene<T>::Hint() {
  switch (this->current_stage) {
    case stage_1: {
      float line = this->Say("mh-7");
      // The first three ingredients still on the table grow and shrink, one after the other.
      for (std::size_t i = 0; i < 3; ++i) {
        if (i >= help_transform.size()) {
          // A list shorter than three ends the loop quietly in one twin and is logged in the
          // other. With two entries, i = 2 either breaks or logs index 2.
          if (twin().pulse_checks_list) break;
          eng::log::error(twin().missing_ingredient + std::to_string(i) + "]");
          continue;
        }
        auto* go = help_transform[i].get();
        auto* ingredient = go ? go->getComponent<Ingredient<T>>() : nullptr;
        if (!ingredient) {
          eng::log::error(twin().missing_ingredient + std::to_string(i) + "]");
          continue;
        }
        if (ingredient->isTaped) continue;
        // The delay follows the slot, not the number of ingredients left: if the second is already
        // taken, the others still pulse at 1 and 3. The index is captured, not the pointer, so
        // Pulse looks the object up afresh.
        this->invoke("Pulse", static_cast<double>(i + 1), [this, i] { Pulse(i); });
      }
      return line;
    }
    case stage_2: return AudioController::PlaySound(help_sounds, twin().stage_2_hint);
    case stage_3: return this->Say("mh-12");
    case stage_4: return this->Say("mh-13");
    default: return 0;
  }
}

// Runs after a delay, so it repeats the checks Hint made: the entry may be gone or tapped by now.
template <class T>
void DoughScene<T>::Pulse(std::size_t index) {
  auto* go = index < help_transform.size() ? help_transform[index].get() : nullptr;
  auto* ingredient = go ? go->getComponent<Ingredient<T>>() : nullptr;
  // One that went into the bowl meanwhile is flying: leave it alone.
  if (!ingredient || ingredient->isTaped) return;
  // Two yoyo loops go up to 1.25 and back, so the ingredient ends at the size it began with. That
  // takes 2 x 0.5 = 1 second, the gap between neighbouring slots.
  tw::scale(go, 1.25f, 0.5f).loops(2, tw::LoopType::Yoyo);
}

// The member templates are defined in this source file, so both twins must be instantiated here
// for other files to link against them.
template class DoughScene<hp_g2_s2>;
template class DoughScene<leo17_2>;

// ---------------------------------------------------------------- an ingredient

template <class S>
void Ingredient<S>::onEnable() {
  eng::gestures::onTouchStart(this, [this](const eng::TouchEvent& e) {
    // isTaped lets each ingredient count once; without it, repeated taps on one would finish the
    // stage.
    if (!e.picks(gameObject()) || isTaped) return;
    auto* scene = S::instance.get();
    if (!scene || scene->current_stage != stage) return;
    Tapped();
  });
}

// Needs a live scene, which the touch handler has checked. NextStage comes last because it may
// change current_stage, and the sound test reads that: called first, it would make the third
// ingredient of the silent twin audible.
template <class S>
void Ingredient<S>::Tapped() {
  auto* scene = S::instance.get();
  if (!S::kTwin.silent_stage_1 || scene->current_stage != S::stage_1)
    AudioController::PlaySound(std::vector<std::string>{"||" + delayActionSound, actionSound}, StreamGroup::FX);
  // The pulse of a hint would fight the flight.
  tw::killTarget(gameObject());
  // A killed pulse leaves the scale wherever it was, somewhere up to 1.25, so it is put back
  // before the flight.
  gameObject()->transform().setLocalScale({1, 1, 1});
  if (auto* a = anim.get()) a->setEnabled(true);
  isTaped = true;
  scene->NextStage();
}

// Only shows the picture in the bowl. The ingredient was already counted at the tap, so the stage
// may have moved on before this runs.
template <class S>
void Ingredient<S>::Activate_product_in_bowl() {
  if (auto* p = product_in_bowl.get()) p->setActive(true);
}

// ---------------------------------------------------------------- the bowl

template <class S>
void Bowl<S>::onEnable() {
  eng::gestures::onTouchStart(this, [this](const eng::TouchEvent& e) {
    if (!e.picks(gameObject())) return;
    auto* scene = S::instance.get();
    if (!scene || scene->current_stage != stage) return;
    AudioController::PlaySound(std::vector<std::string>{"||0.3", "testo"}, StreamGroup::FX);
    // The tap itself does not change the stage; ActivateDoughInForm does that.
    if (auto* a = bowl_anim.get()) a->setEnabled(true);
  });
}

template <class S>
void Bowl<S>::StartMix() {
  if (auto* spoon = spoon_stirring.get()) {
    // Activate has to come before Glow, which returns at once while the spoon is not activated.
    spoon->Activate(true);
    spoon->Glow(true);
  }
  if (auto* mix = bowl_mix.get()) mix->gameObject()->setActive(true);
  // The mixture picture now stands for the separate products, so they are hidden.
  for (auto& p : products_in_bowl)
    if (auto* go = p.get()) go->setActive(false);
}

// Handles one stroke, with n the number of strokes before it. With 3 pictures, strokes n = 0, 1
// and 2 show pictures 0, 1 and 2, n = 3 plays the sound and stops the mixing, and later ones do
// nothing. With no pictures the first stroke finishes.
template <class S>
void Bowl<S>::Mix() {
  const int n = mix_count++;
  const int pictures = static_cast<int>(bowl_mix_sprts.size());
  if (n <= pictures) S::Effect("stirring");
  if (n == pictures) StopMix();
  else if (n < pictures)
    if (auto* mix = bowl_mix.get()) mix->setSprite(bowl_mix_sprts[static_cast<std::size_t>(n)]);
}

// Called from inside the spoon's held handler, by way of Mix. ReleaseSpoon clears focus, which
// that handler tests on return, and Stage_4_0 changes the stage.
template <class S>
void Bowl<S>::StopMix() {
  if (auto* spoon = spoon_stirring.get()) spoon->ReleaseSpoon();
  if (auto* b = bubble.get()) b->setActive(true);
  if (auto* scene = S::instance.get()) scene->Stage_4_0();
}

template <class S>
void Bowl<S>::ActivateDoughInForm() {
  if (auto* d = dough.get()) d->setActive(true);
  if (auto* scene = S::instance.get()) scene->Stage_5_0();
}

// ---------------------------------------------------------------- the spoon

template <class S>
void StirringSpoon<S>::Init(float duration) {
  // With activated false, Glow, ReleaseSpoon and the touch handlers for grabbing and dragging
  // return early until the spoon is activated again.
  activated = false;
  inBowl = false;
  focus = false;
  if (auto* picture = Spoon.get()) {
    tw::killTarget(picture);
    // A positive duration glides the spoon back; zero or less places it at once.
    if (duration > 0) tw::rotateLocal(picture, {0, 0, 0}, duration);
    else picture->transform().setLocalEulerAngles({0, 0, 0});
  }
  tw::killTarget(gameObject());
  if (duration > 0) tw::moveLocal(gameObject(), kRest, duration);
  else transform().setLocalPosition(kRest);
}

template <class S>
void StirringSpoon<S>::Glow(bool on) {
  if (!activated) return;
  auto* g = glow.get();
  if (!g) return;
  // The endless fade must be stopped first, or it would go on writing the alpha after the glow is
  // switched off.
  tw::killTarget(g->gameObject());
  tw::killTarget(g);
  if (on) {
    // Starting from transparent makes the fade swing between 0 and 1.
    g->setColor({1, 1, 1, 0});
    tw::fade(g, 1, 0.5f).loops(-1, tw::LoopType::Yoyo);
  } else {
    eng::Color c = g->color();
    c.a = 0;
    g->setColor(c);
  }
}

// Ends the drag and sends the spoon back to rest. activated stays true, so an unfinished stirring
// can be taken up again with a new touch.
template <class S>
void StirringSpoon<S>::ReleaseSpoon() {
  if (!activated) return;
  focus = false;
  inBowl = false;
  if (auto* picture = Spoon.get()) {
    tw::killTarget(picture);
    tw::rotateLocal(picture, {0, 0, 0}, 0.2f);
  }
  tw::killTarget(gameObject());
  tw::moveLocal(gameObject(), kRest, 0.2f);
}

template <class S>
void StirringSpoon<S>::onEnable() {
  eng::gestures::onTouchStart(this, [this](const eng::TouchEvent& e) {
    if (!e.picks(gameObject()) || !activated) return;
    auto* scene = S::instance.get();
    if (!scene || scene->current_stage != stage) return;
    Glow(false);
    focus = true;
    eng::Vec3 p = transform().position();
    // Keeps the distance between finger and spoon so it does not jump when grabbed. Spoon at x 2
    // and finger at 1.5 give 0.5; a finger moved to 3 puts the spoon at 3.5.
    offset = {p.x - e.world.x, p.y - e.world.y};
    // A glide back to rest may still be running and would pull against the finger.
    tw::killTarget(gameObject());
    if (auto* picture = Spoon.get()) {
      tw::killTarget(picture);
      tw::rotateLocal(picture, {0, 0, 60}, 0.2f);
    }
  });
  eng::gestures::onTouchHeld(this, [this](const eng::TouchEvent& e) {
    if (!focus || !activated) return;
    eng::Vec3 p{e.world.x + offset.x, e.world.y + offset.y, 0};
    transform().setPosition(p);
    auto* b = bowl.get();
    if (!b) return;
    if (b->overlapPoint({p.x, p.y})) {
      inBowl = true;
      // A stroke is sideways travel since the last counted spot; vertical movement does not count.
      // If min_dist were 1 and prev_pos 0, x = 0.6 would do nothing, x = 1.1 would count and
      // become the new start, and going back to 0 would count again.
      if (std::fabs(prev_pos - p.x) > min_dist) {
        prev_pos = p.x;
        if (auto* controller = Bowl<S>::instance.get()) controller->Mix();
        if (!focus) return;  // the stroke that finished the stirring put the spoon back
      }
      if (auto* picture = Spoon.get()) {
        // The tilt begun at the grab may still be running and would overwrite the angle set below.
        tw::killTarget(picture);
        float local_x = transform().localPosition().x;
        // Leans the spoon by its place across the bowl: local x of -bowlHalfWidth gives 100
        // degrees, 0 gives 80 and +bowlHalfWidth gives 60.
        float z = (local_x + bowlHalfWidth) * -40.0f / (2 * bowlHalfWidth) + 100;
        picture->transform().setLocalEulerAngles({0, 0, z});
      }
    } else {
      // The start of the next stroke follows the spoon while it is outside, so that travel does
      // not add up to a stroke.
      prev_pos = p.x;
      eng::Vec3 centre = b->transform().position();
      float dx = p.x - centre.x, dy = p.y - centre.y;
      float width = b->bounds().max.x - b->bounds().min.x;
      // The limit is the full width from the centre: a bowl 4 wide lets go beyond 4, which is 2
      // past its side edge. inBowl keeps the spoon in hand on its first way from rest to the bowl.
      if (std::sqrt(dx * dx + dy * dy) > width && inBowl) ReleaseSpoon();
    }
  });
  eng::gestures::onTouchEnd(this, [this](const eng::TouchEvent&) {
    // Without the focus test, lifting a finger that never held the spoon would also send it to
    // rest.
    if (focus) ReleaseSpoon();
  });
}

template class Ingredient<hp_g2_s2>;
template class Ingredient<leo17_2>;
template class Bowl<hp_g2_s2>;
template class Bowl<leo17_2>;
template class StirringSpoon<hp_g2_s2>;
template class StirringSpoon<leo17_2>;

}  // namespace game

namespace {

template <class S, class R>
void describeDough(R& r) {
  r.field("current_stage", &S::current_stage)
      .field("tessa_anim", &S::tessa_anim)
      .field("mamaJosie_anim", &S::mamaJosie_anim)
      .field("help_transform", &S::help_transform)
      .method("NextStage", &S::NextStage)
      .method("Stage_4_0", &S::Stage_4_0)
      .method("Stage_5_0", &S::Stage_5_0);
}

template <class C, class R>
void describeIngredient(R& r) {
  r.field("stage", &C::stage)
      .field("product_in_bowl", &C::product_in_bowl)
      .field("actionSound", &C::actionSound)
      .field("delayActionSound", &C::delayActionSound)
      .field("anim", &C::anim)
      .method("Activate_product_in_bowl", &C::Activate_product_in_bowl);
}

// ActivateDoughInForm is registered so it can be called by name. Running state such as mix_count
// is left out.
template <class C, class R>
void describeBowl(R& r) {
  r.field("stage", &C::stage)
      .field("spoon_stirring", &C::spoon_stirring)
      .field("bowl_mix", &C::bowl_mix)
      .field("bowl_mix_sprts", &C::bowl_mix_sprts)
      .field("products_in_bowl", &C::products_in_bowl)
      .field("bubble", &C::bubble)
      .field("dough", &C::dough)
      .field("bowl_anim", &C::bowl_anim)
      .method("ActivateDoughInForm", &C::ActivateDoughInForm);
}

// Registers the settings and links; the state of a drag, such as focus, offset and prev_pos, stays
// private to the run.
template <class C, class R>
void describeSpoon(R& r) {
  r.field("stage", &C::stage)
      .field("Spoon", &C::Spoon)
      .field("bowl", &C::bowl)
      .field("bowlHalfWidth", &C::bowlHalfWidth)
      .field("min_dist", &C::min_dist)
      .field("glow", &C::glow);
}

}  // namespace

FB_COMPONENT(game::hp_g2_s2, "hp_g2_s2") { describeDough<game::hp_g2_s2>(r); }
FB_COMPONENT(game::leo17_2, "leo17_2") { describeDough<game::leo17_2>(r); }
FB_COMPONENT(game::MoveToBowl, "MoveToBowl") { describeIngredient<game::MoveToBowl>(r); }
FB_COMPONENT(game::MoveToBowl1, "MoveToBowl1") { describeIngredient<game::MoveToBowl1>(r); }
FB_COMPONENT(game::BowlController, "BowlController") { describeBowl<game::BowlController>(r); }
FB_COMPONENT(game::BowlController1, "BowlController1") { describeBowl<game::BowlController1>(r); }
FB_COMPONENT(game::SpoonStirring, "SpoonStirring") { describeSpoon<game::SpoonStirring>(r); }
FB_COMPONENT(game::SpoonStirring1, "SpoonStirring1") { describeSpoon<game::SpoonStirring1>(r); }
