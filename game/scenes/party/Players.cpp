// The scripted child at the party: opens the door when Tessa has called, taps the cloud that shows
// Papa's toy, taps while Tessa breathes in.

#include "game/autoplay/ScriptedChild.h"
#include "game/scenes/party/Party.h"

namespace game {

FB_SCENE_PLAYER("hp_g3_s1", 180) {
  using S = hp_g3_s1;
  co_await child::waitUntil([] { return S::instance && S::instance->current_stage == S::meet_the_guests; });
  while (S::instance && S::instance->guest_count > 0) {
    co_await child::waitUntil([] { return !S::instance || S::instance->canWeOpenTheDoor; });
    if (!S::instance) break;
    co_await child::wait(0.4);
    co_await child::tap("door");
    co_await child::waitUntil([] { return !S::instance || !S::instance->canWeOpenTheDoor; });
  }
}

// Waits until every cloud has grown, then taps the one that shows Papa's toy; when none does, any
// cloud (every tap is then a wrong guess and the trick comes again).
FB_SCENE_PLAYER("hp_g4_s1", 240) {
  using S = hp_g4_s1;
  auto grown = [] {
    if (!S::instance || !S::instance->weCanTouchTheTips) return false;
    for (auto& t : S::instance->tips)
      if (t && t->gameObject()->transform().localScale().x < 0.99f) return false;
    return true;
  };
  while (S::instance && S::instance->tricks_count < 7) {
    co_await child::waitUntil([&] { return !S::instance || grown() || S::instance->tricks_count >= 7; });
    if (!S::instance || S::instance->tricks_count >= 7) break;
    co_await child::wait(0.5);
    eng::GameObject* pick = nullptr;
    for (auto& t : S::instance->tips) {
      if (!t) continue;
      if (!pick) pick = t->gameObject();
      if (t->current_answer_id == S::instance->right_answer_id) pick = t->gameObject();
    }
    if (!pick) break;
    co_await child::tap(pick->path());
    co_await child::waitUntil([] { return !S::instance || !S::instance->weCanTouchTheTips; });
  }
}

// Taps while Tessa breathes in, a little after she starts (an impatient child also taps outside).
FB_SCENE_PLAYER("hp_g5_s1", 180) {
  using S = hp_g5_s1;
  while (S::instance && S::instance->candles_count < 5) {
    co_await child::waitUntil([] { return !S::instance || S::instance->isBlowing || S::instance->candles_count >= 5; });
    if (!S::instance || S::instance->candles_count >= 5) break;
    co_await child::wait(0.3);
    co_await child::tap("TapArea");
    co_await child::waitUntil([] { return !S::instance || !S::instance->isBlowing; });
  }
}

}  // namespace game
