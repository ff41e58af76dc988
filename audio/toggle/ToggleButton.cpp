/*
 * Ties the component to the Toggle on its own object: awake() subscribes and keeps the token,
 * changes are forwarded to the virtual OnValueChanged(), and onDestroy() uses the token to
 * unsubscribe.
 */
#include "audio/toggle/ToggleButton.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "framework/pause/ButtonClickHandler.h"

namespace Zell {

void ToggleButton::awake() {
  rect = getComponent<eng::ui::RectTransform>();
  toggle = getComponent<eng::ui::Toggle>();
  if (toggle) {
    // The callback keeps a Handle and tests it before the call, so a change reported after this
    // component has gone is dropped.
    change_token_ = toggle->onValueChanged().add([h = eng::Handle<ToggleButton>(this)](bool value) {
      if (h) h->OnValueChanged(value);
    });
  } else {
    eng::log::error(std::string(typeName()) + ": no Toggle on " + gameObject()->path() + "; changes do nothing");
  }
  UseRealTimeAnimation(*gameObject());
  if (center_pivot && rect) CenterPivotInPlace(*rect);
}

void ToggleButton::onDestroy() {
  if (toggle && change_token_) toggle->onValueChanged().remove(change_token_);
  change_token_ = 0;
}

void ToggleButton::SetToggle(bool param) {
  if (toggle) toggle->setIsOn(param);
}

}  // namespace Zell

FB_COMPONENT(Zell::ToggleButton, "ToggleButton") {
  r.field("center_pivot", &Zell::ToggleButton::center_pivot)
      .method("SetToggle", &Zell::ToggleButton::SetToggle)
      .method("OnValueChanged", &Zell::ToggleButton::OnValueChanged);
}
