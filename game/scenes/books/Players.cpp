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
