#pragma once
// The music switch of the settings panel: on means muted. Switching it mutes or unmutes the MUSIC
// group alone, without saving (like the sound switch, every start begins with music). When
// enabled it shows the current state without acting on it.
//
// Scene files: {"type": "Toggle", ...}, {"type": "MusicToggle"}.

#include "audio/toggle/ToggleButton.h"

namespace Zell {

class MusicToggle : public ToggleButton {
 public:
  MusicToggle() = default;
  MusicToggle(const MusicToggle& o) : ToggleButton(o) {}

  void OnValueChanged(bool param) override;

 protected:
  void onEnable() override;

 private:
  bool active_ = false;
};

}  // namespace Zell
