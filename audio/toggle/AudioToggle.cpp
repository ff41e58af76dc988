/*
 * Connects a toggle to the mute state of the stream groups. onEnable shows the state while active
 * is false, so a change reported meanwhile is not sent back to the controller. Afterwards
 * OnValueChanged passes on changes of a Sounds toggle and ignores the other types.
 */
#include "audio/toggle/AudioToggle.h"

#include "audio/AudioController.h"

namespace Zell {

namespace {
// A group that does not exist counts as not muted.
bool groupMuted(Audio::StreamGroup group) {
  auto* g = Audio::AudioController::GetGroup(group);
  return g && g->IsMuted();
}
}  // namespace

void AudioToggle::awake() {
  ToggleButton::awake();
  // Music has no switch of its own.
  if (ToggleType == Toggles::Music) gameObject()->setActive(false);
}

void AudioToggle::onEnable() {
  active = false;
  switch (ToggleType) {
    // FX alone is read here, although a switch mutes every stream.
    case Toggles::Sounds: SetToggle(groupMuted(Audio::StreamGroup::FX)); break;
    case Toggles::Music: SetToggle(groupMuted(Audio::StreamGroup::MUSIC)); break;
    case Toggles::Vibro: SetToggle(false); break;
  }
  active = true;
}

void AudioToggle::OnValueChanged(bool param) {
  if (!active || ToggleType != Toggles::Sounds) return;
  Audio::AudioController::MuteAllStreams(param, false);
}

}  // namespace Zell

FB_COMPONENT(Zell::AudioToggle, "AudioToggle") {
  r.inherit("ToggleButton").field("ToggleType", &Zell::AudioToggle::ToggleType);
}
