/*
 * Turns anchors, size delta and pivot into a Transform position. Sizes are computed on demand by
 * climbing the parent chain until a root size or a missing parent rectangle ends it. The position
 * lives in the Transform: the first applyLayout or setAnchoredPosition writes it and sets placed_,
 * and from then on anchoredPosition is read back as the Transform minus the anchor reference.
 */
#include "engine/ui/RectTransform.h"

namespace eng::ui {

FB_COMPONENT(RectTransform, "RectTransform") {
  r.field("anchorMin", &RectTransform::anchor_min)
      .field("anchorMax", &RectTransform::anchor_max)
      .field("anchoredPosition", &RectTransform::anchored_position)
      .field("sizeDelta", &RectTransform::size_delta)
      .field("pivot", &RectTransform::pivot_);
}

RectTransform* RectTransform::parentRect() const {
  GameObject* p = gameObject()->parent();
  return p ? p->getComponent<RectTransform>() : nullptr;
}

Vec2 RectTransform::parentSize() const {
  if (root_size_) return *root_size_;
  if (RectTransform* p = parentRect()) return p->size();
  return {0, 0};
}

Vec2 RectTransform::size() const {
  if (root_size_) return *root_size_;
  Vec2 ps = parentSize();
  return {ps.x * (anchor_max.x - anchor_min.x) + size_delta.x, ps.y * (anchor_max.y - anchor_min.y) + size_delta.y};
}

Rect RectTransform::rect() const {
  Vec2 s = size();
  return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

// In an 800 by 600 parent with a centred pivot, both anchors at (0, 1) give (-400, 300). Between
// stretched anchors the own pivot picks the point.
Vec2 RectTransform::anchorReference() const {
  // The parent's rectangle in its local space, then the point of the anchor area under our pivot.
  RectTransform* p = root_size_ ? nullptr : parentRect();
  if (!p) return {0, 0};
  Rect pr = p->rect();
  float ax0 = pr.x + anchor_min.x * pr.width, ax1 = pr.x + anchor_max.x * pr.width;
  float ay0 = pr.y + anchor_min.y * pr.height, ay1 = pr.y + anchor_max.y * pr.height;
  return {ax0 + (ax1 - ax0) * pivot_.x, ay0 + (ay1 - ay0) * pivot_.y};
}

Vec2 RectTransform::anchoredPosition() const {
  if (!placed_) return anchored_position;
  return transform().localPosition().xy() - anchorReference();
}

void RectTransform::setAnchoredPosition(Vec2 v) {
  anchored_position = v;
  Vec2 ref = anchorReference();
  Vec3 lp = transform().localPosition();
  transform().setLocalPosition({ref.x + v.x, ref.y + v.y, lp.z});
  last_reference_ = ref;
  placed_ = true;
}

void RectTransform::applyLayout() {
  if (root_size_) return;
  Vec2 ref = anchorReference();
  if (!placed_) {
    setAnchoredPosition(anchored_position);
    return;
  }
  // Shifting by the change in reference keeps moves made directly on the Transform. If that parent
  // becomes 1000 by 500, a top-left reference goes to (-500, 250) and the position moves by (-100,
  // -50).
  if (ref != last_reference_) {
    Vec3 lp = transform().localPosition();
    transform().setLocalPosition({lp.x + ref.x - last_reference_.x, lp.y + ref.y - last_reference_.y, lp.z});
    last_reference_ = ref;
  }
}

void RectTransform::setAnchorMin(Vec2 v) {
  // Read before the anchor changes, because the value is derived from the old reference. An
  // unplaced rectangle keeps its field for the first layout.
  Vec2 ap = anchoredPosition();
  anchor_min = v;
  if (placed_) setAnchoredPosition(ap);
}

void RectTransform::setAnchorMax(Vec2 v) {
  Vec2 ap = anchoredPosition();
  anchor_max = v;
  if (placed_) setAnchoredPosition(ap);
}

void RectTransform::setAnchors(Vec2 min, Vec2 max) {
  Vec2 ap = anchoredPosition();
  anchor_min = min;
  anchor_max = max;
  if (placed_) setAnchoredPosition(ap);
}

// Inverts size(): 780 in an 800 wide parent with anchors 0 to 1 stores a delta of -20.
void RectTransform::setSizeWithCurrentAnchors(int axis, float s) {
  Vec2 ps = parentSize();
  if (axis == 0) size_delta.x = s - ps.x * (anchor_max.x - anchor_min.x);
  else size_delta.y = s - ps.y * (anchor_max.y - anchor_min.y);
}

std::array<Vec3, 4> RectTransform::worldCorners() const {
  Rect r = rect();
  const Affine& m = transform().localToWorld();
  return {m.apply({r.x, r.y, 0}), m.apply({r.x, r.y + r.height, 0}), m.apply({r.x + r.width, r.y + r.height, 0}),
          m.apply({r.x + r.width, r.y, 0})};
}

bool RectTransform::containsWorldPoint(Vec3 world) const {
  Vec3 local = transform().inverseTransformPoint(world);
  return rect().contains(local.xy());
}

}  // namespace eng::ui
