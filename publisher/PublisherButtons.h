#pragma once
// The publisher's menu controls, driven by the host application: the customer-service e-mail label
// and the more-games, privacy-policy and account-cancellation buttons.
//
// Each time one is enabled it registers with the host (its object's name, its reply method,
// TestValue). The host answers by sending the reply method to the object of that name with one
// text: "-1" hides the control; any other text shows it (the e-mail label then shows the address).
// The three buttons forward their clicks to the host.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"

namespace publisher {

class PublisherButton : public eng::Component {
 public:
  static constexpr const char* kHideValue = "-1";

  // Sent to the host with the registration; what a test host answers with.
  std::string TestValue = "-1";

 protected:
  // Performs one host call; everything the host or the bridge throws is caught and dropped.
  static void ShowAD(const std::string& method);
  // A registration call: the host may then answer `reply_method` on the object `object_name`.
  static void ShowAD(const std::string& method, const std::string& object_name, const std::string& reply_method,
                     const std::string& test_value);
  // The shared part of every reply: "-1" hides the object (true); anything else shows it (false).
  bool hideOnReply(const std::string& value);
};

class EmailManager : public PublisherButton {
 public:
  static constexpr const char* kSetMethod = "setEmail";
  static constexpr const char* kRegistration = "SetEmail";
  static constexpr const char* kAddressPrefix = "客服邮箱：";
  // The publisher's customer-service mail domain, appended to the mailbox the host names.
  static constexpr const char* kMailDomain = "@fourbirthdays-service.com";

  // The label that shows the address. Left empty in a scene, it is the first text label on the
  // object or among its children, as the scene editor would have set it.
  eng::Handle<eng::ui::Text> EmailNum;

  void SetEmail(const std::string& EmailManagerName, const std::string& SetMethod, const std::string& testValue);
  // The host's reply.
  void setEmail(std::string value);

 protected:
  void awake() override;
  void onEnable() override;
};

class MoreGameManager : public PublisherButton {
 public:
  static constexpr const char* kSetMethod = "setMoreGame";
  static constexpr const char* kRegistration = "SetMoreGame";
  static constexpr const char* kClickMethod = "MoreGame";

  bool FirstEnable = false;  // the click listener has been added

  void SetMoreGame(const std::string& MoreGameManagerName, const std::string& SetMethod, const std::string& testValue);
  void MoreGame();
  void setMoreGame(std::string value);

 protected:
  void onEnable() override;
};

class PolicyManager : public PublisherButton {
 public:
  static constexpr const char* kSetMethod = "setPolicy";
  static constexpr const char* kRegistration = "SetPolicy";
  static constexpr const char* kClickMethod = "Policy";

  bool FirstEnable = false;

  void SetPolicy(const std::string& PolicyManagerName, const std::string& SetMethod, const std::string& testValue);
  void Policy();
  void setPolicy(std::string value);

 protected:
  void onEnable() override;
};

class ZhuxiaoManager : public PublisherButton {
 public:
  static constexpr const char* kSetMethod = "setZhuxiao";
  static constexpr const char* kRegistration = "SetZhuxiao";
  static constexpr const char* kClickMethod = "Zhuxiao";

  bool FirstEnable = false;

  void SetZhuxiao(const std::string& MoreGameManagerName, const std::string& SetMethod, const std::string& testValue);
  void Zhuxiao();
  void setZhuxiao(std::string value);

 protected:
  void onEnable() override;
};

}  // namespace publisher
