#pragma once
// The few user-interface operations the publisher's menu components need: the UI button on an
// object (disable it, listen to its clicks) and the text of a label. They go through this adapter
// so the components stay independent of the UI toolkit; the engine's UI installs the real ones.
// Without an installed operation, the object counts as having no button (or no text).

#include <functional>
#include <string>

#include "engine/core/GameObject.h"

namespace publisher {

struct PublisherUi {
  // Sets the interactable flag of the UI button on `object`; false when it carries none.
  std::function<bool(eng::GameObject& object, bool interactable)> set_button_interactable;
  // Adds a click listener to the UI button on `object`; false when it carries none.
  std::function<bool(eng::GameObject& object, std::function<void()> on_click)> add_click_listener;
  // Sets the text of the text label on `object`; false when it carries none.
  std::function<bool(eng::GameObject& object, const std::string& text)> set_text;

  static PublisherUi& current();
  // Replaces the operations (tests install fakes; the UI toolkit its own).
  static void install(PublisherUi ui);
  static void reset();

  static bool SetButtonInteractable(eng::GameObject& object, bool interactable);
  static bool AddClickListener(eng::GameObject& object, std::function<void()> on_click);
  static bool SetText(eng::GameObject& object, const std::string& text);
};

}  // namespace publisher
