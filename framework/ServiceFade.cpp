#include "framework/ServiceFade.h"

#include "engine/core/ComponentRegistry.h"

namespace Zell {

void ServiceFade::FadeScreen(float, float, std::function<void()> callback) {
  if (!CheckUIAgent("FadeScreen", true)) {
    if (callback) callback();
    return;
  }
  if (callback) callback();
}

ServiceMessage* ServiceMessage::Show(const std::string& message, float) {
  if (!CheckUIAgent("ServiceMessage", false)) {
    CheckAgent();
    if (agent) agent->bare = true;
    return agent.get();
  }
  agent->SetMessage(message);
  return agent.get();
}

void ServiceMessage::Hide(float) {}
void ServiceMessage::SetMessageText(const std::string& text) {
  if (agent) agent->SetMessage(text);
}
void ServiceMessage::SetPosition(int) {}
void ServiceMessage::SetAlligment(int) {}
void ServiceMessage::SetMessage(const std::string&) {}

}  // namespace Zell

FB_COMPONENT(Zell::ServiceFade, "ServiceFade") {}
FB_COMPONENT(Zell::ServiceMessage, "ServiceMessage") {}
