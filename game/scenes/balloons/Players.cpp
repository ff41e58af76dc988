// The scripted child in the balloon scene: taps Papa at each of his pauses, drags each balloon from
// Tessa's hand to a free spot on the wall, pulls the three cords and pops a few of the balloons
// that fall at the end. The impatient child also taps while Papa blows and first drops a balloon
// in the middle of the room, where it does not stay.

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/autoplay/ScriptedChild.h"
#include "game/scenes/balloons/Balloons.h"

namespace game {

namespace {

bool impatient() { return child::mode() == child::Mode::Impatient; }

BowTheBalloon* bow() {
  auto* s = mj_g9_s1::instance.get();
  return s ? s->bow_the_balloon_script.get() : nullptr;
}

// A free spot on the wall (an active object tagged "pencil"), nearest to the left first.
eng::GameObject* freeSpot() {
  std::vector<eng::GameObject*> spots = eng::GameObject::findAllWithTag("pencil");
  auto it = std::min_element(spots.begin(), spots.end(), [](auto* a, auto* b) {
    return a->transform().position().x < b->transform().position().x;
  });
  return it == spots.end() ? nullptr : *it;
}

bool sceneGone() { return !mj_g9_s1::instance; }

const char* const kCords[] = {"cord_1", "cord_2", "cord_3"};

}  // namespace

FB_SCENE_PLAYER("mj_g9_s1", 240) {
  using S = mj_g9_s1;
  co_await child::waitUntil([] { return bow() != nullptr; });
  bool dropped_wrong = false;
  for (int balloon = 0; balloon < BowTheBalloon::kBalloons; ++balloon) {
    // Three puffs: each waits for Papa's pause and Tessa's line.
    while (bow() && bow()->current_balloon_id == balloon) {
      co_await child::waitUntil([] { return sceneGone() || (bow() && (bow()->we_can_blow || bow()->we_can_place_the_balloon)); });
      if (sceneGone() || bow()->we_can_place_the_balloon) break;
      co_await child::tap("Papa");
      if (impatient()) {
        co_await child::wait(0.1);
        co_await child::tap("Papa");  // while he blows: nothing happens
      }
      co_await child::waitUntil([] { return sceneGone() || !bow()->we_can_blow; });
    }
    co_await child::waitUntil([] { return sceneGone() || bow()->we_can_place_the_balloon; });
    if (sceneGone()) co_return;
    // Into the room first (the impatient child, once): the balloon goes back to Tessa.
    while (bow() && bow()->we_can_place_the_balloon) {
      eng::GameObject* hand = bow()->ballon_in_Tessa_hand.get();
      eng::GameObject* spot = freeSpot();
      if (!hand || !spot) co_return;
      co_await child::waitUntil([hand] { return hand->activeInHierarchy(); });
      eng::Vec3 from = hand->transform().position();
      eng::Vec3 to = spot->transform().position();
      if (impatient() && !dropped_wrong) {
        dropped_wrong = true;
        to = {1.5f, -1.0f, 0};
      }
      eng::Vec3 mid = (from + to) * 0.5f + eng::Vec3{0, 0.6f, 0};
      std::vector<eng::Vec3> path;
      for (eng::Vec3 p : {from, from + eng::Vec3{0.2f, 0.2f, 0}, mid, to}) path.push_back(p);
      co_await child::drag(std::move(path), 8);
      co_await child::wait(0.3);
    }
  }
  // The lights: three cords.
  co_await child::waitUntil([] { return sceneGone() || S::instance->we_can_turn_on_garlands; });
  for (int k = 0; k < 3; ++k) {
    if (sceneGone()) co_return;
    co_await child::tap(kCords[k]);
    co_await child::wait(impatient() ? 0.3 : 1.2);
  }
  // Balloons fall from the ceiling: pop a few of those on screen.
  co_await child::waitUntil([] {
    auto* c = BalloonsController::instance.get();
    return sceneGone() || (c && !c->balloons.empty());
  });
  co_await child::wait(1.0);
  for (int popped = 0; popped < 3 && !sceneGone(); ++popped) {
    auto* c = BalloonsController::instance.get();
    if (!c) co_return;
    eng::GameObject* target = nullptr;
    for (auto& b : c->balloons) {
      eng::GameObject* g = b.get();
      auto* ball = g ? g->getComponent<Balloon>() : nullptr;
      if (!g || !ball || ball->popping) continue;
      eng::Vec3 p = g->transform().position();
      if (p.y < 4.8f && p.y > -4.5f && std::abs(p.x) < 9) {
        target = g;
        break;
      }
    }
    if (!target) {
      co_await child::wait(0.2);
      continue;
    }
    eng::Vec3 at = target->transform().position();
    co_await child::drag(std::vector<eng::Vec3>(2, at), 1);
    co_await child::wait(0.25);
  }
}

}  // namespace game
