// The cake twins: hp_g2_s4 (story 0) and leo17_4 (story 3), with the cake, the candles and
// decorations on the plate, and the piping bag. Ten pieces of work finish the cake: five candles,
// four decorations and the cream line.

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/input/Gestures.h"
#include "engine/tween/Tween.h"
#include "game/scenes/baking/Baking.h"

namespace game {

namespace tw = eng::tween;
using Zell::Audio::AudioController;
using Zell::Audio::StreamGroup;

// entry_6 fills index 6 of mom_sounds, inside the range about decorations. With release_on_lift
// false, lifting the piping bag leaves the playing sound alone.
const CakeTwin hp_g2_s4::kTwin{
    .entry_6 = "mh-20",
    .hint_group = StreamGroup::FX,
    .release_on_lift = false,
    .progress = "Hp_g3",
    .next = Zell::Scenes::hp_g3_s1,
};

// Here lifting the bag also releases the sound, and the hints play in the VOICE group; the opening
// still plays in FX.
const CakeTwin leo17_4::kTwin{
    .entry_6 = "mh-18",
    .hint_group = StreamGroup::VOICE,
    .release_on_lift = true,
    .progress = "Leo_g4",
    .next = Zell::Scenes::leo18_0,
};

// ---------------------------------------------------------------- the scene

template <class T>
CakeScene<T>::CakeScene()
    : mom_sounds{"mh-15", "||0.5", "mh-21", "||0.2", "mh-16", "||0.2", twin().entry_6, "||0.1", "mh-17", "mh-19"} {}

// Plays the full instruction list before any entry has been silenced. The hints start only after
// the 10 s delay, the first about 15 s into the scene, and 5 + 7.7 gives the later spacing.
template <class T>
void CakeScene<T>::start() {
  this->current_stage = stage_1;
  this->TalkAll(mom_sounds, StreamGroup::FX);
  // The hint comes 5 s after this, then every 12.7 s; each waits for the line that plays to end.
  this->invoke("CheckSpeak", 10, [this] { this->StartCheckSpeak(5, 7.7f); });
}

// Overwrites entries from through to, both included, with a minimal pause. They are not erased,
// because the fixed indexes in HelpSoundChooer must keep their meaning. The change lasts: a
// silenced instruction does not come back.
template <class T>
void CakeScene<T>::Silence(std::size_t from, std::size_t to) {
  for (std::size_t i = from; i <= to && i < mom_sounds.size(); ++i) mom_sounds[i] = "||0.001";
}

// Cuts the instruction list down to what is still to do and plays it. Entries 0-1 are the opening,
// 2 is about candles, 3-6 about decorations and 7-9 about the cream. Candles and decorations are
// dropped from the fourth piece on, the cream once its line is full.
template <class T>
void CakeScene<T>::HelpSoundChooer() {
  this->Hush();
  Silence(0, 1);
  if (auto* cake = Cake<T>::instance.get()) {
    if (cake->candle_count > 3) Silence(2, 2);
    if (cake->banana_count > 3) Silence(3, 6);
    if (cake->Cream_line() >= 1) Silence(7, 9);
  }
  // Once every instruction is done there is nothing left to say.
  bool anything = false;
  // An entry that does not begin with PAUSE is something to say. With pauses alone nothing is
  // played and the stored length is 0.
  for (auto& entry : mom_sounds) anything |= entry.rfind(AudioController::PAUSE, 0) != 0;
  last_hint_ = anything ? AudioController::PlaySound(mom_sounds, twin().hint_group) : 0;
}

// Plays the hint and hands back the length stored by HelpSoundChooer, 0 if there was nothing to
// say.
template <class T>
float CakeScene<T>::Hint() {
  HelpSoundChooer();
  return last_hint_;
}

template <class T>
void CakeScene<T>::LoadNextScene() {
  // CheckCake calls this for every count above 9, so the flag keeps a further piece from
  // scheduling the scene change again.
  if (leaving_) return;
  leaving_ = true;
  this->StopCheckSpeak();
  this->Step("StartNextScene", 0.5, &T::StartNextScene);
}

template <class T>
void CakeScene<T>::StartNextScene() {
  this->GoNext(twin().next, {twin().progress});
}

// The member templates are defined in this source file, so both twins must be instantiated here
// for other files to link against them.
template class CakeScene<hp_g2_s4>;
template class CakeScene<leo17_4>;

// ---------------------------------------------------------------- the cake

template <class S>
void Cake<S>::start() {
  // A collider that is already set is kept; the component's own one is just the fallback.
  if (!cake_collider) cake_collider = getComponent<eng::Collider2D>();
}

// Gives the nearest free spot of the item's kind and marks it as taken. The distance is measured
// from the item's current position, so the caller must move it to the drop point first. The call
// also counts the piece of work, so it must be made once per item.
template <class S>
eng::Vec2 Cake<S>::FindPostion(const eng::GameObject& item, bool isCandle) {
  auto& spots = isCandle ? candles_positions : decorations_positions;
  const eng::Vec3 at = item.transform().position();
  float best = 100;
  int best_index = -1;
  for (std::size_t i = 0; i < spots.size(); ++i) {
    const eng::Vec2 s = spots[i];
    // A taken spot holds zero_postion, compared exactly, so no real spot may have those
    // coordinates.
    if (s.x == zero_postion.x && s.y == zero_postion.y) continue;
    float d = std::hypot(s.x - at.x, s.y - at.y);
    // The strict comparison gives a tie to the first listed spot and leaves out spots 100 or more
    // away.
    if (d < best) {
      best = d;
      best_index = static_cast<int>(i);
    }
  }
  eng::Vec2 result{at.x, at.y};
  if (best_index < 0) {
    // The scene has fewer spots than items: the item stays where it was put.
    eng::log::error("CakeController: no free " + std::string(isCandle ? "candle" : "decoration") +
                    " spot for " + item.name());
  } else {
    result = spots[static_cast<std::size_t>(best_index)];
    spots[static_cast<std::size_t>(best_index)] = zero_postion;
  }
  // The piece counts even if no spot was free; otherwise a scene with too few spots could never
  // reach ten.
  CheckCake();
  ++(isCandle ? candle_count : banana_count);
  return result;
}

// Called for each candle or decoration by FindPostion and once by the piping bag for the full
// line: 5 + 4 + 1 = 10, and the tenth starts the scene change.
template <class S>
void Cake<S>::CheckCake() {
  ++cake_count;
  eng::log::info("cake_count= " + std::to_string(cake_count));
  if (cake_count > 9)
    if (auto* scene = S::instance.get()) scene->LoadNextScene();
}

template <class S>
eng::ui::Image* Cake<S>::creamImage() const {
  // Found by position, not by name: the first child of the cake's first child. Reordering the
  // children in the scene would break this.
  auto* holder = gameObject()->child(0);
  auto* line = holder ? holder->child(0) : nullptr;
  return line ? line->template getComponent<eng::ui::Image>() : nullptr;
}

template <class S>
float Cake<S>::Cream_line() const {
  auto* image = creamImage();
  // Without an image the line counts as empty, so the cream instruction stays in the hints.
  return image ? image->fillAmount() : 0;
}

// ---------------------------------------------------------------- a candle or a decoration

template <class S>
void CakeItem<S>::start() {
  // Remembers where the item lies and how it is tilted, which is where a drop off the cake sends
  // it back. Rotation around x and y is set to 0.
  eng::Vec3 p = transform().position();
  start_position = {p.x, p.y};
  start_z_rotation = transform().eulerAngles().z;
  transform().setPosition({p.x, p.y, p.z});
  transform().setEulerAngles({0, 0, start_z_rotation});
}

// The three handlers share focus: touch start sets it, and the other two do nothing without it, so
// a finger that began elsewhere cannot move this item.
template <class S>
void CakeItem<S>::onEnable() {
  eng::gestures::onTouchStart(this, [this](const eng::TouchEvent& e) {
    auto* scene = S::instance.get();
    if (isOnCake || !scene || scene->current_stage != stage) return;
    if (!e.picks(gameObject())) return;
    focus = true;
    // A return from an earlier failed drop may still be running and would pull the item away from
    // the finger.
    tw::killTarget(gameObject());
    if (isCandle) tw::rotate(gameObject(), {0, 0, 0}, 0.1f);
  });
  eng::gestures::onTouchHeld(this, [this](const eng::TouchEvent& e) {
    if (!focus) return;
    transform().setPosition({e.world.x, e.world.y, 0});
  });
  eng::gestures::onTouchEnd(this, [this](const eng::TouchEvent& e) {
    if (!focus) return;
    focus = false;
    auto* cake = Cake<S>::instance.get();
    auto* collider = cake ? cake->cake_collider.get() : nullptr;
    // The finger's position decides, not the outline of the item.
    if (collider && collider->overlapPoint({e.world.x, e.world.y})) {
      isOnCake = true;
      if (auto* scene = S::instance.get()) scene->Hush();
      else AudioController::Release(true);
      // Must come before FindPostion, which looks for the spot nearest to the item's position.
      transform().setPosition({e.world.x, e.world.y, 0});
      eng::Vec2 spot = cake->FindPostion(*gameObject(), isCandle);
      transform().setPosition({spot.x, spot.y, 0});
      AudioController::PlaySound(isCandle ? "sveshi" : "yabloki", StreamGroup::FX);
    } else {
      tw::move(gameObject(), {start_position.x, start_position.y, 0}, 0.1f);
      tw::rotate(gameObject(), {0, 0, start_z_rotation}, 0.1f);
    }
  });
}

// ---------------------------------------------------------------- the piping bag

template <class S>
void PipingBag<S>::Init() {
  // The picture's move to its drawing place may still be running after a quick tap. It has to be
  // stopped first, or it would shift the picture again after the reset.
  if (auto* picture = Cream.get()) {
    tw::killTarget(picture);
    picture->transform().setLocalPosition({0, 0, 0});
  }
  transform().setLocalPosition(kRest);
}

template <class S>
void PipingBag<S>::onEnable() {
  eng::gestures::onTouchStart(this, [this](const eng::TouchEvent& e) {
    // Once the line is full the bag can no longer be picked up.
    if (cream_line_is_full || !e.picks(gameObject())) return;
    if (auto* scene = S::instance.get()) scene->Hush();
    else AudioController::Release(true);
    focus = true;
    // Shifts the picture inside the bag while it is held; Init undoes this on lifting.
    if (auto* picture = Cream.get()) tw::moveLocal(picture, {1.4f, -1.3f, 0}, 0.1f);
  });
  eng::gestures::onTouchHeld(this, [this](const eng::TouchEvent& e) {
    if (focus) Held(e);
  });
  eng::gestures::onTouchEnd(this, [this](const eng::TouchEvent&) {
    if (!focus) return;
    if (S::kTwin.release_on_lift) AudioController::Release(true);
    focus = false;
    is_on_CreamArea = false;
    start_draw_cream = false;
    if (!cream_line_is_full)
      if (auto* image = CreamImage.get()) image->setFillAmount(0);
    Init();
  });
}

template <class S>
void PipingBag<S>::Held(const eng::TouchEvent& e) {
  transform().setPosition({e.world.x - 2, e.world.y, 0});
  // After the line is full the bag still follows the finger but draws nothing, so the line is
  // counted once.
  if (cream_line_is_full) return;
  auto* nozzle = overlap_point.get();
  eng::Vec3 tip = nozzle ? nozzle->transform().position() : transform().position();
  bool on_area = false;
  // Several colliders may lie under the nozzle, so all of them are looked through for the area.
  for (auto* c : eng::Physics2D::overlapPointAll({tip.x, tip.y}))
    if (c && c->gameObject()->name() == "CreamArea") on_area = true;
  is_on_CreamArea = on_area;
  if (on_area) {
    // The direction is chosen on entering the area and kept until the nozzle leaves or the finger
    // lifts; later moves across 0.5 do not turn it round.
    if (!start_draw_cream) {
      start_draw_cream = true;
      is_left_to_right = tip.x < 0.5f;
      if (auto* image = CreamImage.get()) image->fill_origin = is_left_to_right ? 0 : 1;
    }
    ExtendLine(e.world.x);
  } else if (start_draw_cream) {
    start_draw_cream = false;
    if (auto* image = CreamImage.get()) image->setFillAmount(0);
  }
}

// Sets the line's length from the finger's x. With a kLineWidth of 4.25, x = 1.7 fills 0.4 from
// the left or 0.6 from the right. Past 0.8, meaning x above 3.4 or below 0.85, the rest is filled
// in and the piece is counted.
template <class S>
void PipingBag<S>::ExtendLine(float x) {
  if (!creamSound) CreamSound();
  float fill = is_left_to_right ? x / kLineWidth : 1 - x / kLineWidth;
  auto* image = CreamImage.get();
  if (image) image->setFillAmount(fill);
  if (fill > 0.8f) {
    if (image) image->setFillAmount(1);
    cream_line_is_full = true;
    if (auto* cake = Cake<S>::instance.get()) cake->CheckCake();
  }
}

// Plays the sound and keeps creamSound set until 0.05 s before its end, so that drawing on starts
// it again almost without a gap. A clip of 1.2 s frees the flag after about 1.15 s.
template <class S>
void PipingBag<S>::CreamSound() {
  float length = AudioController::PlaySound("kpem", StreamGroup::FX);
  creamSound = true;
  // An older countdown must not clear the flag while the new clip is playing.
  this->stopSequence("CreamSound");
  // The bag and the time are passed as parameters because a coroutine keeps its own copies of
  // those, whereas captures would vanish with the temporary lambda.
  this->startSequence(
      [](PipingBag* self, float until) -> eng::Routine {
        float counter = 0;
        while (counter < until) {
          co_await eng::wait::nextFrame();
          counter += eng::Time::deltaTime();
        }
        self->creamSound = false;
      }(this, length - 0.05f),
      "CreamSound");
}

template class Cake<hp_g2_s4>;
template class Cake<leo17_4>;
template class CakeItem<hp_g2_s4>;
template class CakeItem<leo17_4>;
template class PipingBag<hp_g2_s4>;
template class PipingBag<leo17_4>;

}  // namespace game

