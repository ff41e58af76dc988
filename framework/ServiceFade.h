#pragma once
// The fade panel over the screen during scene switches, its progress displays, and the service
// message shown while resources download.

#include <functional>
#include <string>

#include "framework/AgentObject.h"

namespace Zell {

class ServiceFade : public AgentObject<ServiceFade> {
 public:
  static constexpr const char* kQualifiedName = "Zell.ServiceFade";
  // Fades the panel (created from the template "FadeScreen" at the first position of the service
  // canvas) to `target_alpha` over `duration` real seconds, then calls `callback`. Without a panel
  // the callback runs at once.
  static void FadeScreen(float target_alpha, float duration, std::function<void()> callback);
};

class ServiceMessage : public AgentObject<ServiceMessage> {
 public:
  static constexpr const char* kQualifiedName = "Zell.ServiceMessage";
  static ServiceMessage* Show(const std::string& message, float duration = 0);
  static void Hide(float delay = 0);
  static void SetMessageText(const std::string& text);
  // The text that follows the byte counts while a table downloads (set by the localization).
  static inline std::function<std::string()> DownloadText = [] { return std::string(" Please wait, the update is downloading."); };

  void SetPosition(int anchor);
  void SetAlligment(int anchor);
  void SetMessage(const std::string& text);
  bool bare = false;  // the template was missing: a stand-in on which every operation does nothing
};

}  // namespace Zell
