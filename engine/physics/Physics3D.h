#pragma once
// 3D box colliders and ray casts (plain geometry, no simulation). Used where a scene picks with a
// camera ray, as the circus locations do.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Physics2D.h"

namespace eng {

struct Ray {
  Vec3 origin{};
  Vec3 direction{0, 0, 1};  // unit length
  Vec3 at(float t) const { return origin + direction * t; }
};

// An oriented box: `center` and `size` in the object's local space, placed by its transform.
class BoxCollider final : public Component {
 public:
  Vec3 center{};
  Vec3 size{1, 1, 1};
  bool isTrigger = false;

  // Distance along the ray to the box's surface, if the ray enters it within `max_distance`.
  // A ray that starts inside the box does not hit it.
  std::optional<float> raycast(const Ray& ray, float max_distance) const;

 protected:
  void onEnable() override;
  void onDisable() override;
};

struct RaycastHit {
  BoxCollider* collider = nullptr;
  Vec3 point{};
  float distance = 0;
  GameObject* gameObject() const { return collider ? collider->gameObject() : nullptr; }
};

// What a ray needs of an orthographic camera. The camera looks along its local +z.
struct OrthographicView {
  Vec3 position{0, 0, -10};
  Quat rotation{};
  float orthographicSize = 5.4f;  // half the view height in world units
  float nearClip = 0.3f;
};

class Physics3D {
 public:
  // The nearest hit among the active, enabled box colliders on the mask's layers.
  static std::optional<RaycastHit> raycast(const Ray& ray, float max_distance,
                                           std::uint32_t layer_mask = kAllLayers);
  // The ray through a screen point (pixels, lower-left origin) of a full-screen orthographic camera.
  static Ray screenPointToRay(const OrthographicView& view, Vec2 screen);
  static Ray screenPointToRay(const OrthographicView& view, Vec2 screen, Vec2 screen_size);
  static std::size_t colliderCount();
  static void reset();
};

}  // namespace eng
