#pragma once
// The sound switch: on means muted. Switching a `Sounds` toggle mutes or unmutes the three stream
// groups at once, without saving (every start of the application begins with sound). When enabled it
// shows the current state without acting on it.
//
// Scene files: {"type": "Toggle", ...}, {"type": "AudioToggle", "ToggleType": "Sounds"}.

#include "audio/toggle/ToggleButton.h"
#include "engine/core/ComponentRegistry.h"

namespace Zell {

class AudioToggle : public ToggleButton {
 public:
  enum class Toggles : int { Music = 0, Sounds = 1, Vibro = 2 };

  Toggles ToggleType = Toggles::Sounds;
  bool active = false;

  AudioToggle() = default;
  AudioToggle(const AudioToggle& o) : ToggleButton(o), ToggleType(o.ToggleType) {}

  void OnValueChanged(bool param) override;

 protected:
  void awake() override;
  void onEnable() override;
};

}  // namespace Zell

FB_ENUM_NAMES(Zell::AudioToggle::Toggles, {Zell::AudioToggle::Toggles::Music, "Music"},
              {Zell::AudioToggle::Toggles::Sounds, "Sounds"}, {Zell::AudioToggle::Toggles::Vibro, "Vibro"});
