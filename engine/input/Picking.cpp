/*
 * Finds the topmost 2D collider under a screen point and converts between screen and world. A pick
 * turns the point into world coordinates, collects the overlapping colliders that the mask lets
 * through, and ranks them by sort key, depth and distance. All replaceable answers sit in one
 * shared Hooks object, looked up on every call, so installing or clearing a hook takes effect at
 * once.
 */
#include "engine/input/Picking.h"

#include <algorithm>
#include <tuple>

#include "engine/core/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/EventSystem.h"

namespace eng::picking {

namespace {
constexpr float kDefaultOrthoSize = 5.4f;

struct Hooks {
  std::function<SortKey(const GameObject&)> sort_key;
  std::function<bool(Vec2)> ui_blocker;
  std::function<Vec3(Vec2)> screen_to_world;
  std::function<Vec2(Vec3)> world_to_screen;
  std::uint32_t mask = kAllLayers;
};
Hooks& hooks() {
  static Hooks h;
  return h;
}

// The orthographic size is half the visible height, so a height of 1080 gives 2 * 5.4 / 1080 =
// 0.01 units per pixel. The lower bound of 1 avoids a division by zero.
float unitsPerPixel() { return 2.0f * kDefaultOrthoSize / static_cast<float>(std::max(1, Screen::height())); }
}  // namespace

void setSortKeyProvider(std::function<SortKey(const GameObject&)> provider) { hooks().sort_key = std::move(provider); }

SortKey sortKeyOf(const GameObject& object) {
  if (hooks().sort_key) return hooks().sort_key(object);
  // The renderer on the collider's object, else the first one below it (the prop's art).
  const Renderer* r = object.getComponent<Renderer>();
  if (!r) r = object.getComponentInChildren<Renderer>();
  return r ? SortKey{r->sortingLayerRank(), r->sortingOrder()} : SortKey{};
}

void setUiBlocker(std::function<bool(Vec2)> blocker) { hooks().ui_blocker = std::move(blocker); }
bool uiBlocks(Vec2 screen) { return hooks().ui_blocker ? hooks().ui_blocker(screen) : ui::pointerOverUI(screen); }

void setScreenToWorld(std::function<Vec3(Vec2)> convert) { hooks().screen_to_world = std::move(convert); }
void setWorldToScreen(std::function<Vec2(Vec3)> convert) { hooks().world_to_screen = std::move(convert); }

Vec3 screenToWorld(Vec2 screen) {
  if (hooks().screen_to_world) return hooks().screen_to_world(screen);
  if (Camera* cam = Camera::main()) {
    // The third value is the depth from the camera to the plane z 0: 10 for a camera at z -10.
    Vec3 w = cam->screenToWorldPoint({screen.x, screen.y, -cam->transform().position().z});
    return {w.x, w.y, 0};
  }
  float k = unitsPerPixel();
  // On a 1920 by 1080 screen, pixel (1060, 540) gives (100 * 0.01, 0), which is world (1, 0).
  return {(screen.x - Screen::width() * 0.5f) * k, (screen.y - Screen::height() * 0.5f) * k, 0};
}

Vec2 worldToScreen(Vec3 world) {
  if (hooks().world_to_screen) return hooks().world_to_screen(world);
  if (Camera* cam = Camera::main()) return cam->worldToScreenPoint(world).xy();
  float k = unitsPerPixel();
  return {world.x / k + Screen::width() * 0.5f, world.y / k + Screen::height() * 0.5f};
}

void setPickMask(std::uint32_t mask) { hooks().mask = mask; }
std::uint32_t pickMask() { return hooks().mask; }

Collider2D* topmostAt(Vec2 world, std::uint32_t layer_mask) {
  auto all = Physics2D::overlapPointAll(world, layer_mask);
  if (all.empty()) return nullptr;
  // Keeps the values to compare beside each collider, so sort keys are looked up once per collider
  // and not in each comparison.
  struct Ranked {
    Collider2D* collider;
    SortKey key;
    float z;
    float centre_distance;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(all.size());
  for (Collider2D* c : all)
    ranked.push_back({c, sortKeyOf(*c->gameObject()), c->transform().position().z, distance(c->bounds().center(), world)});
  // overlapPointAll is in creation order among equals, so stable sorting keeps ties deterministic.
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    // A later criterion counts only when the earlier ones are equal: key (1, 0) beats (0, 9)
    // whatever their depths.
    if (a.key != b.key) return a.key > b.key;
    if (a.z != b.z) return a.z < b.z;
    return a.centre_distance < b.centre_distance;
  });
  return ranked.front().collider;
}

GameObject* pickScreen(Vec2 screen) {
  Collider2D* c = topmostAt(screenToWorld(screen).xy());
  return c ? c->gameObject() : nullptr;
}

// Also puts the pick mask back to all layers and releases whatever the installed functions
// captured.
void reset() { hooks() = Hooks{}; }

}  // namespace eng::picking
