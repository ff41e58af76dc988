#pragma once
// A component that plays one clip through the engine mixer.
//
//   auto* src = go->addComponent<eng::AudioSource>();
//   src->clip = eng::AudioClips::load("Sounds/NonLanguage/Button - Click");
//   src->volume = 0.35f;
//   src->Play();
//
// Scene files add it as "AudioSource" with the fields "clip" (resource path), "volume", "pitch",
// "loop", "mute", "playOnAwake" (off unless set) and "ignoreListenerPause".

#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"

namespace eng {

class AudioSource : public Component, public AudioVoice {
 public:
  bool playOnAwake = false;

  AudioSource();
  AudioSource(const AudioSource& other);  // copies the settings, not the playback
  ~AudioSource() override;

  void Play();  // from the start; a disabled or inactive source refuses (logged)
  void Stop();
  void Pause();
  void UnPause();

 protected:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace eng
