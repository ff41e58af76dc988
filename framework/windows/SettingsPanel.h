#pragma once
// The settings panel: a dialogue panel that a button opens and closes (OpenSettingsPannel); every
// show and hide is announced through OnSettingsShown. The scene's panel (the last one to wake) is
// SettingsPanel::current(), so that other windows can open it.
//
// Scene files: {"template": "UI/SettingsPanel"} (its own canvas with the panel) and a button that
// opens the scene's panel: {"type": "SettingsButton"} beside a Button ({"template":
// "UI/SettingsButton"} is such a button for the top-left corner of a canvas).

#include "engine/core/Event.h"
#include "engine/ui/Controls.h"
#include "framework/pause/DialoguePanel.h"

namespace Zell {

class SettingsPanel : public DialoguePanel {
 public:
  static inline eng::Event<bool> OnSettingsShown;

  SettingsPanel() = default;
  SettingsPanel(const SettingsPanel& o) : DialoguePanel(o) {}

  // Shows the panel when it is hidden, hides it when it is shown.
  void OpenSettingsPannel() { ShowPannel(!pannel_shown, true); }
  void ShowPannel(bool param, bool use_tween) override;

  // The scene's settings panel, or nullptr.
  static SettingsPanel* current() { return current_.get(); }
  static void Reset() {
    OnSettingsShown.clear();
    current_ = nullptr;
  }

 protected:
  void awake() override;
  void onDestroy() override;

 private:
  static inline eng::Handle<SettingsPanel> current_;
};

// On an object with a Button: a click opens (or closes) the scene's settings panel.
class SettingsButton : public eng::Component {
 public:
  void OnClick();

 protected:
  void awake() override;
  void onDestroy() override;

 private:
  eng::EventToken token_ = 0;
};

}  // namespace Zell
