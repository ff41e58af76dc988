#pragma once
// Orthographic cameras. The orthographic size is half the visible height in world units; the
// aspect follows the output (window or off-screen target). A camera looks along its +z axis.
// Several cameras draw in order of depth (lower first); Camera::main() is the first enabled camera
// whose object is tagged "MainCamera".

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Math.h"

namespace eng {

enum class CameraClear { SolidColor, DepthOnly, Nothing };

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
  Vec3 at(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  static Camera* main();
  // Enabled cameras in drawing order (depth, then the order they were enabled).
  static std::vector<Camera*> allCameras();
  static int allCamerasCount();

  float orthographicSize() const { return orthographic_size; }
  void setOrthographicSize(float size) { orthographic_size = size > 1e-4f ? size : 1e-4f; }
  float depth() const { return camera_depth; }
  void setDepth(float d) { camera_depth = d; }

  // Pixel rectangle of the camera's viewport on the output (lower-left origin).
  Rect pixelRect() const;
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;
  // World units per output pixel (vertically).
  float unitsPerPixel() const { return 2 * orthographic_size / static_cast<float>(std::max(1, pixelHeight())); }

  // Screen points are output pixels with a lower-left origin; z is the distance in front of the camera.
  Vec3 worldToScreenPoint(Vec3 world) const;
  Vec3 screenToWorldPoint(Vec3 screen) const;
  Vec3 worldToViewportPoint(Vec3 world) const;
  Vec3 viewportToWorldPoint(Vec3 viewport) const;
  // A ray from the near plane through the screen point, along the view direction (for 3D ray casts).
  Ray screenPointToRay(Vec2 screen) const;
  Vec3 forward() const;

  // Visible area in world units at the camera's plane (lower-left and upper-right corners).
  Vec2 visibleMin() const;
  Vec2 visibleMax() const;

  // Editor fields.
  float orthographic_size = 5.4f;
  float camera_depth = 0;
  CameraClear clear_flags = CameraClear::SolidColor;
  Color background_color{0xFD / 255.0f, 0xF6 / 255.0f, 0xEC / 255.0f, 1};
  int culling_mask = -1;          // bit per object layer
  Rect viewport{0, 0, 1, 1};      // normalised viewport rectangle
  float near_clip = 0.3f, far_clip = 1000;

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  std::uint64_t serial_ = 0;
};

// A rectangle field in a scene file: [x, y, width, height].
template <>
struct FieldCodec<Rect> {
  static bool read(const nlohmann::json& j, Rect& out, LoadContext&) {
    if (!j.is_array() || j.size() != 4) return false;
    float v[4];
    for (std::size_t i = 0; i < 4; ++i)
      if (!readNumber(j[i], v[i])) return false;
    out = {v[0], v[1], v[2], v[3]};
    return true;
  }
};

}  // namespace eng

FB_ENUM_NAMES(eng::CameraClear, {eng::CameraClear::SolidColor, "SolidColor"},
              {eng::CameraClear::DepthOnly, "DepthOnly"}, {eng::CameraClear::Nothing, "Nothing"});
