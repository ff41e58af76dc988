/*
 * Keeps one process-wide list of the enabled renderers and works out the order in which a camera
 * draws them. Enabling appends a renderer and disabling takes it out, with each renderer
 * remembering its slot so that removal needs no search. A serial given out on enabling settles
 * ties in the sort.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/SortingLayers.h"

namespace eng {

namespace {
std::vector<Renderer*>& registry() {
  static std::vector<Renderer*> r;
  return r;
}
std::uint64_t g_serial = 0;
}  // namespace

FB_COMPONENT(Renderer, "Renderer") {
  r.field("sortingLayerName", &Renderer::sorting_layer_name)
      .field("sortingOrder", &Renderer::sorting_order)
      .method("SetSortingLayerName", &Renderer::setSortingLayerName)
      .method("SetSortingOrder", &Renderer::setSortingOrder);
}

SDL_FPoint RenderContext::project(Vec3 world) const {
  // Without a camera the point counts as screen pixels already. The flip turns y 100 in an output
  // 600 high into 500.
  Vec3 s = camera ? camera->worldToScreenPoint(world) : world;
  return {s.x, static_cast<float>(output_height) - s.y};
}

void Renderer::setSortingLayerName(std::string name) {
  if (!SortingLayers::exists(name)) {
    log::warning("Renderer: unknown sorting layer \"" + name + "\" on " + (gameObject() ? gameObject()->path() : "") +
                 "; using \"Default\"");
    name = "Default";
  }
  sorting_layer_name = std::move(name);
}

int Renderer::sortingLayerRank() const {
  int r = SortingLayers::rank(sorting_layer_name);
  // A stored name can stop being known when the layer list is replaced, so the fallback is needed
  // here too.
  return r >= 0 ? r : SortingLayers::defaultRank();
}

const std::vector<Renderer*>& Renderer::all() { return registry(); }

void Renderer::onEnable() {
  // Renewed on each enabling, so a renderer switched off and on again is drawn after its equals.
  serial_ = ++g_serial;
  if (list_index_ < 0) {
    list_index_ = static_cast<int>(registry().size());
    registry().push_back(this);
  }
}

void Renderer::onDisable() {
  if (list_index_ < 0) return;
  auto& r = registry();
  std::size_t i = static_cast<std::size_t>(list_index_);
  if (i < r.size() && r[i] == this) {
    // The last entry fills the gap: removing slot 1 from A, B, C, D leaves A, D, C, and D now
    // remembers slot 1. The list's order therefore means nothing.
    r[i] = r.back();
    r[i]->list_index_ = static_cast<int>(i);
    r.pop_back();
  }
  list_index_ = -1;
}

void Renderer::sortForCamera(std::vector<Renderer*>& list, Vec3 camera_position, Vec3 forward) {
  struct Key {
    int layer;
    int order;
    float distance;
    std::uint64_t serial;
    Renderer* r;
  };
  // Keys are worked out once per renderer, since a rank is a search by name. Distance is measured
  // along the view direction, not in a straight line.
  std::vector<Key> keys;
  keys.reserve(list.size());
  for (Renderer* r : list)
    keys.push_back({r->sortingLayerRank(), r->sortingOrder(),
                    (r->transform().position() - camera_position).dot(forward), r->enableSerial(), r});
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    if (a.distance != b.distance) return a.distance > b.distance;  // farther first
    return a.serial < b.serial;
  });
  for (std::size_t i = 0; i < keys.size(); ++i) list[i] = keys[i].r;
}

}  // namespace eng
