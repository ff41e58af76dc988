/*
 * Moves a content rectangle inside a view by dragging, then lets it spring back or glide. Drag
 * events set the content's anchored position directly, while lateUpdate measures the velocity
 * during the drag, applies spring or inertia after it, and reports changes of the normalised
 * position. Limits are worked out in the viewport's local space by bounds and offsetOutside, which
 * the drag, the glide and the clamping share. Without content these steps do nothing.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace eng::ui {

FB_COMPONENT(ScrollRect, "ScrollRect") {
  r.field("content", &ScrollRect::content)
      .field("viewport", &ScrollRect::viewport)
      .field("horizontal", &ScrollRect::horizontal)
      .field("vertical", &ScrollRect::vertical)
      .field("movementType", &ScrollRect::movement_type)
      .field("elasticity", &ScrollRect::elasticity)
      .field("inertia", &ScrollRect::inertia)
      .field("decelerationRate", &ScrollRect::deceleration_rate);
}

RectTransform* ScrollRect::viewRect() const {
  if (RectTransform* v = viewport.get()) return v;
  return gameObject()->getComponent<RectTransform>();
}

// Takes the box around the content's four world corners as seen from the viewport, so scale or
// rotation between the two is included. On false the outputs must not be used.
bool ScrollRect::bounds(Rect& cb, Rect& vb) const {
  RectTransform* c = content.get();
  RectTransform* v = viewRect();
  if (!c || !v) return false;
  vb = v->rect();
  auto corners = c->worldCorners();
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (auto& w : corners) {
    Vec3 l = v->transform().inverseTransformPoint(w);
    x0 = std::min(x0, l.x);
    y0 = std::min(y0, l.y);
    x1 = std::max(x1, l.x);
    y1 = std::max(y1, l.y);
  }
  cb = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

// The result is the correction to add to delta, not a distance: content whose lower edge would
// stand 20 above the view's lower edge gives -20. Zero means that the view stays covered.
Vec2 ScrollRect::offsetOutside(Vec2 delta) const {
  Rect cb, vb;
  if (!bounds(cb, vb)) return {};
  cb.x += delta.x;
  cb.y += delta.y;
  auto axis = [](float cmin, float csize, float vmin, float vsize) {
    // Content smaller than the view sticks to the view's top / left edge.
    if (csize <= vsize) return vmin + vsize - (cmin + csize) ;
    if (cmin > vmin) return vmin - cmin;
    if (cmin + csize < vmin + vsize) return vmin + vsize - (cmin + csize);
    return 0.0f;
  };
  Vec2 out{axis(cb.x, cb.width, vb.x, vb.width), axis(cb.y, cb.height, vb.y, vb.height)};
  // Horizontally, small content sticks to the left edge.
  if (cb.width <= vb.width) out.x = vb.x - cb.x;
  return out;
}

Vec2 ScrollRect::normalizedPosition() const {
  Rect cb, vb;
  if (!bounds(cb, vb)) return {0, 0};
  auto axis = [](float cmin, float csize, float vmin, float vsize) {
    // Content that fits has no scroll range, and returning here also avoids dividing by zero.
    // Otherwise content 400 high in a view of 100 has a range of 300; with its lower edge 250
    // below the view's, the position is 250 / 300, about 0.83.
    if (csize <= vsize) return 0.0f;
    return std::clamp((vmin - cmin) / (csize - vsize), 0.0f, 1.0f);
  };
  return {axis(cb.x, cb.width, vb.x, vb.width), axis(cb.y, cb.height, vb.y, vb.height)};
}

void ScrollRect::setNormalizedPosition(Vec2 p) {
  Rect cb, vb;
  RectTransform* c = content.get();
  RectTransform* v = viewRect();
  if (!bounds(cb, vb) || !c || !v) return;
  Vec2 delta{};
  if (cb.width > vb.width) delta.x = (vb.x - std::clamp(p.x, 0.0f, 1.0f) * (cb.width - vb.width)) - cb.x;
  if (cb.height > vb.height) delta.y = (vb.y - std::clamp(p.y, 0.0f, 1.0f) * (cb.height - vb.height)) - cb.y;
  // The delta is in the viewport's space; content moves in its parent's space.
  Vec3 w0 = v->transform().transformPoint({0, 0, 0}), w1 = v->transform().transformPoint({delta.x, delta.y, 0});
  Transform* cp = c->transform().parent();
  Vec3 l0 = cp ? cp->inverseTransformPoint(w0) : w0, l1 = cp ? cp->inverseTransformPoint(w1) : w1;
  c->setAnchoredPosition(c->anchoredPosition() + (l1 - l0).xy());
  velocity_ = {};
}

// Gives the pointer in the space of the content's parent, where anchored positions are measured,
// so that pointer differences can be added to them.
Vec2 ScrollRect::pointerLocal(Vec2 screen) const {
  RectTransform* c = content.get();
  Canvas* canvas = gameObject()->getComponentInParent<Canvas>();
  if (!c || !canvas) return screen;
  Transform* cp = c->transform().parent();
  Vec3 w = canvas->screenToWorld(screen);
  return (cp ? cp->inverseTransformPoint(w) : w).xy();
}

void ScrollRect::onBeginDrag(const PointerEventData& e) {
  RectTransform* c = content.get();
  if (!c || !isActiveAndEnabled()) return;
  dragging_ = true;
  velocity_ = {};
  drag_start_pointer_ = pointerLocal(e.press_position);  // the content follows the finger from the press
  drag_start_content_ = c->anchoredPosition();
  // Restarts the velocity measurement here, so movement from before the drag is not counted.
  last_content_ = drag_start_content_;
}

void ScrollRect::onDrag(const PointerEventData& e) {
  RectTransform* c = content.get();
  if (!c || !dragging_) return;
  Vec2 d = pointerLocal(e.position) - drag_start_pointer_;
  // The target is rebuilt from the drag's start rather than from the last step, so resistance or
  // clamping does not add up over several events.
  Vec2 target = drag_start_content_ + Vec2{horizontal ? d.x : 0, vertical ? d.y : 0};
  Vec2 now = c->anchoredPosition();
  Vec2 step = target - now;
  if (movement_type != MovementType::Unrestricted) {
    Vec2 out = offsetOutside(step);
    if (movement_type == MovementType::Clamped) {
      step += out;
    } else {
      // Elastic: the part beyond the edge moves with resistance.
      Rect cb, vb;
      bounds(cb, vb);
      auto rubber = [](float overstretch, float view) {
        return (1 - 1 / (std::fabs(overstretch) * 0.55f / std::max(1.0f, view) + 1)) * view * (overstretch < 0 ? -1.0f : 1.0f);
      };
      // Adding out brings the content to the edge, and rubber then lets part of the excess
      // through. An excess of 50 in a view of 100 gives (1 - 1 / 1.275) * 100, about 21.6; the
      // result approaches the view's size but stays below it.
      if (out.x != 0) step.x += out.x + rubber(-out.x, vb.width) ;
      if (out.y != 0) step.y += out.y + rubber(-out.y, vb.height);
    }
  }
  c->setAnchoredPosition(now + step);
}

void ScrollRect::onEndDrag(const PointerEventData&) { dragging_ = false; }

void ScrollRect::lateUpdate() {
  RectTransform* c = content.get();
  if (!c) return;
  float dt = Time::unscaledDeltaTime();
  Vec2 pos = c->anchoredPosition();
  if (!dragging_ && dt > 0) {
    Vec2 out = movement_type == MovementType::Unrestricted ? Vec2{} : offsetOutside({});
    Vec2 step{};
    for (int axis = 0; axis < 2; ++axis) {
      float& v = axis == 0 ? velocity_.x : velocity_.y;
      float o = axis == 0 ? out.x : out.y;
      float& s = axis == 0 ? step.x : step.y;
      if (movement_type == MovementType::Elastic && o != 0) {
        // Spring back to the edge.
        float k = 1 - std::exp(-dt / std::max(0.01f, elasticity) * 2.3f);
        // The exponential makes the pull independent of the frame rate: after elasticity seconds
        // about 90% of the gap is closed, since 1 - exp(-2.3) is about 0.9.
        s = o * k;
        v = 0;
      } else if (inertia) {
        // The rate is the share of velocity left after one second, so 0.135 keeps 13.5%. Speeds
        // below 1 unit per second are cut to zero to end the glide.
        v *= std::pow(deceleration_rate, dt);
        if (std::fabs(v) < 1) v = 0;
        s = v * dt;
      } else {
        v = 0;
      }
    }
    if (movement_type == MovementType::Clamped) step += offsetOutside(step);
    if (step.x != 0 || step.y != 0) {
      c->setAnchoredPosition(pos + step);
      pos = pos + step;
    }
  } else if (dragging_ && dt > 0) {
    Vec2 v = (pos - last_content_) / dt;
    // Blends towards the newest speed, by 20% in a frame of 0.02 seconds, so one uneven frame does
    // not decide the glide after release.
    velocity_ = lerp(Vec3(velocity_), Vec3(v), std::min(1.0f, dt * 10)).xy();
  }
  last_content_ = pos;
  Vec2 np = normalizedPosition();
  // The stored value starts at (-1, -1), outside the 0 to 1 range, so the first update with
  // content reports. Later changes are reported whether a drag, a glide or a setter caused them.
  if (np != last_reported_) {
    last_reported_ = np;
    on_value_changed_.invoke(np);
  }
}

}  // namespace eng::ui
