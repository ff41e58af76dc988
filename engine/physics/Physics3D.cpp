/*
 * Keeps one process-wide list of enabled box colliders and casts rays against it by testing every
 * entry. Enabling a collider adds its pointer and disabling it takes the pointer out again, while
 * Physics3D::raycast walks the list, asks each eligible box for its entry distance and keeps the
 * smallest. The list does not own the colliders, and both callbacks of the engine module empty it.
 */
#include "engine/physics/Physics3D.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"

namespace eng {

namespace {
std::vector<BoxCollider*>& boxes() {
  static std::vector<BoxCollider*> b;
  return b;
}
}  // namespace

void BoxCollider::onEnable() {
  if (std::find(boxes().begin(), boxes().end(), this) == boxes().end()) boxes().push_back(this);
}
void BoxCollider::onDisable() { std::erase(boxes(), this); }

std::optional<float> BoxCollider::raycast(const Ray& ray, float max_distance) const {
  const Affine inv = transform().worldToLocal();
  // A transform flattened on an axis (scale 0) has determinant 0 and no usable inverse, so such a
  // box is never hit.
  if (std::fabs(transform().localToWorld().determinant()) < 1e-12f) return std::nullopt;
  Vec3 o = inv.apply(ray.origin);
  Vec3 d = inv.applyVector(ray.direction);
  // The local ray keeps the world parameter: p(t) = o + t d maps to origin + t direction.
  Vec3 half{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f, std::fabs(size.z) * 0.5f};
  Vec3 lo = center - half, hi = center + half;
  float t_enter = -std::numeric_limits<float>::infinity();
  float t_exit = std::numeric_limits<float>::infinity();
  const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
  const float los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
  for (int i = 0; i < 3; ++i) {
    // The ray runs parallel to this pair of faces: dividing would blow up, so it either misses
    // outright or the axis sets no limit.
    if (std::fabs(ds[i]) < 1e-12f) {
      if (os[i] < los[i] || os[i] > his[i]) return std::nullopt;
      continue;
    }
    float t1 = (los[i] - os[i]) / ds[i];
    float t2 = (his[i] - os[i]) / ds[i];
    if (t1 > t2) std::swap(t1, t2);
    t_enter = std::max(t_enter, t1);
    t_exit = std::min(t_exit, t2);
    if (t_enter > t_exit) return std::nullopt;
  }
  // A negative entry means the start is inside or past the box: faces at z 1.5 and 2.5 with a
  // start at z 2 give -0.5.
  if (t_enter < 0 || t_enter > max_distance) return std::nullopt;
  return t_enter;
}

std::optional<RaycastHit> Physics3D::raycast(const Ray& ray, float max_distance, std::uint32_t layer_mask) {
  // Unit length makes t a world distance, comparable with max_distance and between boxes.
  Ray r{ray.origin, ray.direction.normalized()};
  if (r.direction == Vec3{}) return std::nullopt;
  std::optional<RaycastHit> best;
  for (BoxCollider* b : boxes()) {
    if (!b->isActiveAndEnabled() || !(layer_mask & layerBit(b->gameObject()->layer()))) continue;
    auto t = b->raycast(r, max_distance);
    if (!t || (best && *t >= best->distance)) continue;
    best = RaycastHit{b, r.at(*t), *t};
  }
  return best;
}

std::size_t Physics3D::colliderCount() { return boxes().size(); }
void Physics3D::reset() { boxes().clear(); }

FB_COMPONENT(BoxCollider, "BoxCollider") {
  r.field("center", &BoxCollider::center).field("size", &BoxCollider::size).field("isTrigger", &BoxCollider::isTrigger);
}

FB_ENGINE_MODULE(eng::EngineModule{"physics3d", 21, [](const EngineConfig&) { Physics3D::reset(); },
                                   [] { Physics3D::reset(); }});

}  // namespace eng
