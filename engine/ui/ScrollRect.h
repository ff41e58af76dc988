#pragma once
// A scroll list: content moved inside a viewport by dragging, horizontally and/or vertically, with
// clamped, elastic or unrestricted movement and inertia. Clipping comes from a RectMask on the
// viewport. The normalised position is 0..1 on each axis (0 = left / bottom).

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Event.h"
#include "engine/ui/EventSystem.h"

namespace eng::ui {

class RectTransform;

enum class MovementType { Unrestricted, Elastic, Clamped };

class ScrollRect : public Component, public PointerHandler {
 public:
  Vec2 normalizedPosition() const;
  void setNormalizedPosition(Vec2 p);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void setHorizontalNormalizedPosition(float x) { setNormalizedPosition({x, normalizedPosition().y}); }
  void setVerticalNormalizedPosition(float y) { setNormalizedPosition({normalizedPosition().x, y}); }
  Vec2 velocity() const { return velocity_; }
  void stopMovement() { velocity_ = {}; }
  bool dragging() const { return dragging_; }
  Event<Vec2>& onValueChanged() { return on_value_changed_; }

  bool handlesDrag() const override { return true; }
  void onBeginDrag(const PointerEventData& e) override;
  void onDrag(const PointerEventData& e) override;
  void onEndDrag(const PointerEventData& e) override;

  Handle<RectTransform> content;
  Handle<RectTransform> viewport;  // the own rectangle when empty
  bool horizontal = true, vertical = true;
  MovementType movement_type = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float deceleration_rate = 0.135f;

 protected:
  void lateUpdate() override;

 private:
  RectTransform* viewRect() const;
  // Content bounds and view bounds in the viewport's local space.
  bool bounds(Rect& content_bounds, Rect& view_bounds) const;
  Vec2 offsetOutside(Vec2 delta) const;  // how far the content would be outside the view after delta
  Vec2 pointerLocal(Vec2 screen) const;
  bool dragging_ = false;
  Vec2 drag_start_pointer_{}, drag_start_content_{};
  Vec2 velocity_{};
  Vec2 last_content_{};
  Vec2 last_reported_{-1, -1};
  Event<Vec2> on_value_changed_;
};

}  // namespace eng::ui

FB_ENUM_NAMES(eng::ui::MovementType, {eng::ui::MovementType::Unrestricted, "Unrestricted"},
              {eng::ui::MovementType::Elastic, "Elastic"}, {eng::ui::MovementType::Clamped, "Clamped"});
