/*
 * Ties two rows of the settings panel to the parent gate. Both components put a listener on the
 * control of their own object, keep its token, and turn a tap into a gate request whose callback
 * acts once the gate is passed. The switch also mirrors the gate's setting, so its code writes the
 * Toggle without notifying.
 */
#include "engagement/settings/SettingsRows.h"

#include "engagement/ParentGate.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/ui/Controls.h"
#include "publisher/HostBridge.h"

namespace Zell::Engagement {

FB_COMPONENT(Zell::Engagement::PolicyLink, "PolicyLink") {
  r.field("URL", &Zell::Engagement::PolicyLink::URL).method("OnClick", &Zell::Engagement::PolicyLink::OnClick);
}
FB_COMPONENT(Zell::Engagement::ParentGateSettingSwitch, "ParentGateSettingSwitch") {}

// ---------------------------------------------------------------- the policy link

void PolicyLink::awake() {
  if (auto* button = getComponent<eng::ui::Button>()) token_ = button->onClick().add([this] { OnClick(); });
}

// The listener captures this, so it must go before the component does.
void PolicyLink::onDestroy() {
  if (auto* button = getComponent<eng::ui::Button>()) button->onClick().remove(token_);
}

void PolicyLink::OnClick() {
  if (!URL.empty()) {
    ParentGate::OpenURL(URL, "policy");
    return;
  }
  ParentGate::Request(
      [] {
        // Caught here so that a failing host call ends as a warning and does not unwind into the
        // gate that runs this callback.
        try {
          publisher::HostBridge::Call("Policy");
        } catch (const std::exception& e) {
          eng::log::warning(std::string("PolicyLink: the host cannot show its policy page: ") + e.what());
        }
      },
      "policy");
}

// ---------------------------------------------------------------- the gate's switch

void ParentGateSettingSwitch::onEnable() {
  auto* toggle = getComponent<eng::ui::Toggle>();
  if (!toggle) {
    eng::log::error("ParentGateSettingSwitch: no Toggle on " + gameObject()->name());
    return;
  }
  // Set before listening and without notifying, so that showing the setting is not taken for a
  // tap.
  toggle->setIsOnWithoutNotify(ParentGate::Enabled());
  token_ = toggle->onValueChanged().add([this](bool on) { OnValueChanged(on); });
}

void ParentGateSettingSwitch::onDisable() {
  if (!token_) return;
  if (auto* toggle = getComponent<eng::ui::Toggle>()) toggle->onValueChanged().remove(token_);
  token_ = 0;
}

void ParentGateSettingSwitch::OnValueChanged(bool on) {
  if (on) {
    ParentGate::SetEnabled(true);
    return;
  }
  if (!ParentGate::Enabled()) return;
  auto* toggle = getComponent<eng::ui::Toggle>();
  if (toggle) toggle->setIsOnWithoutNotify(true);  // stays on until a grown-up has held the button
  // The component may be gone by the time the gate is passed; the handle then tests false, and the
  // setting still changes.
  eng::Handle<ParentGateSettingSwitch> self(this);
  ParentGate::Request(
      [self] {
        ParentGate::SetEnabled(false);
        if (self)
          if (auto* t = self->getComponent<eng::ui::Toggle>()) t->setIsOnWithoutNotify(false);
      },
      "parent gate off");
}

}  // namespace Zell::Engagement
