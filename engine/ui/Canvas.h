#pragma once
// Canvases and the components that shape a canvas's tree: the scaler, canvas groups, rectangular
// masks and the graphic raycaster.
//
// A screen-space overlay canvas has screen pixels as its world space (lower-left origin) and draws
// above every camera; a screen-space camera canvas stands in front of its render camera at the
// plane distance (world units), and falls back to overlay without a camera. Canvases draw after the
// world cameras in order of their sorting order (ties: the order they were enabled).

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Math.h"

namespace eng {
class Camera;
}

namespace eng::ui {

class RectTransform;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

class Canvas : public Component {
 public:
  RenderMode renderMode() const { return render_mode; }
  void setRenderMode(RenderMode m) { render_mode = m; }
  int sortingOrder() const { return sorting_order; }
  void setSortingOrder(int order) { sorting_order = order; }
  Camera* worldCamera() const;
  void setWorldCamera(Camera* camera);
  // Canvas units per... the scale from canvas units to screen pixels (set by a canvas scaler).
  float scaleFactor() const { return scale_factor; }
  void setScaleFactor(float f) { scale_factor = f > 1e-4f ? f : 1e-4f; }
  bool isRootCanvas() const;
  Canvas* rootCanvas() const;
  // The camera that shows this canvas, nullptr for overlay drawing.
  Camera* drawingCamera() const;

  // Canvas world space <-> screen pixels (lower-left origin).
  Vec2 worldToScreen(Vec3 world) const;
  Vec3 screenToWorld(Vec2 screen) const;
  // Screen pixels per canvas unit.
  float pixelsPerUnit() const;

  // Places the root rectangle for this frame (size, position, scale); the frame pass calls it.
  void updatePlacement();
  std::uint64_t enableSerial() const { return serial_; }
  static const std::vector<Canvas*>& all();

  // Editor fields.
  RenderMode render_mode = RenderMode::ScreenSpaceOverlay;
  int sorting_order = 0;
  Handle<Camera> world_camera;
  float plane_distance = 100;
  bool override_sorting = false;  // a nested canvas with its own sorting order
  float scale_factor = 1;

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  std::uint64_t serial_ = 0;
};

class CanvasScaler : public Component {
 public:
  // The scale factor for a screen of this size.
  float computeScale(Vec2 screen) const;

  ScaleMode ui_scale_mode = ScaleMode::ConstantPixelSize;
  Vec2 reference_resolution{800, 600};
  ScreenMatchMode screen_match_mode = ScreenMatchMode::MatchWidthOrHeight;
  float match_width_or_height = 0;
  float constant_scale_factor = 1;
};

// Alpha, interactivity and touch blocking for a subtree.
class CanvasGroup : public Component {
 public:
  float alpha() const { return group_alpha; }
  void setAlpha(float a) { group_alpha = std::clamp(a, 0.0f, 1.0f); }

  float group_alpha = 1;
  bool interactable = true;
  bool blocks_raycasts = true;
  bool ignore_parent_groups = false;
};

// Clips the drawing and the touches of its children to its own rectangle.
class RectMask : public Component {};

// Lets the canvas's graphics receive touches; disabled, the canvas lets every touch through.
class GraphicRaycaster : public Component {
 public:
  bool ignore_reversed_graphics = true;
};

}  // namespace eng::ui

FB_ENUM_NAMES(eng::ui::RenderMode, {eng::ui::RenderMode::ScreenSpaceOverlay, "ScreenSpaceOverlay"},
              {eng::ui::RenderMode::ScreenSpaceCamera, "ScreenSpaceCamera"},
              {eng::ui::RenderMode::WorldSpace, "WorldSpace"});
FB_ENUM_NAMES(eng::ui::ScaleMode, {eng::ui::ScaleMode::ConstantPixelSize, "ConstantPixelSize"},
              {eng::ui::ScaleMode::ScaleWithScreenSize, "ScaleWithScreenSize"});
FB_ENUM_NAMES(eng::ui::ScreenMatchMode, {eng::ui::ScreenMatchMode::MatchWidthOrHeight, "MatchWidthOrHeight"},
              {eng::ui::ScreenMatchMode::Expand, "Expand"}, {eng::ui::ScreenMatchMode::Shrink, "Shrink"});
