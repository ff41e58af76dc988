// The scripted child on the car ride: watches the cut-scenes and moves on with their next button; on
// the ride it steers with the lane buttons to the lane of the next coin ahead and pumps the wheel
// when it is flat.

#include <cmath>

#include "engine/core/Scene.h"
#include "framework/SceneLoader.h"
#include "game/autoplay/ScriptedChild.h"
#include "game/scenes/carride/CarRide.h"

namespace game {

namespace {

// The lane (0 top … 3 bottom) of the nearest coin in front of the car, or -1.
int laneOfNextCoin() {
  auto* g = gee_g12::instance.get();
  auto* car = g ? g->car_trns.get() : nullptr;
  if (!car) return -1;
  const float car_x = car->transform().position().x;
  float best = 1e9f;
  int lane = -1;
  for (auto* part : {g->road_part_1_script.get(), g->road_part_2_script.get()}) {
    if (!part) continue;
    for (auto& h : part->current_obstacles) {
      auto* o = h.get();
      if (!o || o->name() != "piastre(Clone)") continue;
      const float dx = o->transform().position().x - car_x;
      if (dx < 0.5f || dx > best) continue;
      best = dx;
      lane = static_cast<int>(std::lround((-o->transform().localPosition().y - 0.5f) / 1.2f));
    }
  }
  return lane;
}

}  // namespace

FB_SCENE_PLAYER("gee_g12_s2", 180) {
  using S = gee_g12;
  co_await child::waitUntil([] { return S::instance && S::instance->car_trns; });
  co_await child::wait(2.5);  // the car drives in
  while (S::instance && !S::instance->isGameOver) {
    auto* w = S::instance->wheeleDialog.get();
    if (w && w->pumpShown) {
      co_await child::waitUntil([] {
        auto* live = WheelDialog::instance.get();
        return !live || !live->isJumping;
      });
      if (WheelDialog::instance && WheelDialog::instance->pumpShown) co_await child::tap("RepairCanvas/PumpButton");
      co_await child::wait(0.1);
      continue;
    }
    const int lane = laneOfNextCoin();
    if (lane >= 0 && S::instance->steering && lane != S::instance->car_y_pos_id) {
      co_await child::tap(lane < S::instance->car_y_pos_id ? "RaceCanvas/up_button" : "RaceCanvas/down_button");
      co_await child::wait(0.25);
    } else {
      co_await child::wait(0.1);
    }
  }
}

// In the car the child watches, then taps the next button once it shows.
FB_SCENE_PLAYER("gee_g12_s1", 60) {
  using S = gee_g12_s1;
  co_await child::waitUntil([] { return S::instance && S::instance->next_button && S::instance->next_button->shown(); });
  co_await child::tap("NextButton/Next");
}

// The arrival: the child watches.
FB_SCENE_PLAYER("gee_g12_s3", 60) { co_await child::wait(0); }

}  // namespace game
