// leo16_1: the child leafs through the family album and drags two photos of Papa into the frames;
// leo16_2: Mama and the children are ready and go off to bake the cake.

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics2D.h"
#include "engine/tween/Tween.h"
#include "game/scenes/books/Books.h"

namespace game {

using eng::tween::Ease;
namespace tw = eng::tween;

// ---------------------------------------------------------------- leo16_1

void leo16_1::start() { Step("Intro", 0.5, &leo16_1::Intro); }

// Say returns the length of the line, and the album stays locked for that long. Page turns and
// photo drags both check this flag.
void leo16_1::Intro() {
  const float line = Say("hp-68");
  tw::delayedCall(this, line, [this] { we_can_use_album = true; });
}

// Photo::DragEnd calls this for a right photo dropped on a frame. The first call shows the hand,
// the second ends the scene; the count is raised before it is compared.
void leo16_1::AddPhoto() {
  ++photo_count;
  if (photo_count == 1) {
    StopTalking();
    Say("hp-70");
    if (handHelper) {
      handHelper->setActive(true);
      // The delayed call keeps its own copy of the handle and tests it, because the hand may be
      // gone when the six seconds are over.
      eng::Handle<eng::GameObject> hand = handHelper;
      tw::delayedCall(this, 6, [hand] {
        if (hand) hand->setActive(false);
      });
    }
  } else if (photo_count == 2) {
    // Locked before the closing line starts, so no page can be turned and no further photo taken
    // while it plays.
    we_can_use_album = false;
    // The task is done: the pointing hand goes even if its six seconds are not up.
    if (handHelper) handHelper->setActive(false);
    // The praise for the first photo may still be playing.
    StopTalking();
    const float line = Say("hp-73");
    tw::delayedCall(this, line, [] { GoNext(Zell::Scenes::leo16_2, {"Leo_g3"}); });
  }
}

// Leaves photo_count and the album lock alone, so the child can try again at once, even while the
// line plays.
void leo16_1::WrongPhoto() {
  ++wrong_photos;
  eng::log::info("WrongPhoto");
  StopTalking();
  Say("hp-69");
}

// ---------------------------------------------------------------- the album

void AlbumController::show(const eng::Handle<eng::SpriteRenderer>& r, const std::string& sprite) {
  if (auto* live = r.get()) live->setSprite(sprite);
}

// The sprites lie in one flat list, four to a spread: spread 2, slot 3 is index 4 * 2 + 3 = 11. An
// index outside the list gives a static empty string, so the returned reference stays valid in
// that case too.
const std::string& AlbumController::spriteOf(int spread, int slot) const {
  static const std::string none;
  const int i = 4 * spread + slot;
  return i >= 0 && i < static_cast<int>(photos_sprites.size()) ? photos_sprites[static_cast<std::size_t>(i)] : none;
}

// Slots `first` and `first + 1` of `spread` on a pair of renderers.
void AlbumController::showSlots(const std::vector<eng::Handle<eng::SpriteRenderer>>& slots, int first, int spread) {
  // At most two renderers are filled, so main_photos can be passed whole to update just its left
  // pair. With first = 2 and spread 1 the sprites are numbers 6 and 7.
  for (std::size_t k = 0; k < slots.size() && k < 2; ++k) show(slots[k], spriteOf(spread, first + static_cast<int>(k)));
}

// The two fake pages start folded to zero width; a turn unfolds one of them in its second half.
void AlbumController::start() {
  current_page = 0;
  for (int k = 0; k < 4 && k < static_cast<int>(main_photos.size()); ++k) show(main_photos[static_cast<std::size_t>(k)], spriteOf(0, k));
  for (auto* fake : {&fake_page_left, &fake_page_right})
    if (auto* g = fake->get()) g->transform().setLocalScale({0, 1, 1});
}

void AlbumController::onEnable() {
  eng::gestures::onTouchStart(this, [this](const eng::TouchEvent& e) {
    auto* scene = leo16_1::instance.get();
    // A tap during a turn is dropped, not queued, since both turn methods set isFliped until their
    // second tween ends.
    if (!scene || !scene->we_can_use_album || isFliped || !e.picked) return;
    if (e.pickedName == "L") {
      eng::log::info("tap on left page");
      TurnBack();
    } else if (e.pickedName == "R") {
      eng::log::info("tap on right page");
      TurnForward();
    }
  });
}

// pages_count is the index of the last spread, not the number of spreads: with 3 there are spreads
// 0 to 3, and a turn from 3 does nothing. current_page moves on at once, so the callbacks work
// with the saved s.
void AlbumController::TurnForward() {
  const int s = current_page;
  if (s >= pages_count) return;
  current_page = s + 1;
  // The right half of the main photos starts at the third renderer. The min keeps the start
  // iterator inside a list that has fewer than two.
  std::vector<eng::Handle<eng::SpriteRenderer>> main_right(main_photos.begin() + std::min<std::size_t>(2, main_photos.size()), main_photos.end());
  // The turning page takes over the old right pair at full width before the main renderers get the
  // next pair. Folding it away then uncovers the new photos.
  showSlots(right_photos, 2, s);
  if (auto* g = page_right.get()) g->transform().setLocalScale({1, 1, 1});
  showSlots(main_right, 2, s + 1);
  isFliped = true;
  tw::scaleX(page_right, 0, page_flip_time).ease(Ease::Linear).onComplete([this, s] {
    // Second half of the turn: the fake left page unfolds with the new left pair, while the main
    // left pair keeps the old sprites until the page is fully open.
    showSlots(fake_left, 0, s + 1);
    tw::scaleX(fake_page_left, 1, page_flip_time).ease(Ease::Linear).onComplete([this, s] {
      isFliped = false;
      if (auto* g = fake_page_left.get()) g->transform().setLocalScale({0, 1, 1});
      showSlots(main_photos, 0, s + 1);
    });
  });
}

// The mirror of TurnForward. Going back from spread 2, the left page folds away with sprites 8 and
// 9, the main left pair gets 4 and 5, and the fake right page unfolds with 6 and 7.
void AlbumController::TurnBack() {
  const int s = current_page;
  if (s < 1) return;
  current_page = s - 1;
  std::vector<eng::Handle<eng::SpriteRenderer>> main_right(main_photos.begin() + std::min<std::size_t>(2, main_photos.size()), main_photos.end());
  showSlots(left_photos, 0, s);
  if (auto* g = page_left.get()) g->transform().setLocalScale({1, 1, 1});
  showSlots(main_photos, 0, s - 1);
  isFliped = true;
  // main_right is captured by value because the local vector is gone by the time the tweens end.
  tw::scaleX(page_left, 0, page_flip_time).ease(Ease::Linear).onComplete([this, s, main_right] {
    showSlots(fake_right, 2, s - 1);
    tw::scaleX(fake_page_right, 1, page_flip_time).ease(Ease::Linear).onComplete([this, s, main_right] {
      isFliped = false;
      if (auto* g = fake_page_right.get()) g->transform().setLocalScale({0, 1, 1});
      showSlots(main_right, 2, s - 1);
    });
  });
}

// The slot is the seventh character of the object's name: "photo_2" on spread 1 gives 2 + 4 * 1 =
// 6. The list itself is changed, so the slot still shows the watermark when the child leafs back
// to this spread.
void AlbumController::ReplaceSprite(const std::string& photo_name) {
  if (photo_name.size() < 7 || photo_name[6] < '0' || photo_name[6] > '3') {
    eng::log::warning("AlbumController: no slot digit in the name " + photo_name);
    return;
  }
  const int i = (photo_name[6] - '0') + 4 * current_page;
  if (i < static_cast<int>(photos_sprites.size())) photos_sprites[static_cast<std::size_t>(i)] = watermark;
}

// ---------------------------------------------------------------- a photo slot

// The file name of the shown sprite ("2_papa_fishing" for "Sprites/Props/Books/2_papa_fishing").
std::string Photo::spriteName() const {
  const auto* r = spr_rnd.get();
  if (!r || !r->sprite()) return {};
  const std::string& path = r->sprite()->path().empty() ? r->sprite()->name() : r->sprite()->path();
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Without an album object only the scene's flag counts. While a page turns, no photo can be picked
// up, moved or dropped.
bool Photo::usable() {
  auto* scene = leo16_1::instance.get();
  auto* album = AlbumController::instance.get();
  return scene && scene->we_can_use_album && (!album || !album->isFliped);
}

// Remembers the resting place and parent that DragEnd restores after every drop.
void Photo::start() {
  start_pos = transform().localPosition();
  start_rotation = transform().localEulerAngles();
  start_parent = gameObject()->parent();
  if (!spr_rnd) spr_rnd = gameObject()->getComponent<eng::SpriteRenderer>();
}

void Photo::onEnable() {
  eng::gestures::onDragStart(this, [this](const eng::TouchEvent& e) { DragStart(e); });
  eng::gestures::onDrag(this, [this](const eng::TouchEvent& e) { Drag(e); });
  eng::gestures::onDragEnd(this, [this](const eng::TouchEvent& e) { DragEnd(e); });
}

void Photo::DragStart(const eng::TouchEvent& e) {
  if (!usable()) return;
  auto* album = AlbumController::instance.get();
  // page holds the spread on which this slot was last emptied. The same four Photo objects serve
  // each spread, so the slot is locked only while that spread is open and can be used again on
  // another.
  isMovable = page != (album ? album->current_page : 0);
  held_ = false;
  if (isMovable && e.picks(gameObject())) {
    held_ = true;
    // Taken out of the album while it is dragged; DragEnd puts it back under start_parent.
    gameObject()->setParent(nullptr, true);
    tw::rotate(gameObject(), {0, 0, 0}, 0.2f);
  }
}

void Photo::Drag(const eng::TouchEvent& e) {
  if (!usable() || !isMovable || !e.picks(gameObject()) || e.pickedTag != "pencil") return;
  // Sorting order 10 lifts the photo above the others during the drag. On release it drops to 2,
  // below the copies in the frames, which use 3.
  if (auto* r = spr_rnd.get()) r->setSortingOrder(10);
  pos = {e.world.x, e.world.y, 0};
  transform().setPosition(pos);
}

void Photo::DragEnd(const eng::TouchEvent& e) {
  if (!usable() || !e.picks(gameObject())) return;
  auto* album = AlbumController::instance.get();
  auto* scene = leo16_1::instance.get();
  if (auto* r = spr_rnd.get()) r->setSortingOrder(2);
  {
    for (auto* hit : eng::Physics2D::overlapPointAll({e.world.x, e.world.y})) {
      auto* frame = hit->gameObject();
      if (!frame || (frame->name() != "cell_1" && frame->name() != "cell_2")) continue;
      const std::string sprite_name = spriteName();
      // The first character of the sprite's file name decides: "2_papa_fishing" is accepted, a
      // name starting with 1 is not. An empty name counts as a wrong photo.
      if (!sprite_name.empty() && (sprite_name[0] == '2' || sprite_name[0] == '3')) {
        if (scene) scene->AddPhoto();
        // Clearing isMovable selects the instant return below, and storing the spread in page
        // locks the slot there.
        isMovable = false;
        page = album ? album->current_page : 0;
        // A copy stays in the frame.
        if (auto* copy = eng::GameObject::instantiate(*gameObject())) {
          copy->setParent(frame, false);
          copy->transform().setLocalPosition({0, 0, 0});
          copy->transform().setLocalEulerAngles({0, 0, 0});
          copy->transform().setLocalScale({1.25f, 1.25f, 1});  // inside the wooden border
          // The copy brings its own Photo component, which is switched off so that the framed
          // picture does not act as another album slot.
          if (auto* p = copy->getComponent<Photo>()) p->setEnabled(false);
          if (auto* r = copy->getComponent<eng::SpriteRenderer>()) r->setSortingOrder(3);
        }
      } else if (scene) {
        scene->WrongPhoto();
      }
    }
  }
  // The parent comes first, because start_pos and start_rotation are local to it.
  gameObject()->setParent(start_parent.get(), false);
  if (!isMovable) {
    // The album's list and the visible renderer are changed separately: ReplaceSprite does not
    // redraw the slot. The copy in the frame was made earlier, so it keeps the photo.
    if (album) album->ReplaceSprite(gameObject()->name());
    if (auto* r = spr_rnd.get(); r && album) r->setSprite(album->watermark);
    // Stops the straightening tween from DragStart, which could otherwise still be running and
    // overwrite the restored angles.
    tw::killTarget(gameObject());
    transform().setLocalPosition(start_pos);
    transform().setLocalEulerAngles(start_rotation);
  } else {
    // A wrong or missed drop glides home and keeps its sprite.
    tw::moveLocal(gameObject(), start_pos, 0.2f);
    tw::rotateLocal(gameObject(), start_rotation, 0.2f);
  }
  held_ = false;
}

// ---------------------------------------------------------------- leo16_2

void leo16_2::start() { Step("MamaSay_1", 0.5, &leo16_2::MamaSay_1); }

// Each step passes the length of its spoken line to Step as the delay, so the next speaker begins
// when this one ends.
void leo16_2::MamaSay_1() {
  trigger(Hippo_mama_anim, "idle_talk");
  Step("TessaSay_1", Say("mh-54"), &leo16_2::TessaSay_1);
}

void leo16_2::TessaSay_1() {
  trigger(Hippo_mama_anim, "exit");
  trigger(Tessa_anim, "idle_talk");
  Step("MamaSay_2", Say("hp-74"), &leo16_2::MamaSay_2);
}

void leo16_2::MamaSay_2() {
  trigger(Hippo_mama_anim, "idle_talk");
  trigger(Tessa_anim, "exit");
  Step("AllJoy", Say("mh-55"), &leo16_2::AllJoy);
}

void leo16_2::AllJoy() {
  trigger(Hippo_mama_anim, "exit");
  trigger(Tessa_anim, "joy");
  trigger(Gee_anim, "joy");
  // Both lines start together, but only the length of hp-7 decides when the scene is left.
  const float line = Say("hp-7");
  Say("j-1");
  Step("LoadNextScene", line, &leo16_2::LoadNextScene);
}

void leo16_2::LoadNextScene() { GoNext(Zell::Scenes::leo17_1); }

}  // namespace game

FB_COMPONENT(game::leo16_1, "leo16_1") {
  using S = game::leo16_1;
  r.field("handHelper", &S::handHelper).field("we_can_use_album", &S::we_can_use_album);
}

FB_COMPONENT(game::AlbumController, "AlbumController") {
  using A = game::AlbumController;
  // photos_sprites needs four entries for each spread from 0 to pages_count, in slot order;
  // missing ones show as an empty sprite name.
  r.field("page_left", &A::page_left)
      .field("page_right", &A::page_right)
      .field("fake_page_left", &A::fake_page_left)
      .field("fake_page_right", &A::fake_page_right)
      .field("pages_count", &A::pages_count)
      .field("page_flip_time", &A::page_flip_time)
      .field("photos_sprites", &A::photos_sprites)
      .field("main_photos", &A::main_photos)
      .field("left_photos", &A::left_photos)
      .field("fake_left", &A::fake_left)
      .field("right_photos", &A::right_photos)
      .field("fake_right", &A::fake_right)
      .field("watermark", &A::watermark);
}

// No fields to set: start() finds the renderer and records the resting place itself.
FB_COMPONENT(game::Photo, "Photo") {}

FB_COMPONENT(game::leo16_2, "leo16_2") {
  using S = game::leo16_2;
  r.field("Hippo_mama", &S::Hippo_mama)
      .field("Tessa", &S::Tessa)
      .field("Gee", &S::Gee)
      .field("Hippo_mama_anim", &S::Hippo_mama_anim)
      .field("Tessa_anim", &S::Tessa_anim)
      .field("Gee_anim", &S::Gee_anim);
}
