/*
 * Keeps the enabled cameras in one shared list and converts points between world, viewport and
 * screen space for an orthographic view. Cameras join the list in onEnable and leave it in
 * onDisable; main() and allCameras() check each entry's active state again. Screen points pass
 * through pixelRect() to viewport coordinates, then through the orthographic size, aspect and
 * transform to the world, and the reverse path undoes each step. Depth z passes through the
 * viewport and screen steps unscaled.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Input.h"

namespace eng {

namespace {
std::vector<Camera*>& registry() {
  static std::vector<Camera*> r;
  return r;
}
std::uint64_t g_serial = 0;
}  // namespace

FB_COMPONENT(Camera, "Camera") {
  r.field("orthographicSize", &Camera::orthographic_size)
      .field("depth", &Camera::camera_depth)
      .field("clearFlags", &Camera::clear_flags)
      .field("backgroundColor", &Camera::background_color)
      .field("cullingMask", &Camera::culling_mask)
      .field("viewport", &Camera::viewport)
      .field("nearClipPlane", &Camera::near_clip)
      .field("farClipPlane", &Camera::far_clip);
}

void Camera::onEnable() {
  // A fresh number on every enable puts a re-enabled camera behind others of equal depth.
  serial_ = ++g_serial;
  auto& r = registry();
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}

void Camera::onDisable() { std::erase(registry(), this); }

Camera* Camera::main() {
  for (Camera* c : registry())
    if (c->isActiveAndEnabled() && c->gameObject()->compareTag("MainCamera")) return c;
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (Camera* c : registry())
    if (c->isActiveAndEnabled()) out.push_back(c);
  // std::sort may reorder equal elements, so the serial settles ties in depth.
  std::sort(out.begin(), out.end(), [](Camera* a, Camera* b) {
    if (a->camera_depth != b->camera_depth) return a->camera_depth < b->camera_depth;
    return a->serial_ < b->serial_;
  });
  return out;
}

int Camera::allCamerasCount() { return static_cast<int>(allCameras().size()); }

Rect Camera::pixelRect() const {
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  // Both edges are clamped, not the size: x = -0.25 with width 1 gives edges 0 and 0.75, so 600
  // pixels of an 800-pixel output.
  float x0 = std::clamp(viewport.x, 0.0f, 1.0f), y0 = std::clamp(viewport.y, 0.0f, 1.0f);
  float x1 = std::clamp(viewport.x + viewport.width, 0.0f, 1.0f);
  float y1 = std::clamp(viewport.y + viewport.height, 0.0f, 1.0f);
  return {x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h};
}

int Camera::pixelWidth() const { return static_cast<int>(pixelRect().width + 0.5f); }
int Camera::pixelHeight() const { return static_cast<int>(pixelRect().height + 0.5f); }

float Camera::aspect() const {
  Rect r = pixelRect();
  // An empty viewport gives 1 instead of dividing by zero.
  return r.height > 0 ? r.width / r.height : 1.0f;
}

Vec3 Camera::forward() const { return transform().rotation().rotate({0, 0, 1}); }

Vec3 Camera::worldToViewportPoint(Vec3 world) const {
  Vec3 local = transform().rotation().inverse().rotate(world - transform().position());
  float half_h = orthographic_size, half_w = orthographic_size * aspect();
  // With size 5 and aspect 2, half_w is 10, so local x = 5 maps to 5 / 20 + 0.5 = 0.75.
  return {local.x / (2 * half_w) + 0.5f, local.y / (2 * half_h) + 0.5f, local.z};
}

Vec3 Camera::viewportToWorldPoint(Vec3 vp) const {
  float half_h = orthographic_size, half_w = orthographic_size * aspect();
  Vec3 local{(vp.x - 0.5f) * 2 * half_w, (vp.y - 0.5f) * 2 * half_h, vp.z};
  return transform().position() + transform().rotation().rotate(local);
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
  Vec3 vp = worldToViewportPoint(world);
  Rect r = pixelRect();
  return {r.x + vp.x * r.width, r.y + vp.y * r.height, vp.z};
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
  Rect r = pixelRect();
  // An axis without pixels maps to the viewport's middle.
  Vec3 vp{r.width > 0 ? (screen.x - r.x) / r.width : 0.5f, r.height > 0 ? (screen.y - r.y) / r.height : 0.5f,
          screen.z};
  return viewportToWorldPoint(vp);
}

Ray Camera::screenPointToRay(Vec2 screen) const {
  return {screenToWorldPoint({screen.x, screen.y, near_clip}), forward().normalized()};
}

Vec2 Camera::visibleMin() const {
  Vec3 p = transform().position();
  // Rotation is not applied here, so the corners describe an unrotated camera.
  return {p.x - orthographic_size * aspect(), p.y - orthographic_size};
}

Vec2 Camera::visibleMax() const {
  Vec3 p = transform().position();
  return {p.x + orthographic_size * aspect(), p.y + orthographic_size};
}

}  // namespace eng
