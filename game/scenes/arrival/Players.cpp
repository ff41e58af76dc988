// The scripted child at the party: watches the arrival, then taps while Tessa breathes in, once per
// candle, and watches the sea monster.

#include "game/autoplay/ScriptedChild.h"
#include "game/scenes/arrival/Arrival.h"

namespace game {

FB_SCENE_PLAYER("gee_g12_s4", 150) {
  using S = gee_g12_s5;
  co_await child::waitUntil([] { return S::instance && S::instance->gameActive(); });
  while (S::instance && S::instance->candles_count < 3) {
    co_await child::waitUntil([] { return !S::instance || S::instance->isBlowing || S::instance->candles_count >= 3; });
    if (!S::instance || S::instance->candles_count >= 3) break;
    co_await child::wait(0.4);
    co_await child::tap("cake");
    co_await child::waitUntil([] { return !S::instance || !S::instance->isBlowing; });
  }
}

}  // namespace game
