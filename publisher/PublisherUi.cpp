/*
 * Keeps one shared set of UI operations and forwards the static calls to it. Installing replaces
 * the whole set, so an operation left empty in the new one makes its call return false.
 */
#include "publisher/PublisherUi.h"

#include "engine/core/Engine.h"

namespace publisher {

namespace {
// Built on first use, so it exists even for a caller that runs during static initialisation.
PublisherUi& state() {
  static PublisherUi ui;
  return ui;
}

// Installed operations belong to one engine session.
FB_ENGINE_MODULE(eng::EngineModule{"PublisherUi", 44, nullptr, [] { PublisherUi::reset(); }});
}  // namespace

PublisherUi& PublisherUi::current() { return state(); }
void PublisherUi::install(PublisherUi ui) { state() = std::move(ui); }
void PublisherUi::reset() { state() = PublisherUi{}; }

bool PublisherUi::SetButtonInteractable(eng::GameObject& object, bool interactable) {
  auto& f = state().set_button_interactable;
  return f && f(object, interactable);
}

bool PublisherUi::AddClickListener(eng::GameObject& object, std::function<void()> on_click) {
  auto& f = state().add_click_listener;
  return f && f(object, std::move(on_click));
}

bool PublisherUi::SetText(eng::GameObject& object, const std::string& text) {
  auto& f = state().set_text;
  return f && f(object, text);
}

}  // namespace publisher
