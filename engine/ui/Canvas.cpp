/*
 * Tracks the enabled canvases, reflects the canvas components' fields by name, and converts
 * between screen pixels and canvas world space. Render mode, camera and plane distance are read
 * from the topmost canvas, so a nested canvas follows its root whatever its own fields say. For a
 * root canvas, updatePlacement first takes the scale factor from an enabled CanvasScaler, then
 * derives size, position, rotation and scale from it. The conversions rely on that placement,
 * because drawingCamera decides in both whether world units are pixels or camera space.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace eng::ui {

namespace {
// Non-owning pointers, built on first use. onEnable adds a canvas and onDisable erases it, so the
// list holds enabled canvases in the order they were enabled.
std::vector<Canvas*>& registry() {
  static std::vector<Canvas*> r;
  return r;
}
std::uint64_t g_serial = 0;
}  // namespace

FB_COMPONENT(Canvas, "Canvas") {
  r.field("renderMode", &Canvas::render_mode)
      .field("sortingOrder", &Canvas::sorting_order)
      .field("worldCamera", &Canvas::world_camera)
      .field("planeDistance", &Canvas::plane_distance)
      .field("overrideSorting", &Canvas::override_sorting)
      .method("SetSortingOrder", &Canvas::setSortingOrder);
}

FB_COMPONENT(CanvasScaler, "CanvasScaler") {
  r.field("uiScaleMode", &CanvasScaler::ui_scale_mode)
      .field("referenceResolution", &CanvasScaler::reference_resolution)
      .field("screenMatchMode", &CanvasScaler::screen_match_mode)
      .field("matchWidthOrHeight", &CanvasScaler::match_width_or_height)
      .field("scaleFactor", &CanvasScaler::constant_scale_factor);
}

FB_COMPONENT(CanvasGroup, "CanvasGroup") {
  r.field("alpha", &CanvasGroup::group_alpha)
      .field("interactable", &CanvasGroup::interactable)
      .field("blocksRaycasts", &CanvasGroup::blocks_raycasts)
      .field("ignoreParentGroups", &CanvasGroup::ignore_parent_groups)
      .method("SetAlpha", &CanvasGroup::setAlpha);
}

FB_COMPONENT(RectMask, "RectMask") {}

FB_COMPONENT(GraphicRaycaster, "GraphicRaycaster") {
  r.field("ignoreReversedGraphics", &GraphicRaycaster::ignore_reversed_graphics);
}

void Canvas::onEnable() {
  // Each enable takes a new number, so a canvas that is switched off and on again counts as the
  // latest. The first number handed out is 1; 0 means not enabled yet.
  serial_ = ++g_serial;
  auto& r = registry();
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}

void Canvas::onDisable() { std::erase(registry(), this); }

const std::vector<Canvas*>& Canvas::all() { return registry(); }

Camera* Canvas::worldCamera() const { return world_camera.get(); }
void Canvas::setWorldCamera(Camera* camera) { world_camera = camera; }

bool Canvas::isRootCanvas() const {
  GameObject* p = gameObject()->parent();
  return !p || !p->getComponentInParent<Canvas>();
}

Canvas* Canvas::rootCanvas() const {
  // The walk does not stop at the first canvas found: each higher one replaces it, so the topmost
  // wins. Without a canvas above, the result is this canvas itself.
  Canvas* root = const_cast<Canvas*>(this);
  for (GameObject* g = gameObject()->parent(); g; g = g->parent())
    if (Canvas* c = g->getComponent<Canvas>()) root = c;
  return root;
}

Camera* Canvas::drawingCamera() const {
  const Canvas* root = rootCanvas();
  switch (root->render_mode) {
    case RenderMode::ScreenSpaceOverlay: return nullptr;
    case RenderMode::ScreenSpaceCamera: {
      Camera* c = root->world_camera.get();
      return c && c->isActiveAndEnabled() ? c : nullptr;
    }
    // World space falls back to the main camera, whereas the camera mode above returns nullptr and
    // is then handled as overlay.
    case RenderMode::WorldSpace: {
      Camera* c = root->world_camera.get();
      if (c && c->isActiveAndEnabled()) return c;
      return Camera::main();
    }
  }
  return nullptr;
}

Vec2 Canvas::worldToScreen(Vec3 world) const {
  if (Camera* c = drawingCamera()) return c->worldToScreenPoint(world).xy();
  return world.xy();
}

Vec3 Canvas::screenToWorld(Vec2 screen) const {
  Camera* c = drawingCamera();
  if (!c) return {screen.x, screen.y, 0};
  const Canvas* root = rootCanvas();
  if (root->render_mode == RenderMode::WorldSpace) {
    // The point of the canvas plane under the screen point.
    Ray ray = c->screenPointToRay(screen);
    Vec3 normal = root->transform().rotation().rotate({0, 0, 1});
    float denom = normal.dot(ray.direction);
    // A ray almost parallel to the plane has no usable intersection and would divide by nearly
    // zero, so the ray's origin is returned.
    if (std::fabs(denom) < 1e-6f) return ray.origin;
    // Distance along the ray to the plane. With normal (0,0,1), the canvas at z = 10, the origin
    // at z = 0 and direction (0,0,1), t is 10 / 1 = 10.
    float t = normal.dot(root->transform().position() - ray.origin) / denom;
    return ray.at(t);
  }
  return c->screenToWorldPoint({screen.x, screen.y, root->plane_distance});
}

float Canvas::pixelsPerUnit() const {
  if (Camera* c = drawingCamera()) return 1.0f / c->unitsPerPixel();
  return 1.0f;
}

void Canvas::updatePlacement() {
  if (!isRootCanvas()) return;
  auto* rt = gameObject()->getComponent<RectTransform>();
  if (!rt) rt = gameObject()->addComponent<RectTransform>();
  Vec2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  // Must run before the size is computed below, which divides by the scale factor.
  if (auto* scaler = gameObject()->getComponent<CanvasScaler>(); scaler && scaler->enabled())
    setScaleFactor(scaler->computeScale(screen));
  if (render_mode == RenderMode::WorldSpace) {
    rt->setRootSize(std::nullopt);
    return;
  }
  // The size is in canvas units: a 1920x1080 screen at scale factor 2 gives 960x540.
  rt->setRootSize(screen / scale_factor);
  rt->pivot_ = {0.5f, 0.5f};
  Vec3 pos;
  Quat rot;
  float scale = scale_factor;
  if (Camera* c = drawingCamera()) {
    pos = c->transform().position() + c->forward() * plane_distance;
    rot = c->transform().rotation();
    // Turns pixels into world units: scale factor 2 at 0.01 units per pixel makes one canvas unit
    // 0.02 world units.
    scale *= c->unitsPerPixel();
  } else {
    pos = {screen.x / 2, screen.y / 2, 0};
  }
  Transform& t = transform();
  // The transform is written only when it differs noticeably, here and for rotation and scale
  // below.
  if (distance(t.position(), pos) > 1e-5f) t.setPosition(pos);
  Quat cur = t.rotation();
  if (std::fabs(cur.x - rot.x) + std::fabs(cur.y - rot.y) + std::fabs(cur.z - rot.z) + std::fabs(cur.w - rot.w) > 1e-6f)
    t.setRotation(rot);
  Vec3 parent_scale = t.parent() ? t.parent()->lossyScale() : Vec3{1, 1, 1};
  // Divides out the parent's scale so the world scale comes out as wanted: 2 under a parent scaled
  // by 4 needs a local 0.5. A parent axis of 0 is treated as 1 to avoid dividing by zero.
  Vec3 local{scale / (parent_scale.x != 0 ? parent_scale.x : 1), scale / (parent_scale.y != 0 ? parent_scale.y : 1),
             1};
  Vec3 ls = t.localScale();
  if (std::fabs(ls.x - local.x) + std::fabs(ls.y - local.y) + std::fabs(ls.z - local.z) > 1e-7f) t.setLocalScale(local);
}

float CanvasScaler::computeScale(Vec2 screen) const {
  if (ui_scale_mode == ScaleMode::ConstantPixelSize) return constant_scale_factor > 0 ? constant_scale_factor : 1;
  float rw = reference_resolution.x > 0 ? reference_resolution.x : 800;
  float rh = reference_resolution.y > 0 ? reference_resolution.y : 600;
  float sx = screen.x / rw, sy = screen.y / rh;
  switch (screen_match_mode) {
    case ScreenMatchMode::Expand: return std::min(sx, sy);
    case ScreenMatchMode::Shrink: return std::max(sx, sy);
    case ScreenMatchMode::MatchWidthOrHeight: {
      float m = std::clamp(match_width_or_height, 0.0f, 1.0f);
      // Blends in log space, so doubling and halving cancel out: sx = 2 and sy = 0.5 at m = 0.5
      // give 1, where a plain average would give 1.25. m = 0 follows the width, m = 1 the height.
      return std::exp2(lerp(std::log2(sx), std::log2(sy), m));
    }
  }
  return 1;
}

}  // namespace eng::ui
