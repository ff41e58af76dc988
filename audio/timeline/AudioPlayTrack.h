#pragma once
// Timeline tracks that play their sounds through the audio controller, so that a timeline's sounds
// obey the stream groups: their volumes and mutes, the solo music group and the duplicate rule.
//
// Track type "AudioPlay" (engine/timeline/Timeline.h). The track names the group, each clip one
// sound, either a clip resource ("clip") or a name looked up in the clip registry ("clipName", the
// voice clips of the current language first):
//   {"name": "Voices", "type": "AudioPlay", "data": {"group": "VOICE", "allowDuplicate": false},
//    "clips": [{"start": 0.5, "duration": 2.1, "data": {"clipName": "hp-3"}},
//              {"start": 3, "duration": 1, "data": {"clip": "Sounds/NonLanguage/Pop", "volume": 0.8,
//                                                   "pitch": 1, "loop": false}}]}
// Each timeline clip owns one play request, started when play enters the clip and stopped when
// play leaves or pauses it; a request starts once, so a clip sounds once per built timeline.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "audio/AudioController.h"
#include "audio/AudioTypes.h"
#include "engine/timeline/Timeline.h"

namespace Zell::Audio {

struct AudioPlayTrack {
  StreamGroup group = StreamGroup::FX;
  bool allowDuplicate = true;

  // Unknown or wrong-typed values are logged and keep their defaults.
  static AudioPlayTrack fromJson(const nlohmann::json& data, const std::string& label);
  // The track's name as the timeline shows it ("Play VOICE").
  std::string DisplayName() const;
};

class AudioPlayBehaviour : public eng::timeline::ClipBehaviour {
 public:
  AudioHandler stream;
  std::shared_ptr<PlayingSound> playing;

  void onPlay(eng::PlayableDirector&, const eng::timeline::Track&, const eng::timeline::TimelineClip&) override;
  void onPause(eng::PlayableDirector&, const eng::timeline::Track&, const eng::timeline::TimelineClip&) override;
};

// A timeline clip that plays one sound.
class AudioPlayAsset {
 public:
  virtual ~AudioPlayAsset() = default;

  std::shared_ptr<AudioPlayBehaviour> audio = std::make_shared<AudioPlayBehaviour>();
  double total_duration = 0;

  virtual double duration() const { return total_duration; }
  // The clip may loop exactly when its request loops.
  virtual bool clipCaps() const { return audio->stream.loop; }
  virtual std::string VisibleName() const = 0;

  // Reads the request's editor data ("loop", "volume", "pitch") of a clip's data.
  void ReadRequest(const nlohmann::json& data, const std::string& label);
  // Puts the track's settings into the request.
  void ConfigureForTrack(const AudioPlayTrack& track);
  // Finds the clip, works out the duration and puts the clip into the request.
  virtual void Build(bool unscaled_time) = 0;

  // The asset a clip's data describe: AudioPlayClip for "clip", otherwise AudioPlayName.
  static std::unique_ptr<AudioPlayAsset> FromClipData(const nlohmann::json& data, const std::string& label);

 protected:
  void Use(platform::ClipRef clip, bool unscaled_time);
};

class AudioPlayClip : public AudioPlayAsset {
 public:
  platform::ClipRef clip;
  std::string VisibleName() const override;
  void Build(bool unscaled_time) override;
};

class AudioPlayName : public AudioPlayAsset {
 public:
  std::string clipName;
  std::string VisibleName() const override;
  void Build(bool unscaled_time) override;
};

// The seconds a clip of `samples` frames at `frequency` lasts at `pitch` (0 for no clip or pitch 0).
double PlayDuration(const platform::ClipRef& clip, float pitch);

}  // namespace Zell::Audio
