// Clip properties of the presentation components: "sprite", "color", "sortingOrder", "sortingLayer".

#include <cmath>

#include "engine/anim/AnimationClip.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Graphic.h"

namespace eng::anim {

namespace {

void registerPresentationProperties() {
  // A sprite's resource path, on a sprite renderer or a UI image (a missing sprite keeps the old one).
  registerProperty("sprite", [](GameObject& go, const AnimValue& v) {
    if (v.kind != AnimValue::Kind::Text) return;
    if (auto* r = go.getComponent<SpriteRenderer>()) {
      r->setSprite(std::string_view(v.text));
    } else if (auto* img = go.getComponent<ui::Image>()) {
      if (auto s = Sprite::load(v.text)) img->setSprite(s);
    }
  });
  // 3 or 4 numbers, or one number for the alpha alone.
  registerProperty("color", [](GameObject& go, const AnimValue& v) {
    if (auto* r = go.getComponent<SpriteRenderer>()) r->setColor(v.color(r->color()));
    else if (auto* g = go.getComponent<ui::Graphic>()) g->setColor(v.color(g->color()));
  });
  registerProperty("sortingOrder", [](GameObject& go, const AnimValue& v) {
    if (auto* r = go.getComponent<Renderer>()) r->setSortingOrder(static_cast<int>(std::lround(v.number())));
  });
  registerProperty("sortingLayer", [](GameObject& go, const AnimValue& v) {
    if (v.kind != AnimValue::Kind::Text) return;
    if (auto* r = go.getComponent<Renderer>(); r && r->sortingLayerName() != v.text) r->setSortingLayerName(v.text);
  });
}

[[maybe_unused]] const bool kRegistered = (registerPresentationProperties(), true);

}  // namespace

}  // namespace eng::anim
