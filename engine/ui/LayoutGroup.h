#pragma once
// Horizontal and vertical layout groups: place the active children with a rectangle one after the
// other (left to right, or top to bottom) inside the padding, with spacing between them, aligned by
// the child alignment; optionally they also set the children's sizes (control) and share the free
// space among them (force expand).

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/text/TextLayout.h"

namespace eng::ui {

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Component {
 public:
  // Places the children now (the user-interface pass calls it every frame, parents first).
  void arrange();

  Padding padding;
  float spacing = 0;
  text::Align child_alignment = text::Align::UpperLeft;
  bool child_control_width = false, child_control_height = false;
  bool child_force_expand_width = true, child_force_expand_height = true;
  bool reverse_arrangement = false;

 protected:
  explicit LayoutGroup(bool horizontal) : horizontal_(horizontal) {}

 private:
  bool horizontal_;
};

class HorizontalLayoutGroup : public LayoutGroup {
 public:
  HorizontalLayoutGroup() : LayoutGroup(true) {}
};

class VerticalLayoutGroup : public LayoutGroup {
 public:
  VerticalLayoutGroup() : LayoutGroup(false) {}
};

}  // namespace eng::ui

namespace eng {
template <>
struct FieldCodec<ui::Padding> {
  // [left, right, top, bottom] or {"left": .., "right": .., "top": .., "bottom": ..}
  static bool read(const nlohmann::json& j, ui::Padding& out, LoadContext&);
};
}  // namespace eng