namespace {

// The strings are the registered names and stand apart from the C++ identifiers, so renaming a
// member does not rename its entry.
template <class S, class R>
void describeCakeScene(R& r) {
  r.field("current_stage", &S::current_stage)
      .field("component_counter", &S::component_counter)
      .method("LoadNextScene", &S::LoadNextScene);
}

template <class C, class R>
void describeCake(R& r) {
  r.field("candles_positions", &C::candles_positions)
      .field("decorations_positions", &C::decorations_positions)
      .field("zero_postion", &C::zero_postion)
      .field("cake_collider", &C::cake_collider)
      .method("CheckCake", &C::CheckCake);
}

template <class C, class R>
void describeItem(R& r) {
  r.field("stage", &C::stage).field("isCandle", &C::isCandle);
}

template <class C, class R>
void describeBag(R& r) {
  r.field("stage", &C::stage)
      .field("Cream", &C::Cream)
      .field("overlap_point", &C::overlap_point)
      .field("CreamImage", &C::CreamImage);
}

}  // namespace

// Both types of a twin pair go through the same describe function, so a field added there is
// registered for both.
FB_COMPONENT(game::hp_g2_s4, "hp_g2_s4") { describeCakeScene<game::hp_g2_s4>(r); }
FB_COMPONENT(game::leo17_4, "leo17_4") { describeCakeScene<game::leo17_4>(r); }
FB_COMPONENT(game::CakeController, "CakeController") { describeCake<game::CakeController>(r); }
FB_COMPONENT(game::CakeController1, "CakeController1") { describeCake<game::CakeController1>(r); }
FB_COMPONENT(game::MoveToCake, "MoveToCake") { describeItem<game::MoveToCake>(r); }
FB_COMPONENT(game::MoveToCake1, "MoveToCake1") { describeItem<game::MoveToCake1>(r); }
FB_COMPONENT(game::CreamHolder, "CreamHolder") { describeBag<game::CreamHolder>(r); }
FB_COMPONENT(game::CreamHolder1, "CreamHolder1") { describeBag<game::CreamHolder1>(r); }
