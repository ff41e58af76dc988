// The scripted child at the breakfast tray: taps what Papa asks for once he has said it, the things of
// one step in the order they stand on the counter.

#include "game/autoplay/ScriptedChild.h"
#include "game/scenes/tray/Tray.h"

namespace game {

namespace {

const char* const kThings[] = {"cup", "teapot", "coffe", "sugar", "spoon", "milk", "bun"};

bool impatient() { return child::mode() == child::Mode::Impatient; }

MoveOnTray* thing(const char* name) {
  eng::GameObject* go = child::find(name);
  return go ? go->getComponent<MoveOnTray>() : nullptr;
}

}  // namespace

FB_SCENE_PLAYER("mj_g8_s1", 180) {
  using S = mj_g8_s1;
  co_await child::waitUntil([] { return S::instance && S::instance->current_stage >= S::stage_1; });
  if (impatient()) co_await child::tap("milk");  // not yet: ignored
  while (S::instance && S::instance->current_stage < S::stage_8) {
    const char* next = nullptr;
    for (const char* name : kThings) {
      MoveOnTray* t = thing(name);
      if (t && t->accepts()) {
        next = name;
        break;
      }
    }
    if (!next) {
      co_await child::wait(0.2);
      continue;
    }
    co_await child::tap(next);
    // A normal child waits for the thing to arrive before the next one; the impatient one does not.
    if (!impatient()) co_await child::wait(2.2);
  }
}

}  // namespace game
