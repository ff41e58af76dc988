#pragma once
// The playback layer under the audio controller: one container per stream group with a pool of
// reusable streams, the stream that plays one clip or a sequence and stops itself at the end, the
// handle of a started sound, and the wait on a clip's end.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioTypes.h"
#include "audio/Platform.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace Zell::Audio {

class AudioStreamContainer;

class AudioStream : public std::enable_shared_from_this<AudioStream> {
 public:
  explicit AudioStream(platform::Source* src);
  ~AudioStream();

  // The stream's own volume; the source plays at own volume × the attached group's volume.
  float volume() const { return own_volume_; }
  void setVolume(float v);
  float pitch() const;
  void setPitch(float p);
  bool loop() const;
  void setLoop(bool loop);
  // Seconds until the clip ends at the current pitch; 0 when idle.
  float timeLeft() const;

  void Play(platform::ClipRef clip, bool ignore_pause, AudioStreamContainer* container);
  void Play(std::vector<platform::ClipRef> clips, bool ignore_pause, std::vector<float> intervals,
            AudioStreamContainer* container);
  void Stop();

  bool is_busy() const { return busy_; }
  bool usable() const { return static_cast<bool>(src_); }
  bool ignoresPause() const;
  std::string GetClipName() const;
  std::string GetName() const;
  platform::Source* source() const { return src_.get(); }
  // Bumped when a change (pitch) moves the clip's end: waits recompute their end time.
  int timingVersion() const { return timing_version_; }

  // Runs once when the stream stops; emptied at every new play.
  eng::Event<> OnComplete;

 private:
  friend class AudioStreamContainer;
  void attach(AudioStreamContainer* container);
  void detach();
  void startMonitor();
  void resumeMonitor();
  void applyVolume();
  static eng::Routine SequenceRoutine(std::shared_ptr<AudioStream> self, std::vector<platform::ClipRef> clips,
                                      std::vector<float> intervals);

  eng::Handle<platform::Source> src_;
  AudioStreamContainer* container_ = nullptr;
  bool busy_ = false;
  float own_volume_ = 1;
  int timing_version_ = 0;
  eng::SequenceHandle monitor_, sequence_;
  eng::EventToken stop_token_ = 0, volume_token_ = 0, mute_token_ = 0, playing_token_ = 0;
};

class AudioStreamContainer {
 public:
  explicit AudioStreamContainer(StreamGroup group);
  ~AudioStreamContainer();

  float Volume() const { return volume_; }
  void SetVolume(float v);
  bool IsMuted() const { return mute_; }
  void Mute(bool param, bool save_settings = false);
  // A usable stream: the first idle one, or a new one.
  std::shared_ptr<AudioStream> GetStream();
  void EnqueueStream(std::shared_ptr<AudioStream> stream);

  int StopSound(const std::string& snd_name);
  void Release();
  bool IsSoundPlaying(const std::string& snd_name);

  StreamGroup stream_type() const { return group_; }
  bool solo_playing() const { return isSolo(group_); }
  eng::GameObject* src_parent() const { return parent_.get(); }
  std::size_t idleCount() const { return idle_.size(); }
  std::size_t streamCount() const { return all_.size(); }

  eng::Event<const std::string&, int&> OnSoundPlayingRequest;
  eng::Event<const std::string&, int&> OnStopSound;
  eng::Event<float> OnGroupVolumeChanged;
  eng::Event<bool> OnGroupMuted;

  std::string logPrefix() const;

 private:
  StreamGroup group_;
  float volume_;
  bool mute_ = false;
  eng::Handle<eng::GameObject> parent_;
  std::deque<std::shared_ptr<AudioStream>> idle_;
  std::vector<std::shared_ptr<AudioStream>> all_;
};

// The handle of a started sound.
class PlayingSound : public std::enable_shared_from_this<PlayingSound> {
 public:
  // Not playing (nothing started).
  PlayingSound() = default;
  static std::shared_ptr<PlayingSound> create(std::shared_ptr<AudioStream> stream, float length, bool sequence);

  PlayingSound& Volume(float v);
  PlayingSound& Loop(bool loop);
  PlayingSound& Pitch(float p);
  PlayingSound& Stop();
  float Length() const { return audio_length; }
  float TimeLeft() const;
  void Dispose();

  bool isPlaying = false;
  float audio_length = 0;
  std::shared_ptr<AudioStream> stream;

 private:
  bool sequence_ = false;
  eng::EventToken token_ = 0;
};

// Waits until a stream's clip ends (on the real clock for sounds that ignore the listener pause,
// otherwise in game time, which stops while the game is paused).
class WaitForEndClip {
 public:
  WaitForEndClip(std::shared_ptr<AudioStream> stream, std::function<void()> callback, float delay_after = 0);
  ~WaitForEndClip();
  bool keepWaiting();
  bool isPlaying = false;

 private:
  double now() const;
  std::shared_ptr<AudioStream> stream_;
  std::function<void()> callback_;
  float delay_after_;
  double time_end_ = 0;
  int timing_version_ = 0;
  bool ignore_pause_ = false;
  eng::EventToken token_ = 0;
};

// A timed sequence's wait on a clip's end.
eng::wait::Awaitable untilClipEnds(std::shared_ptr<WaitForEndClip> wait);

}  // namespace Zell::Audio
