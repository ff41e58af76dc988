#pragma once
// The settings panel's grown-up rows:
//   PolicyLink               on a Button: the privacy policy, behind the parent gate. With `URL`
//                            set, that page opens; without, the publisher's host shows its policy
//                            page (the policy of this edition).
//   ParentGateSettingSwitch  beside a Toggle: on = the gate is on. Switching it on takes effect at
//                            once; switching it off must pass the gate first (otherwise the child
//                            the gate is for could switch it off), and the toggle stays on until
//                            the hold is done.
//
// Scene files: {"type": "PolicyLink"} or {"type": "PolicyLink", "URL": "https://..."};
//              {"type": "Toggle", ...}, {"type": "ParentGateSettingSwitch"}.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace Zell::Engagement {

class PolicyLink : public eng::Component {
 public:
  std::string URL;

  PolicyLink() = default;
  PolicyLink(const PolicyLink& o) : Component(o), URL(o.URL) {}

  // Asks the gate; a passed gate opens the policy.
  void OnClick();

 protected:
  void awake() override;
  void onDestroy() override;

 private:
  eng::EventToken token_ = 0;
};

class ParentGateSettingSwitch : public eng::Component {
 public:
  void OnValueChanged(bool on);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  eng::EventToken token_ = 0;
};

}  // namespace Zell::Engagement
