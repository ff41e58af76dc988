// leo15_1: Mama and the children plan a book show for Papa; Ririre fetches the books and drops them,
// and the child puts the twelve books on the shelf of their colour.

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Physics2D.h"
#include "engine/tween/Tween.h"
#include "game/scenes/books/Books.h"

namespace game {

using eng::tween::Ease;
namespace tw = eng::tween;

namespace {

// Runs a spoken dialogue and then a sorting game, with leo15_1 as the timer and the books as touch
// targets. Dialogue steps chain through Step by the length of the line, except that the chain
// pauses while Ririre fetches the books and resumes when his animation calls TessaSay_3.
// StartSorting then sets we_can_drag_books, which a book reads when it is touched. A dropped book
// goes to Cupboard or back home and may make Mama speak; when Cupboard is full it calls
// EveryoneLaughs, which leads to the closing lines and the next scene.
constexpr std::uint32_t kDefaultLayerOnly = 1u << 0;

}  // namespace

// ---------------------------------------------------------------- dialogue

void leo15_1::start() { Step("TessaSay_1", 0.5, &leo15_1::TessaSay_1); }

void leo15_1::TessaSay_1() {
  current_stage = dialogue;
  trigger(Tessa_anim, "idle_talk");
  Step("HippoMammaSay_1", Say("hp-63"), &leo15_1::HippoMammaSay_1);
}

void leo15_1::HippoMammaSay_1() {
  trigger(Tessa_anim, "exit");
  trigger(Hippo_mama_anim, "idle_talk");
  Step("TessaSay_2", Say("mh-40"), &leo15_1::TessaSay_2);
}

void leo15_1::TessaSay_2() {
  trigger(Tessa_anim, "idle_talk");
  trigger(Hippo_mama_anim, "exit");
  Step("HippoMammaSay_2", Say("hp-64"), &leo15_1::HippoMammaSay_2);
}

void leo15_1::HippoMammaSay_2() {
  trigger(Tessa_anim, "exit");
  trigger(Hippo_mama_anim, "idle_talk");
  Step("GeeSay_1", Say("mh-41"), &leo15_1::GeeSay_1);
}

void leo15_1::GeeSay_1() {
  trigger(Hippo_mama_anim, "exit");
  trigger(Gee_anim, "joy_2");
  Step("GeeRunsForBooks", Say("j-14"), &leo15_1::GeeRunsForBooks);
}

void leo15_1::GeeRunsForBooks() {
  current_stage = fetching_books;
  trigger(Gee_anim, "run");
  turnAround(Gee);
  // The moves are nested so that one starts when the last has ended. No Step is scheduled in this
  // method: the dialogue waits for TessaSay_3 to be called from the animation.
  tw::move(Gee, {-9.9f, -1.75f, 0}, 2).ease(Ease::Linear).onComplete([this] {
    trigger(Gee_anim, "neset_knigi");
    turnAround(Gee);
    if (auto* g = Gee.get())
      if (auto* pile = g->find("books_in_hands")) pile->setActive(true);
    tw::move(Gee, {-5.7f, -3.1f, 0}, 2).ease(Ease::Linear).onComplete([this] {
      trigger(Gee_anim, "neset_knigi_spotk");
      // Ririre is already at x -5.7, so this move only holds him there for 0.5 s before he slides
      // on to -5.
      tw::moveX(Gee, -5.7f, 0.5f).ease(Ease::Linear).onComplete(
          [this] { tw::moveX(Gee, -5, 0.9f).ease(Ease::Linear); });
    });
  });
}

// Reached from Ririre's stumbling animation.
void leo15_1::TessaSay_3() {
  // A second call would schedule the rest of the dialogue again, with two chains talking at once,
  // so only the first one counts.
  if (tessa_said_3_) return;
  tessa_said_3_ = true;
  current_stage = dialogue_2;
  trigger(Gee_anim, "exit");
  trigger(Tessa_anim, "idle_talk");
  Step("HippoMammaSay_3", Say("hp-65"), &leo15_1::HippoMammaSay_3);
}

void leo15_1::HippoMammaSay_3() {
  trigger(Tessa_anim, "exit");
  trigger(Hippo_mama_anim, "idle_talk");
  Step("GeeSay_2", Say("mh-42"), &leo15_1::GeeSay_2);
}

void leo15_1::GeeSay_2() {
  trigger(Hippo_mama_anim, "exit");
  trigger(Gee_anim, "joy_2");
  Step("HippoMammaSay_4", Say("j-1"), &leo15_1::HippoMammaSay_4);
}

void leo15_1::HippoMammaSay_4() {
  trigger(Gee_anim, "exit");
  trigger(Hippo_mama_anim, "idle_talk");
  Step("HippoMammaSay_5", Say("mh-43"), &leo15_1::HippoMammaSay_5);
}

void leo15_1::HippoMammaSay_5() {
  trigger(Hippo_mama_anim, "idle_talk");
  Step("StartSorting", Say("mh-44"), &leo15_1::StartSorting);
}

// ---------------------------------------------------------------- sorting

void leo15_1::StartSorting() {
  HippoMammaIdle();
  StopTalking();
  hint_period_ = 8;
  // The first hint comes after 12 s and later ones follow hint_period_: at 12, 20 and 28 s if the
  // line is shorter than 8 s. A remark from Mama restarts this count.
  Step("BookDragHelp", 12, &leo15_1::BookDragHelp);
  we_can_drag_books = true;
  current_stage = sorting;
}

void leo15_1::BookDragHelp() {
  ++hints;
  trigger(Hippo_mama_anim, "idle_talk");
  const float line = Say("mh-44");
  // Mama stops gesturing when the line ends, while the next hint is timed separately below.
  // Whoever interrupts her has to cancel both steps.
  Step("HippoMammaIdle", line, &leo15_1::HippoMammaIdle);
  // Repeats at its period, but never before the line is over (it is longer in some languages).
  Step("BookDragHelp", std::max(hint_period_, line), &leo15_1::BookDragHelp);
}

void leo15_1::HippoMammaIdle() { trigger(Hippo_mama_anim, "exit"); }

void leo15_1::MamaRemark(const char* line) {
  // Shared end of praise and correction. Callers cancel the two pending steps and start the
  // talking animation first; this part cuts off the current line, speaks the new one and sets both
  // timers again.
  StopTalking();
  float length = Say(line);
  hint_period_ = 10;
  // At least 12 s of quiet after a remark, counted from its start, then 10 s between hints instead
  // of 8.
  Step("BookDragHelp", std::max(12.0f, length), &leo15_1::BookDragHelp);
  Step("HippoMammaIdle", length, &leo15_1::HippoMammaIdle);
}

void leo15_1::HippoMammaSay_6() {
  ++praises;
  Cancel("BookDragHelp");
  // Left in place, the idle step of an earlier line would end Mama's talking animation in the
  // middle of this praise.
  Cancel("HippoMammaIdle");
  // Drops an "exit" that may still be waiting, so that it cannot undo the "idle_talk" set next.
  if (auto* a = Hippo_mama_anim.get()) a->resetTrigger("exit");
  trigger(Hippo_mama_anim, "idle_talk");
  const float v = eng::Random::value();
  // Four equal bands: a draw of 0.6 is past 0.5 but under 0.75 and gives "mh-47".
  MamaRemark(v < 0.25f ? "mh-45" : v < 0.5f ? "mh-46" : v < 0.75f ? "mh-47" : "mh-48");
}

void leo15_1::HippoMammaSay_7() {
  ++corrections;
  Cancel("BookDragHelp");
  Cancel("HippoMammaIdle");
  if (auto* a = Hippo_mama_anim.get()) a->resetTrigger("exit");
  trigger(Hippo_mama_anim, "idle_talk");
  StopTalking();
  const float v = eng::Random::value();
  // Three nearly equal bands: a draw of 0.5 gives "mh-50".
  MamaRemark(v < 0.33f ? "mh-49" : v < 0.66f ? "mh-50" : "mh-51");
}

// ---------------------------------------------------------------- all shelves full

void leo15_1::EveryoneLaughs() {
  current_stage = all_shelved;
  // Runs inside the drop of the last book, through PutBookOnShelf. Book::Drop may still ask for a
  // praise after this returns, which is why the closing line waits 2 s and cleans up first.
  we_can_drag_books = false;
  trigger(Tessa_anim, "joy_3");
  trigger(Gee_anim, "joy_3");
  Step("HippoMammaSay_8", 2, &leo15_1::HippoMammaSay_8);
}

void leo15_1::HippoMammaSay_8() {
  // A praise for the last book sets both steps anew after EveryoneLaughs. They are cancelled here,
  // long before that hint's 12 s are up, so no sorting hint breaks into the ending.
  Cancel("BookDragHelp");
  Cancel("HippoMammaIdle");
  // A praise for the last book may still be playing: the closing lines do not talk over it.
  StopTalking();
  if (auto* a = Hippo_mama_anim.get()) a->resetTrigger("exit");
  trigger(Hippo_mama_anim, "idle_talk");
  Step("TessaThinks", Say("mh-52"), &leo15_1::TessaThinks);
}

void leo15_1::TessaThinks() {
  trigger(Hippo_mama_anim, "exit");
  trigger(Tessa_anim, "dumaet");
  Say("hp-66");
  // The length of "hp-66" is not used: Tessa's next line follows after a fixed 2 s.
  Step("TessaSay_5", 2, &leo15_1::TessaSay_5);
}

void leo15_1::TessaSay_5() {
  trigger(Tessa_anim, "idle_talk");
  Step("HippoMammaSay_9", Say("hp-67"), &leo15_1::HippoMammaSay_9);
}

void leo15_1::HippoMammaSay_9() {
  trigger(Tessa_anim, "exit");
  trigger(Hippo_mama_anim, "idle_talk");
  const float line = Say("mh-53");
  Step("HippoMammaIdle", line, &leo15_1::HippoMammaIdle);
  // Half a second after Mama falls silent, so her last line is heard in full before the scene
  // changes.
  Step("LoadNextScene", line + 0.5, &leo15_1::LoadNextScene);
}

void leo15_1::LoadNextScene() { GoNext(Zell::Scenes::leo16_1, {"Leo_g1", "Leo_g2"}); }

// ---------------------------------------------------------------- a book

void Book::start() {
  // The home place for Return, read before any drag. Only x and y are kept; Return leaves z as it
  // finds it.
  start_pos = {transform().position().x, transform().position().y};
  start_rotation = transform().eulerAngles();
  if (!spr_rndr) spr_rndr = gameObject()->getComponent<eng::SpriteRenderer>();
  if (auto* r = spr_rndr.get()) r->setSortingLayerName("Layer_5");
}

void Book::onEnable() {
  // Only this handler asks whether the finger is on the book. The other three rely on we_can_drag,
  // so it must be set here alone and cleared when the touch is over.
  eng::gestures::onTouchStart(this, [this](const eng::TouchEvent& e) {
    auto* s = leo15_1::instance.get();
    if (placed_ || !s || !s->we_can_drag_books || !e.picks(gameObject())) return;
    we_can_drag = true;
    Lift();
  });
  eng::gestures::onDrag(this, [this](const eng::TouchEvent& e) {
    if (!we_can_drag || placed_) return;
    pos = e.world;
    // The book is held beside the finger, not under it: with the default offset a finger at (2, 1)
    // puts the book at (1.25, 1.75).
    transform().setPosition(pos + posOffset);
  });
  eng::gestures::onDragEnd(this, [this](const eng::TouchEvent& e) {
    if (!we_can_drag || placed_) return;
    Drop(e);
  });
  eng::gestures::onTouchEnd(this, [this](const eng::TouchEvent&) {
    // Serves a touch that ends without a drop, such as a tap: the book goes home and Mama says
    // nothing. After Drop we_can_drag is already false, so a drop is not handled twice.
    if (placed_ || !we_can_drag) return;
    we_can_drag = false;
    Return();
  });
}

void Book::Lift() {
  tw::move(gameObject(), transform().position() + posOffset, 0.1f);
  tw::scale(gameObject(), 2, 0.2f);
  tw::rotate(gameObject(), {0, 0, 0}, 0.2f);
  if (auto* r = spr_rndr.get()) r->setSortingOrder(100);
}

void Book::Drop(const eng::TouchEvent& e) {
  // The finger decides, not the book, which hangs beside it. The mask leaves only layer 0, so
  // colliders on other layers are not found.
  auto* hit = eng::Physics2D::overlapPoint({e.world.x, e.world.y}, kDefaultLayerOnly);
  auto* s = leo15_1::instance.get();
  // A shelf is recognised by its object name, which must equal shelf_type exactly. Hitting nothing
  // counts as a wrong drop, like a wrong shelf.
  if (hit && hit->gameObject()->name() == shelf_type) {
    // From here the touch handlers ignore this book, so it cannot be pulled off the shelf again.
    placed_ = true;
    we_can_drag = false;
    SceneScriptBase::Effect("KnigStay");
    if (auto* shelves = Cupboard::instance.get()) shelves->PutBookOnShelf(*gameObject(), shelf_type);
    // Praise is left to chance, about one right book in two, while a wrong drop below is answered
    // each time. It comes after the shelving, so the last book has already started the ending.
    if (eng::Random::value() > 0.5f && s) s->HippoMammaSay_6();
    return;
  }
  we_can_drag = false;
  Return();
  if (s) s->HippoMammaSay_7();
}

void Book::Return() {
  tw::move(gameObject(), {start_pos.x, start_pos.y, transform().position().z}, 0.5f);
  tw::rotate(gameObject(), start_rotation, 0.2f);
  tw::scale(gameObject(), 1, 0.2f);
  // Back below the 100 of a lifted book, so the next one picked up is drawn over it.
  if (auto* r = spr_rndr.get()) r->setSortingOrder(50);
}

// ---------------------------------------------------------------- the shelves

void Cupboard::PutBookOnShelf(eng::GameObject& book, const std::string& shelf) {
  std::vector<eng::Handle<eng::GameObject>>* list = nullptr;
  eng::Vec2 first{};
  // Picks the list and its first place together. An unknown name leaves list null: a warning is
  // logged and the book is only scaled back to 1.
  if (shelf == "yellow_shelf") list = &yellow_books, first = yellow_books_pos;
  else if (shelf == "green_shelf") list = &green_books, first = green_books_pos;
  else if (shelf == "blue_shelf") list = &blue_books, first = blue_books_pos;
  else eng::log::warning("Cupboard: no shelf named " + shelf);
  if (list) {
    // The size before the book is added is its place in the row. With a book_steep of 0.5 the
    // third book has n = 2, so it stands 1.0 left of the first and gets sorting order 12.
    const auto n = static_cast<float>(list->size());
    tw::move(&book, {first.x - book_steep * n, first.y, book.transform().position().z}, 0.2f);
    // The upper bound is left out, so the tilt is a whole number of degrees from -5 to 4.
    tw::rotate(&book, {0, 0, static_cast<float>(eng::Random::range(-5, 5))}, 0.2f);
    if (auto* r = book.getComponent<eng::SpriteRenderer>()) r->setSortingOrder(static_cast<int>(n) + 10);
    if (auto* b = book.getComponent<Book>()) b->setEnabled(false);
    list->push_back(&book);
  }
  // Must follow the push_back above, or the twelfth book would not be counted and the game would
  // not end.
  if (full())
    if (auto* s = leo15_1::instance.get()) s->EveryoneLaughs();
  tw::scale(&book, 1, 0.2f);
}

// ---------------------------------------------------------------- Ririre's stumble

void RirireController_15::BooksOn() {
  tw::moveX(toyCar, -1.9f, 0.2f).ease(Ease::Linear);
  if (auto* g = gameObject()->find("books_in_hands")) g->setActive(false);
  if (books_on_gee_anim) books_on_gee_anim->setActive(true);
  tw::delayedCall(this, 0.3f, [this] { startSequence(BookSounds(), "BookSounds"); });
}

eng::Routine RirireController_15::BookSounds() {
  // Each thud after its own delay from the same moment, so they tumble over each other.
  std::vector<float> at;
  // k is a member and stays at 5 afterwards, so a second run draws no delays and makes no sound.
  for (; k < 5; ++k) at.push_back(eng::Random::range(0.1f, 0.3f));
  std::sort(at.begin(), at.end());
  float waited = 0;
  for (float t : at) {
    // Delays count from the start, so only the difference is waited: 0.12 and 0.25 give waits of
    // 0.12 and 0.13 s. Without the sort a difference could be negative.
    co_await eng::wait::realtime(t - waited);
    waited = t;
    // "Knig" followed by a number drawn from 1 to 4.
    static const char* const kThuds[] = {"Knig1", "Knig2", "Knig3", "Knig4"};
    // The draw is 1 to 4, and taking one off turns it into an index from 0 to 3.
    SceneScriptBase::Effect(kThuds[eng::Random::range(1, 5) - 1]);
  }
}

void RirireController_15::ChangeBooks() {
  if (books_on_gee_anim) books_on_gee_anim->setActive(false);
  if (books_on_scene) books_on_scene->setActive(true);
}

void RirireController_15::TessaSay_3() {
  // Passes the animation event on to the scene, which ignores repeats. Nothing happens if the
  // scene object is gone.
  if (auto* s = leo15_1::instance.get()) s->TessaSay_3();
}

}  // namespace game

