/*
 * Lines up the active children of a layout group in a row or a column, and reads the group's
 * padding from JSON. arrange() collects the children, measures a slot for each, then walks the
 * slots and writes anchors, size and position into every child's RectTransform. One routine serves
 * both directions by working along a main and a cross axis and returning to x and y only when
 * placing.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/ui/RectTransform.h"

namespace eng {

bool FieldCodec<ui::Padding>::read(const nlohmann::json& j, ui::Padding& out, LoadContext&) {
  if (j.is_array() && j.size() == 4) {
    // Values are read into a copy, so a bad number leaves `out` untouched. The array order is
    // left, right, top, bottom.
    ui::Padding p = out;
    if (!readNumber(j[0], p.left) || !readNumber(j[1], p.right) || !readNumber(j[2], p.top) ||
        !readNumber(j[3], p.bottom))
      return false;
    out = p;
    return true;
  }
  if (!j.is_object()) return false;
  ui::Padding p = out;
  // Sides that are absent keep their present value.
  for (auto [key, field] : {std::pair{"left", &p.left}, {"right", &p.right}, {"top", &p.top}, {"bottom", &p.bottom}})
    if (auto it = j.find(key); it != j.end() && !readNumber(*it, *field)) return false;
  out = p;
  return true;
}

}  // namespace eng

namespace eng::ui {

namespace {
template <class T>
void describeLayout(TypeBuilder<T>& r) {
  r.field("padding", &T::padding)
      .field("spacing", &T::spacing)
      .field("childAlignment", &T::child_alignment)
      .field("childControlWidth", &T::child_control_width)
      .field("childControlHeight", &T::child_control_height)
      .field("childForceExpandWidth", &T::child_force_expand_width)
      .field("childForceExpandHeight", &T::child_force_expand_height)
      .field("reverseArrangement", &T::reverse_arrangement);
}
}  // namespace

FB_COMPONENT(HorizontalLayoutGroup, "HorizontalLayoutGroup") { describeLayout(r); }
FB_COMPONENT(VerticalLayoutGroup, "VerticalLayoutGroup") { describeLayout(r); }

void LayoutGroup::arrange() {
  auto* self = gameObject()->getComponent<RectTransform>();
  if (!self) return;
  std::vector<RectTransform*> kids;
  for (std::size_t i = 0; i < gameObject()->childCount(); ++i) {
    GameObject* ch = gameObject()->child(i);
    if (!ch->activeSelf()) continue;
    if (auto* rt = ch->getComponent<RectTransform>()) kids.push_back(rt);
  }
  if (reverse_arrangement) std::reverse(kids.begin(), kids.end());
  // Also keeps the division by `n` below away from zero.
  if (kids.empty()) return;
  Rect r = self->rect();
  float avail_w = r.width - padding.left - padding.right, avail_h = r.height - padding.top - padding.bottom;
  float n = static_cast<float>(kids.size());
  float main_avail = horizontal_ ? avail_w : avail_h;
  bool control_main = horizontal_ ? child_control_width : child_control_height;
  bool control_cross = horizontal_ ? child_control_height : child_control_width;
  bool expand_main = horizontal_ ? child_force_expand_width : child_force_expand_height;
  bool expand_cross = horizontal_ ? child_force_expand_height : child_force_expand_width;
  float cross_avail = horizontal_ ? avail_h : avail_w;
  // The gaps come off first: 320 units, three children and a spacing of 10 leave 100 each.
  float share = (main_avail - spacing * (n - 1)) / n;

  std::vector<float> main_size(kids.size()), cross_size(kids.size()), slot(kids.size());
  float total = 0;
  for (std::size_t i = 0; i < kids.size(); ++i) {
    Vec2 s = kids[i]->size();
    float m = horizontal_ ? s.x : s.y, c = horizontal_ ? s.y : s.x;
    if (control_main && expand_main) m = share;
    if (control_cross && expand_cross) c = cross_avail;
    main_size[i] = m;
    cross_size[i] = c;
    // An expanded child whose size is not controlled keeps its size inside a larger slot: 60 wide
    // with a share of 100 gets a slot of 100, and centring puts 20 before it.
    slot[i] = (!control_main && expand_main) ? std::max(m, share) : m;
    total += slot[i];
  }
  total += spacing * (n - 1);
  int row = static_cast<int>(child_alignment) / 3, col = static_cast<int>(child_alignment) % 3;
  float main_align = horizontal_ ? col * 0.5f : row * 0.5f;    // 0 start, 0.5 middle, 1 end
  float cross_align = horizontal_ ? row * 0.5f : col * 0.5f;
  float pos = (main_avail - total) * main_align;
  // Children that need more room than there is begin at the start edge and run over the far one.
  if (pos < 0) pos = 0;
  for (std::size_t i = 0; i < kids.size(); ++i) {
    RectTransform* k = kids[i];
    float m = main_size[i], c = cross_size[i];
    float in_slot = (slot[i] - m) * main_align;
    float cross_pos = (cross_avail - c) * cross_align;
    // Distances from the parent's top-left corner, inside the padding.
    float x = horizontal_ ? padding.left + pos + in_slot : padding.left + cross_pos;
    float y = horizontal_ ? padding.top + cross_pos : padding.top + pos + in_slot;
    float w = horizontal_ ? m : c, h = horizontal_ ? c : m;
    // With both anchors on the parent's top-left corner, the size delta is the child's full size.
    k->anchor_min = {0, 1};
    k->anchor_max = {0, 1};
    k->setSizeDelta({w, h});
    Vec2 pv = k->pivot();
    // The position is that of the pivot, with y negative downwards: x = 10, y = 5, size 100 x 40
    // and a central pivot give (60, -25).
    k->setAnchoredPosition({x + pv.x * w, -(y + (1 - pv.y) * h)});
    pos += slot[i] + spacing;
  }
}

}  // namespace eng::ui
