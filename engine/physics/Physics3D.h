#pragma once
// 3D box colliders and ray casts (plain geometry, no simulation). Used where a scene picks with a
// camera ray, as the circus locations do:
//   eng::Ray ray = camera->screenPointToRay(eng::Input::pointerPosition());
//   if (auto hit = eng::Physics3D::raycast(ray, 100)) { if (hit->gameObject()->compareTag("buttons")) ... }

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"

namespace eng {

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

class Physics3D {
 public:
  // The nearest hit among the active, enabled box colliders on the mask's layers (the ray is
  // eng::Ray of engine/render/Camera.h; Camera::screenPointToRay makes the pointer's ray).
  static std::optional<RaycastHit> raycast(const Ray& ray, float max_distance,
                                           std::uint32_t layer_mask = kAllLayers);
  static std::size_t colliderCount();
  static void reset();
};

}  // namespace eng
