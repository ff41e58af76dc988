/*
 * Keeps a static handle to the panel that woke last, through which a SettingsButton reaches it
 * without a reference of its own. Clicks go through OpenSettingsPannel to ShowPannel, which lets
 * DialoguePanel do the showing or hiding and then tells the listeners. The module's Reset drops
 * both the handle and the listeners, as static state outlives the panels.
 */
#include "framework/windows/SettingsPanel.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace Zell {

namespace {
FB_ENGINE_MODULE(eng::EngineModule{"SettingsPanel", 43, nullptr, [] { SettingsPanel::Reset(); }});
}  // namespace

FB_COMPONENT(Zell::SettingsPanel, "SettingsPanel") {
  r.inherit("DialoguePanel").method("OpenSettingsPannel", &Zell::SettingsPanel::OpenSettingsPannel);
}

FB_COMPONENT(Zell::SettingsButton, "SettingsButton") { r.method("OnClick", &Zell::SettingsButton::OnClick); }

void SettingsButton::awake() {
  if (auto* button = getComponent<eng::ui::Button>()) token_ = button->onClick().add([this] { OnClick(); });
}

void SettingsButton::onDestroy() {
  if (auto* button = getComponent<eng::ui::Button>()) button->onClick().remove(token_);
}

void SettingsButton::OnClick() {
  if (SettingsPanel* panel = SettingsPanel::current()) panel->OpenSettingsPannel();
  else eng::log::warning("SettingsButton: no settings panel in this scene");
}

void SettingsPanel::awake() {
  DialoguePanel::awake();
  current_ = this;
}

void SettingsPanel::onDestroy() {
  // Only the registered panel clears the handle: if another has woken since, that one stays
  // current.
  if (current_.get() == this) current_ = nullptr;
  DialoguePanel::onDestroy();
}

void SettingsPanel::ShowPannel(bool param, bool use_tween) {
  DialoguePanel::ShowPannel(param, use_tween);
  if (param) eng::Engine::requestStoryboardShot("settings panel", anim_duration + 1.0);
  OnSettingsShown.invoke(param);
}

}  // namespace Zell
