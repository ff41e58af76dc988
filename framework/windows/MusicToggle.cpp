/*
 * Shows the MUSIC group's mute state and writes switches back to it; active_ is false while
 * onEnable sets the toggle, so OnValueChanged ignores that change.
 */
#include "framework/windows/MusicToggle.h"

#include "audio/AudioController.h"
#include "engine/core/ComponentRegistry.h"

namespace Zell {

FB_COMPONENT(Zell::MusicToggle, "MusicToggle") { r.inherit("ToggleButton"); }

void MusicToggle::onEnable() {
  active_ = false;
  auto* music = Audio::AudioController::GetGroup(Audio::StreamGroup::MUSIC);
  // With no MUSIC group the toggle shows off.
  SetToggle(music && music->IsMuted());
  active_ = true;
}

void MusicToggle::OnValueChanged(bool param) {
  if (!active_) return;
  if (auto* music = Audio::AudioController::GetGroup(Audio::StreamGroup::MUSIC)) music->Mute(param, false);
}

}  // namespace Zell