FB_COMPONENT(game::leo15_1, "leo15_1") {
  using S = game::leo15_1;
  r.field("current_stage", &S::current_stage)
      .field("Hippo_mama", &S::Hippo_mama)
      .field("Tessa", &S::Tessa)
      .field("Gee", &S::Gee)
      .field("Hippo_mama_anim", &S::Hippo_mama_anim)
      .field("Tessa_anim", &S::Tessa_anim)
      .field("Gee_anim", &S::Gee_anim)
      .field("we_can_drag_books", &S::we_can_drag_books)
      .method("TessaSay_3", &S::TessaSay_3)
      .method("EveryoneLaughs", &S::EveryoneLaughs);
}

FB_COMPONENT(game::Book, "Book") {
  r.field("shelf_type", &game::Book::shelf_type)
      .field("posOffset", &game::Book::posOffset)
      .field("spr_rndr", &game::Book::spr_rndr);
}

FB_COMPONENT(game::Cupboard, "Cupboard") {
  using C = game::Cupboard;
  r.field("yellow_books_pos", &C::yellow_books_pos)
      .field("green_books_pos", &C::green_books_pos)
      .field("blue_books_pos", &C::blue_books_pos)
      .field("book_steep", &C::book_steep);
}

FB_COMPONENT(game::RirireController_15, "RirireController_15") {
  using R = game::RirireController_15;
  // The quoted names are separate from the C++ ones: renaming a method in code does not change the
  // name it is registered under.
  r.field("books_on_gee_anim", &R::books_on_gee_anim)
      .field("books_on_scene", &R::books_on_scene)
      .field("toyCar", &R::toyCar)
      .method("BooksOn", &R::BooksOn)
      .method("ChangeBooks", &R::ChangeBooks)
      .method("TessaSay_3", &R::TessaSay_3);
}
