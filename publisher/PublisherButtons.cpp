/*
 * Links four menu controls to the host application through HostBridge. Each onEnable sends a
 * registration with the object's name, a reply method and TestValue. The answer comes back through
 * that reply method, where hideOnReply decides whether the object disappears. Three controls also
 * forward clicks to the host, through a listener that listenOnce guards with FirstEnable.
 */
#include "publisher/PublisherButtons.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "publisher/HostBridge.h"
#include "engine/ui/Controls.h"

namespace publisher {

// The name "setEmail" must stay equal to kSetMethod, which is what the host is told to answer
// with. The same holds for the other set methods below.
FB_COMPONENT(EmailManager, "EmailManager") {
  r.field("EmailNum", &EmailManager::EmailNum).field("TestValue", &EmailManager::TestValue).method("setEmail", &EmailManager::setEmail);
}
FB_COMPONENT(MoreGameManager, "MoreGameManager") {
  r.field("TestValue", &MoreGameManager::TestValue)
      .field("FirstEnable", &MoreGameManager::FirstEnable)
      .method("setMoreGame", &MoreGameManager::setMoreGame)
      .method("MoreGame", &MoreGameManager::MoreGame);
}
FB_COMPONENT(PolicyManager, "PolicyManager") {
  r.field("TestValue", &PolicyManager::TestValue)
      .field("FirstEnable", &PolicyManager::FirstEnable)
      .method("setPolicy", &PolicyManager::setPolicy)
      .method("Policy", &PolicyManager::Policy);
}
FB_COMPONENT(ZhuxiaoManager, "ZhuxiaoManager") {
  r.field("TestValue", &ZhuxiaoManager::TestValue)
      .field("FirstEnable", &ZhuxiaoManager::FirstEnable)
      .method("setZhuxiao", &ZhuxiaoManager::setZhuxiao)
      .method("Zhuxiao", &ZhuxiaoManager::Zhuxiao);
}

// ---- shared ----

void PublisherButton::ShowAD(const std::string& method) {
  // A failed host call ends here, so neither onEnable nor a click handler sees the exception and
  // the control stays as it was.
  try {
    HostBridge::Call(method);
  } catch (...) {
  }
}

void PublisherButton::ShowAD(const std::string& method, const std::string& object_name, const std::string& reply_method,
                             const std::string& test_value) {
  // Announced before the call, so a host that answers while the call is still running finds its
  // receiver already expected.
  HostBridge::ExpectReply(object_name, reply_method);
  try {
    HostBridge::Call(method, {object_name, reply_method, test_value});
  } catch (...) {
  }
}

bool PublisherButton::hideOnReply(const std::string& value) {
  // The match is exact: "" and "-1 " both return false, which leaves the active state untouched.
  if (value != kHideValue) return false;
  eng::log::info("隐藏" + name());
  gameObject()->setActive(false);
  return true;
}

namespace {
// The three buttons listen to their own clicks once, the first time they are enabled.
template <class T>
void listenOnce(T& button, void (T::*click)()) {
  if (button.FirstEnable) return;
  // Set before the button is looked up, so an object without one warns a single time and is not
  // tried again on later enables.
  button.FirstEnable = true;
  auto* ui_button = button.template getComponent<eng::ui::Button>();
  if (!ui_button) {
    eng::log::warning(std::string(button.typeName()) + ": \"" + button.name() + "\" carries no button to click");
    return;
  }
  // The listener keeps a handle rather than the reference and checks it at each click, so nothing
  // is called once the handle yields no component.
  eng::Handle<T> self(&button);
  ui_button->onClick().add([self, click] {
    if (T* b = self.get()) (b->*click)();
  });
}
}  // namespace

// ---- EmailManager ----

void EmailManager::onEnable() {
  SetEmail(name(), kSetMethod, TestValue);
  // The address is a label, not a control.
  if (auto* ui_button = getComponent<eng::ui::Button>()) ui_button->setEnabled(false);
}

void EmailManager::SetEmail(const std::string& EmailManagerName, const std::string& SetMethod, const std::string& testValue) {
  ShowAD(kRegistration, EmailManagerName, SetMethod, testValue);
}

void EmailManager::setEmail(std::string value) {
  // Returning here leaves a hidden label with its previous text.
  if (hideOnReply(value)) return;
  // "kefu" gives the prefix, kefu, then the mail domain; an empty value still gives prefix and
  // domain with nothing between.
  const std::string text = std::string(kAddressPrefix) + value + kMailDomain;
  if (eng::ui::Text* label = EmailNum.get()) label->setText(text);
  else eng::log::warning("EmailManager: \"" + name() + "\" has no label for the address " + text);
}

// ---- MoreGameManager ----

void MoreGameManager::onEnable() {
  // Runs on every enable, unlike the listener: three enables make three registrations but one
  // listener.
  SetMoreGame(name(), kSetMethod, TestValue);
  listenOnce(*this, &MoreGameManager::MoreGame);
}

void MoreGameManager::SetMoreGame(const std::string& MoreGameManagerName, const std::string& SetMethod,
                                  const std::string& testValue) {
  ShowAD(kRegistration, MoreGameManagerName, SetMethod, testValue);
}

// Sends only the method name and announces no reply.
void MoreGameManager::MoreGame() { ShowAD(kClickMethod); }
void MoreGameManager::setMoreGame(std::string value) { hideOnReply(value); }

// ---- PolicyManager ----

void PolicyManager::onEnable() {
  SetPolicy(name(), kSetMethod, TestValue);
  listenOnce(*this, &PolicyManager::Policy);
}

void PolicyManager::SetPolicy(const std::string& PolicyManagerName, const std::string& SetMethod, const std::string& testValue) {
  ShowAD(kRegistration, PolicyManagerName, SetMethod, testValue);
}

void PolicyManager::Policy() { ShowAD(kClickMethod); }
void PolicyManager::setPolicy(std::string value) { hideOnReply(value); }

// ---- ZhuxiaoManager ----

void ZhuxiaoManager::onEnable() {
  SetZhuxiao(name(), kSetMethod, TestValue);
  listenOnce(*this, &ZhuxiaoManager::Zhuxiao);
}

// The first parameter receives this object's own name from onEnable, despite what it is called.
void ZhuxiaoManager::SetZhuxiao(const std::string& MoreGameManagerName, const std::string& SetMethod,
                                const std::string& testValue) {
  ShowAD(kRegistration, MoreGameManagerName, SetMethod, testValue);
}

void ZhuxiaoManager::Zhuxiao() { ShowAD(kClickMethod); }
void ZhuxiaoManager::setZhuxiao(std::string value) { hideOnReply(value); }

}  // namespace publisher
