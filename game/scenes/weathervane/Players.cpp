// The scripted child in the weathervane scenes.

#include "game/autoplay/ScriptedChild.h"
#include "game/scenes/weathervane/Weathervane.h"

namespace game {

// Cut-scenes: the child watches.
FB_SCENE_PLAYER("leo18_0", 60) { co_await child::wait(0); }
FB_SCENE_PLAYER("leo18_2", 120) { co_await child::wait(0); }

}  // namespace game
