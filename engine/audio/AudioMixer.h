#pragma once
// The engine's software mixer. Every audio source owns one voice; the mixer advances all voices on
// the engine clock (a FrameStart system hands it each frame's unscaled delta time) and, when there
// is somewhere to send it, mixes them into a 44.1 kHz stereo float stream: the SDL audio device in
// window mode, a WAV file with --audio-out in headless mode, or nowhere (positions still advance, so
// "is playing" answers the same whichever way the frames are produced). A streamed clip is read from
// its voice's ClipStream; on a live device a piece that is late plays silent, a file mix waits for it.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/ClipStream.h"

namespace eng {

// One playing sound: its settings (public, read by the mixer at every block) and its playback
// state. Audio sources are voices; tests can mix plain voices. Main thread only.
class AudioVoice {
 public:
  AudioClipRef clip;
  float volume = 1;  // 0..1
  float pitch = 1;   // playback rate factor (0 holds the position)
  bool loop = false;
  bool mute = false;
  bool ignoreListenerPause = false;

  // Starts the clip from the beginning (a no-op without a clip).
  void playVoice();
  void stopVoice();  // position back to 0
  void pauseVoice();
  void unpauseVoice();
  // Started and not stopped or paused.
  bool isPlaying() const { return playing_ && !paused_; }
  bool isPaused() const { return playing_ && paused_; }
  // Playback position in seconds and in clip sample frames.
  double time() const;
  void setTime(double seconds);
  std::int64_t timeSamples() const { return static_cast<std::int64_t>(position_); }
  void setTimeSamples(std::int64_t frames);

 private:
  friend class AudioMixer;
  double position_ = 0;  // clip sample frames
  bool playing_ = false;
  bool paused_ = false;
  void dropSamples();
  void restream();
  AudioClip::PcmRef pcm_;               // the samples it mixes from, held while it plays
  const AudioClip* pcm_clip_ = nullptr;  // whose samples they are
  std::shared_ptr<ClipStream> stream_;  // a streamed clip's pieces, while it plays
};

// The global listener: pause stops every voice that does not ignore it; volume scales the mix.
class AudioListener {
 public:
  static bool pause() { return pause_; }
  static void setPause(bool paused) { pause_ = paused; }
  static float volume() { return volume_; }
  static void setVolume(float v) { volume_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
  static void reset() {
    pause_ = false;
    volume_ = 1;
  }

 private:
  static inline bool pause_ = false;
  static inline float volume_ = 1;
};

class AudioMixer {
 public:
  static constexpr int kFrequency = 44100;
  static constexpr int kChannels = 2;

  static AudioMixer& instance();

  void add(AudioVoice* voice);
  void remove(AudioVoice* voice);
  std::size_t voiceCount() const { return voices_.size(); }

  // Advances every voice by `frames` output frames; when `out` is not empty (frames × 2 floats) the
  // voices are mixed into it (overwritten). A voice that reaches the end of a non-looping clip stops.
  void render(std::span<float> out, std::int64_t frames);
  // Turns engine seconds into output frames (keeping the fraction for the next call) and renders.
  // `sink` receives the mixed block; with no sink nothing is mixed, only advanced.
  void advance(double seconds, const std::function<void(std::span<const float>)>& sink);

  void reset();  // forgets voices and the clock fraction

  // Whether the mix goes anywhere (a device or a file): only then are clips decoded, ahead of their
  // first block on a worker thread as soon as they start.
  bool mixing() const { return mixing_; }
  void setMixing(bool on) { mixing_ = on; }
  // Whether the mix is heard as it is made (a device): then a streamed clip's piece that is not
  // decoded in time plays silent instead of being waited for.
  bool live() const { return live_; }
  void setLive(bool on) { live_ = on; }

 private:
  void runVoice(AudioVoice& v, float* out, std::int64_t frames, float gain);
  std::vector<AudioVoice*> voices_;
  double carry_ = 0;  // output frames owed from earlier calls (fraction)
  bool mixing_ = false;
  bool live_ = false;
  std::vector<float> block_;
};

}  // namespace eng
