#pragma once
// The base of on/off switches: takes the Toggle on its object and calls OnValueChanged() on every
// change; animations run on real time; with `center_pivot` the pivot moves to the middle without
// moving the control.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/Controls.h"
#include "engine/ui/RectTransform.h"

namespace Zell {

class ToggleButton : public eng::Component {
 public:
  bool center_pivot = true;
  eng::Handle<eng::ui::Toggle> toggle;
  eng::Handle<eng::ui::RectTransform> rect;

  ToggleButton() = default;
  ToggleButton(const ToggleButton& o) : Component(o), center_pivot(o.center_pivot) {}

  // Sets the control's state; the control reports a change to OnValueChanged as a user's would.
  void SetToggle(bool param);
  virtual void OnValueChanged(bool) {}

 protected:
  void awake() override;
  void onDestroy() override;

 private:
  eng::EventToken change_token_ = 0;
};

}  // namespace Zell
