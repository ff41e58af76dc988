// The scripted child in the bedroom, bookshelf and album scenes.

#include "game/autoplay/ScriptedChild.h"
#include "game/scenes/books/Books.h"

namespace game {

// Cut-scene: the child watches.
FB_SCENE_PLAYER("Leo15_0", 60) { co_await child::wait(0); }

}  // namespace game
