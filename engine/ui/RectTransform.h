#pragma once
// Rectangles of the user interface. A RectTransform sits beside the object's Transform and places
// it inside the parent's rectangle: the anchors (0..1 of the parent) give a reference area, the
// size delta adds to the anchors' span, the pivot (0..1 of the own rectangle) is the point that the
// Transform's position stands for, and the anchored position is the pivot's offset from the anchor
// reference point. Scale and rotation are the Transform's. Units are canvas units.

#include <array>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Math.h"

namespace eng::ui {

class RectTransform : public Component {
 public:
  Vec2 anchorMin() const { return anchor_min; }
  Vec2 anchorMax() const { return anchor_max; }
  Vec2 pivot() const { return pivot_; }
  Vec2 sizeDelta() const { return size_delta; }
  void setAnchorMin(Vec2 v);
  void setAnchorMax(Vec2 v);
  void setAnchors(Vec2 min, Vec2 max);
  // The rectangle moves around the unchanged position.
  void setPivot(Vec2 v) { pivot_ = v; }
  void setSizeDelta(Vec2 v) { size_delta = v; }

  Vec2 anchoredPosition() const;
  void setAnchoredPosition(Vec2 v);
  // Size along one axis (0 = x, 1 = y), keeping the anchors.
  void setSizeWithCurrentAnchors(int axis, float size);

  // The own rectangle in local units, relative to the pivot (x, y is the lower-left corner).
  Rect rect() const;
  Vec2 size() const;
  // Corners in world space (canvas world): lower-left, upper-left, upper-right, lower-right.
  std::array<Vec3, 4> worldCorners() const;
  // True when a world point (of the canvas plane) falls inside the rectangle.
  bool containsWorldPoint(Vec3 world) const;

  RectTransform* parentRect() const;
  // The size the parent gives (the canvas sets its root's size).
  Vec2 parentSize() const;

  // Layout (the user-interface pass calls it top-down every frame): moves the Transform so that the
  // anchored position stays the same when the parent's size has changed.
  void applyLayout();
  // Root rectangles of canvases get their size from the canvas.
  void setRootSize(std::optional<Vec2> size) { root_size_ = size; }

  // Editor fields.
  Vec2 anchor_min{0.5f, 0.5f}, anchor_max{0.5f, 0.5f};
  Vec2 anchored_position{};
  Vec2 size_delta{100, 100};
  Vec2 pivot_{0.5f, 0.5f};

 private:
  Vec2 anchorReference() const;
  bool placed_ = false;
  Vec2 last_reference_{};
  std::optional<Vec2> root_size_;
};

}  // namespace eng::ui
