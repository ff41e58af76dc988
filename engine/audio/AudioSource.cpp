/*
 * Ties a mixer voice to a component's life: constructors register it, the destructor removes it,
 * and enabling or disabling starts or stops it. The field table lists the same settings the copy
 * constructor copies, so a new setting belongs in both.
 */
#include "engine/audio/AudioSource.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"

namespace eng {

AudioSource::AudioSource() { AudioMixer::instance().add(this); }

// The voice base is default-constructed, leaving the copy stopped at position 0 with no samples
// held. It registers itself because the mixer tracks voices by address.
AudioSource::AudioSource(const AudioSource& other) : Component(other), AudioVoice() {
  clip = other.clip;
  volume = other.volume;
  pitch = other.pitch;
  loop = other.loop;
  mute = other.mute;
  ignoreListenerPause = other.ignoreListenerPause;
  playOnAwake = other.playOnAwake;
  AudioMixer::instance().add(this);
}

AudioSource::~AudioSource() { AudioMixer::instance().remove(this); }

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    log::warning("AudioSource: cannot play a disabled audio source (" + (gameObject() ? name() : std::string("?")) + ")");
    return;
  }
  playVoice();
}

void AudioSource::Stop() { stopVoice(); }
void AudioSource::Pause() { pauseVoice(); }
void AudioSource::UnPause() { unpauseVoice(); }

void AudioSource::onEnable() {
  if (playOnAwake && clip) playVoice();
}

// Stopping also rewinds, so enabling the source again never resumes the old position.
void AudioSource::onDisable() { stopVoice(); }

FB_COMPONENT(AudioSource, "AudioSource") {
  r.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("loop", &AudioSource::loop)
      .field("mute", &AudioSource::mute)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("ignoreListenerPause", &AudioSource::ignoreListenerPause)
      .method("Play", &AudioSource::Play)
      .method("Stop", &AudioSource::Stop)
      .method("Pause", &AudioSource::Pause)
      .method("UnPause", &AudioSource::UnPause);
}

}  // namespace eng
