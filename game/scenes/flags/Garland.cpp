// Garland: a string of lights that take a random colour every few seconds.

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Random.h"
#include "game/scenes/flags/Flags.h"

namespace game {

// Collects the sprite renderers of the holder's direct children at the start, then gives each a
// random sprite from the colour list on a repeating timer.
void Garland::start() {
  lights.clear();
  if (auto* holder = lights_holder.get()) {
    for (std::size_t i = 0; i < holder->childCount(); ++i)
      if (auto* r = holder->child(i)->getComponent<eng::SpriteRenderer>()) lights.push_back(r);
  }
  // With a time of zero or less no timer starts and the lights keep the sprites they have.
  if (color_change_time > 0) invokeRepeating("ChangeColors", color_change_time, color_change_time, [this] { ChangeColors(); });
}

void Garland::ChangeColors() {
  if (colors_sprites.empty()) return;
  for (auto& light : lights) {
    auto* r = light.get();
    if (!r) continue;
    // Each light draws on its own, so neighbours can match and a light can draw its present colour
    // again.
    int k = eng::Random::range(0, static_cast<int>(colors_sprites.size()));
    r->setSprite(colors_sprites[static_cast<std::size_t>(k)]);
  }
}

}  // namespace game

FB_COMPONENT(game::Garland, "Garland") {
  using S = game::Garland;
  r.field("colors_sprites", &S::colors_sprites)
      .field("lights_holder", &S::lights_holder)
      .field("color_change_time", &S::color_change_time);
}
