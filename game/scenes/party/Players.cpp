// The scripted child at the party: opens the door when Tessa has called, taps the cloud that shows
// Papa's toy, taps while Tessa breathes in.

#include "game/autoplay/ScriptedChild.h"
#include "game/scenes/party/Party.h"

namespace game {

FB_SCENE_PLAYER("hp_g3_s1", 150) {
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

}  // namespace game
