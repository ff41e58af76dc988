#pragma once
// Timelines: a playable asset of tracks holding clips (start, duration, custom data), played by the
// "PlayableDirector" component in game or real time. What a clip does is up to its track's type:
// each type registers a factory of clip behaviours, told when play enters a clip (onPlay), every frame
// inside it (processFrame) and when play leaves it, pauses or stops (onPause).
//
//   eng::timeline::registerTrackType("AudioPlay", [](eng::PlayableDirector& d, const eng::timeline::Track& t,
//                                                    const eng::timeline::TimelineClip& c) {
//     return std::make_unique<AudioPlayBehaviour>(t.data, c.data);
//   });
//
// Asset format (a JSON resource):
//   {"duration": 6,                               // optional: the end of the last clip
//    "tracks": [{"name": "Voices", "type": "AudioPlay", "data": {"group": "VOICE"}, "muted": false,
//                "clips": [{"name": "hello", "start": 0.5, "duration": 2, "data": {"clipName": "hp-3"}}]}]}

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace eng {

class PlayableDirector;

namespace timeline {

struct TimelineClip {
  std::string name;
  double start = 0;
  double duration = 0;
  nlohmann::json data;  // the clip's own settings, read by its behaviour
  double end() const { return start + duration; }
};

struct Track {
  std::string name;
  std::string type;
  nlohmann::json data;  // the track's own settings
  bool muted = false;
  std::vector<TimelineClip> clips;  // sorted by start
};

class TimelineAsset {
 public:
  std::string path;
  double duration = 0;
  std::vector<Track> tracks;
  // Broken parts are logged with `label` and skipped; null when `j` is no object.
  static std::shared_ptr<TimelineAsset> fromJson(const nlohmann::json& j, const std::string& label);
};

// A timeline resource, cached; null (logged) when missing or broken.
std::shared_ptr<const TimelineAsset> loadTimeline(std::string_view path);

class ClipBehaviour {
 public:
  virtual ~ClipBehaviour() = default;
  // Play entered the clip, or the director started or resumed inside it.
  virtual void onPlay(PlayableDirector&, const Track&, const TimelineClip&) {}
  // Every evaluated frame inside the clip; `local_time` is seconds since the clip's start.
  virtual void processFrame(PlayableDirector&, const Track&, const TimelineClip&, double /*local_time*/) {}
  // Play left the clip, or the director paused or stopped inside it.
  virtual void onPause(PlayableDirector&, const Track&, const TimelineClip&) {}
};

// Called for every clip of a track of this type when the director builds the timeline (on play).
using TrackFactory =
    std::function<std::unique_ptr<ClipBehaviour>(PlayableDirector&, const Track&, const TimelineClip&)>;
// A later registration under the same type replaces the earlier one.
void registerTrackType(std::string type, TrackFactory factory);
bool hasTrackType(std::string_view type);

// Updates every playing director by one frame (the engine's Animation phase does this).
void updateAll();

}  // namespace timeline

enum class DirectorUpdateMode { GameTime, UnscaledGameTime };
// What happens at the end: stop (None), stay on the last frame (Hold) or start over (Loop).
enum class DirectorWrapMode { None, Hold, Loop };
enum class PlayState { Stopped, Playing, Paused };

class PlayableDirector : public Component {
 public:
  // Editor fields.
  std::string playable;  // resource path of the timeline
  bool playOnAwake = true;
  DirectorUpdateMode timeUpdateMode = DirectorUpdateMode::GameTime;
  DirectorWrapMode extrapolationMode = DirectorWrapMode::None;
  double initialTime = 0;

  PlayableDirector() = default;
  PlayableDirector(const PlayableDirector& o)
      : Component(o), playable(o.playable), playOnAwake(o.playOnAwake), timeUpdateMode(o.timeUpdateMode),
        extrapolationMode(o.extrapolationMode), initialTime(o.initialTime) {}
  ~PlayableDirector() override;

  void setPlayable(std::string path);
  void setPlayable(std::shared_ptr<const timeline::TimelineAsset> asset);
  const timeline::TimelineAsset* asset() const { return asset_.get(); }

  // From the start when stopped, from where it stands when paused.
  void play();
  void pause();
  void resume() { play(); }
  void stop();
  PlayState state() const { return state_; }
  double time() const { return time_; }
  // Moves play to `seconds`; clips entered or left are told so (when playing).
  void setTime(double seconds);
  double duration() const;

  // Objects the behaviours act on, by track name.
  void setBinding(const std::string& track, Object* object);
  Object* binding(std::string_view track) const;

  // Per clip: play entered it / left it (also on pause and stop). The track is given for context.
  Event<const timeline::TimelineClip&, const timeline::Track&>& clipPlayed() { return clip_played_; }
  Event<const timeline::TimelineClip&, const timeline::Track&>& clipPaused() { return clip_paused_; }
  Event<>& played() { return played_; }
  Event<>& paused() { return paused_; }
  Event<>& stopped() { return stopped_; }

  void advance(float game_dt, float real_dt);

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  struct Live {
    const timeline::Track* track;
    const timeline::TimelineClip* clip;
    std::unique_ptr<timeline::ClipBehaviour> behaviour;
    bool active = false;
  };
  void build();
  void evaluate(bool at_end);
  void leaveAll();
  bool ensureAsset();

  std::shared_ptr<const timeline::TimelineAsset> asset_;
  std::string loaded_path_;
  std::vector<Live> live_;
  bool built_ = false;
  PlayState state_ = PlayState::Stopped;
  double time_ = 0;
  std::vector<std::pair<std::string, Handle<Object>>> bindings_;
  Event<const timeline::TimelineClip&, const timeline::Track&> clip_played_, clip_paused_;
  Event<> played_, paused_, stopped_;
};

}  // namespace eng
