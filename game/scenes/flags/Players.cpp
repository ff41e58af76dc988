// The scripted child in the flag scenes: waits for the next button and taps it; drags every loose
// piece of the flag onto its slot; watches the leaving.

#include "engine/core/Scene.h"
#include "game/autoplay/ScriptedChild.h"
#include "game/scenes/flags/Flags.h"

namespace game {

FB_SCENE_PLAYER("gee_g11_s1", 90) {
  using S = gee_g11_s1;
  co_await child::waitUntil([] { return S::instance && S::instance->next_button && S::instance->next_button->shown(); });
  co_await child::wait(0.5);
  co_await child::tap("NextButton/Next");
}

FB_SCENE_PLAYER("gee_g11_s2", 120) {
  using S = gee_g11_s2;
  co_await child::waitUntil([] { return S::instance && S::instance->current_stage == S::gather_flag; });
  co_await child::wait(1);
  for (int round = 0; round < 12 && S::instance && S::instance->current_stage == S::gather_flag; ++round) {
    for (std::size_t i = 0; S::instance && i < S::instance->flag_pieces.size(); ++i) {
      eng::GameObject* piece = S::instance->flag_pieces[i].get();
      if (!piece || !piece->activeInHierarchy() || S::instance->placed(piece)) continue;
      eng::GameObject* slot = child::find("Slots/slot" + piece->name());
      if (!slot) continue;
      eng::Vec3 from = piece->transform().position();
      eng::Vec3 to = slot->transform().position();
      std::vector<eng::Vec3> path(3);
      path[0] = from;
      path[1] = {(from.x + to.x) / 2, (from.y + to.y) / 2 + 0.5f, 0};
      path[2] = to;
      co_await child::drag(std::move(path), 8);
      co_await child::wait(0.3);
    }
  }
}

FB_SCENE_PLAYER("gee_g11_s3", 60) { co_await child::wait(0); }

}  // namespace game
