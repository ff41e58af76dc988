// The scripted child in the wake-up scenes: taps the bed once the line is over, then bounces until
// the grown-ups are awake. The cut-scenes only wait.

#include "game/autoplay/ScriptedChild.h"
#include "game/scenes/wakeup/WakeUp.h"

namespace game {

namespace {

template <class S>
eng::Routine playBedroom() {
  co_await child::waitUntil([] { return S::instance && S::instance->current_stage == S::children_jump_to_bed; });
  co_await child::tap("Bed");
  co_await child::waitUntil([] { return !S::instance || S::instance->current_stage != S::children_jump_to_bed; });
  while (S::instance && S::instance->current_stage == S::children_jumping) {
    co_await child::waitUntil([] { return !S::instance || !S::instance->isJumping; });
    if (!S::instance || S::instance->current_stage != S::children_jumping) break;
    co_await child::tap("Bed");
    co_await child::wait(0.15);
  }
}

}  // namespace

FB_SCENE_PLAYER("hp_g1_s1", 150) { co_await playBedroom<hp_g1_s1>(); }
FB_SCENE_PLAYER("gee_g10_s3", 150) { co_await playBedroom<gee_g10_s3>(); }

FB_SCENE_PLAYER("gee_g10_s2", 120) {
  using S = gee_g10_s2;
  co_await child::waitUntil([] { return S::instance && S::instance->current_stage == S::jump_on_bed; });
  while (S::instance && S::instance->current_stage == S::jump_on_bed) {
    co_await child::waitUntil([] { return !S::instance || !S::instance->isJumping; });
    if (!S::instance || S::instance->current_stage != S::jump_on_bed) break;
    co_await child::tap("bed");
    co_await child::wait(0.15);
  }
}

// Cut-scenes: the child watches.
FB_SCENE_PLAYER("gee_g10_s1", 60) { co_await child::wait(0); }
FB_SCENE_PLAYER("mj_g8_s2", 90) { co_await child::wait(0); }

}  // namespace game
