// The scripted child in the bedroom, bookshelf and album scenes.

#include <algorithm>

#include "engine/input/Picking.h"
#include "game/autoplay/ScriptedChild.h"
#include "game/scenes/books/Books.h"

namespace game {

// Cut-scene: the child watches.
FB_SCENE_PLAYER("Leo15_0", 60) { co_await child::wait(0); }

}  // namespace game

namespace game {

namespace {

eng::Vec3 worldOf(const eng::GameObject& g) { return eng::picking::screenToWorld(child::screenPointOf(g)); }

// Drags the object from its centre to the centre of `target`.
eng::Routine dragOnto(eng::GameObject* what, eng::GameObject* target) {
  if (!what || !target) co_return;
  std::vector<eng::Vec3> path(3);
  path[0] = worldOf(*what);
  path[2] = worldOf(*target);
  path[1] = {(path[0].x + path[2].x) / 2, std::max(path[0].y, path[2].y) + 1, 0};
  co_await child::drag(std::move(path), 8);
}

}  // namespace

// Shelves every book; the impatient child first drops one on a wrong shelf.
FB_SCENE_PLAYER("leo15_1", 200) {
  co_await child::waitUntil([] { return leo15_1::instance && leo15_1::instance->we_can_drag_books; });
  bool wrong_done = child::mode() != child::Mode::Impatient;
  // Books lie over each other, so a drag may pick up a neighbour: go round until all are shelved.
  for (int round = 0; round < 4; ++round) {
    for (int i = 1; i <= 12; ++i) {
      auto* book_object = child::find("books_on_scene/book_" + std::to_string(i));
      auto* book = book_object ? book_object->getComponent<Book>() : nullptr;
      if (!book || book->placed()) continue;
      if (!wrong_done) {
        wrong_done = true;
        const std::string wrong = book->shelf_type == "blue_shelf" ? "green_shelf" : "blue_shelf";
        co_await dragOnto(book_object, child::find("Cupboard/" + wrong));
        co_await child::wait(0.8);
      }
      co_await dragOnto(book_object, child::find("Cupboard/" + book->shelf_type));
      co_await child::wait(0.6);
    }
  }
}

}  // namespace game

namespace game {

namespace {

bool rightPhoto(const std::string& sprite) {
  const auto slash = sprite.find_last_of('/');
  const char c = sprite.empty() ? ' ' : sprite[slash == std::string::npos ? 0 : slash + 1];
  return c == '2' || c == '3';
}

bool albumReady() {
  auto* s = leo16_1::instance.get();
  auto* a = AlbumController::instance.get();
  return !s || !a || (s->we_can_use_album && !a->isFliped);
}

}  // namespace

// Leafs through the album and drags the photos of Papa into the frames; the impatient child first
// tries a wrong photo.
FB_SCENE_PLAYER("leo16_1", 150) {
  co_await child::waitUntil([] { return leo16_1::instance && leo16_1::instance->we_can_use_album; });
  bool wrong_done = child::mode() != child::Mode::Impatient;
  bool forward = true;
  for (int tries = 0; tries < 20 && leo16_1::instance && leo16_1::instance->photo_count < 2; ++tries) {
    co_await child::waitUntil(albumReady);
    auto* album = AlbumController::instance.get();
    auto* scene = leo16_1::instance.get();
    if (!album || !scene || !scene->we_can_use_album) break;
    int slot = -1;
    for (int k = 0; k < 4 && slot < 0; ++k) {
      const bool right = rightPhoto(album->spriteOf(album->current_page, k));
      if (right == wrong_done) slot = k;
    }
    if (slot >= 0) {
      const std::string cell = scene->photo_count == 0 ? "Poster/cell_1" : "Poster/cell_2";
      co_await dragOnto(child::find("Album/Slots/photo_" + std::to_string(slot)), child::find(cell));
      wrong_done = true;
      co_await child::wait(0.6);
      continue;
    }
    if (album->current_page >= album->pages_count) forward = false;
    if (album->current_page <= 0) forward = true;
    co_await child::tap(forward ? "Album/R" : "Album/L");
    co_await child::wait(0.3);
  }
}

// A short dialogue: the child listens.
FB_SCENE_PLAYER("leo16_2", 60) { co_await child::wait(0); }

}  // namespace game
