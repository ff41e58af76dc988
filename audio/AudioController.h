#pragma once
// All sound is played through the audio controller, by clip name, in three stream groups. Every
// play call returns a number of seconds that scene scripts use to time their next step.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioStream.h"
#include "audio/AudioTypes.h"
#include "audio/ClipRegistry.h"

namespace Zell::Audio {

// A play request, built fluently and started once.
class AudioHandler {
 public:
  AudioHandler() = default;
  explicit AudioHandler(std::vector<platform::ClipRef> clips) : audio_clips(std::move(clips)) {}

  AudioHandler& Group(StreamGroup group);
  AudioHandler& IgnorePause(bool ignore);
  AudioHandler& Intervals(std::vector<float> intervals);
  AudioHandler& AddIntervals(const std::vector<float>& intervals);
  AudioHandler& AllowDuplicate(bool allowed);
  AudioHandler& Volume(float volume);
  AudioHandler& Loop(bool loop);
  AudioHandler& Pitch(float pitch);
  AudioHandler& InitClips(std::vector<platform::ClipRef> clips);
  std::shared_ptr<PlayingSound> Start();

  bool loop = false;
  float volume = 1;
  float pitch = 1;
  StreamGroup stream_group = StreamGroup::FX;
  bool ignore_pause = false;
  bool duplicates_allowed = true;
  std::vector<float> intervals;
  bool has_intervals = false;
  std::vector<platform::ClipRef> audio_clips;
  std::shared_ptr<PlayingSound> playingSound;

 private:
  bool refuseAfterStart(const char* label) const;
};

class AudioController {
 public:
  static constexpr const char* PAUSE = "||";
  static inline bool debug_mode = false;

  static float PlaySound(const std::string& snd_name, StreamGroup group = StreamGroup::FX, float volume_override = 1,
                         bool loop = false);
  static float PlaySound(const std::vector<std::string>& snd_names, StreamGroup group = StreamGroup::FX,
                         float interval = 0, float volume_override = 1, bool loop = false);
  static float PlayMusic(const std::string& snd_name, float volume_override = 1, bool loop = true);
  static AudioHandler Play(const std::string& snd_name);
  static AudioHandler Play(const std::vector<std::string>& snd_names);

  static int StopSound(const std::string& snd_name);
  static bool IsSoundPlaying(const std::string& snd_name);
  static void Release(bool leave_music = false);
  static void Pause(bool param);
  static AudioStreamContainer* GetGroup(StreamGroup group);
  static void SetMusicVolume(float volume);
  static void MuteAllStreams(bool param, bool save_settings = false);

  // The start-up routine: one stream container per group.
  static void StaticStartup();
  static void Reset();
};

}  // namespace Zell::Audio
