/*
 * Turns the JSON of "AudioPlay" timeline tracks into play requests. For each timeline clip the
 * registered factory reads the track's settings, makes an asset from the clip's data, applies the
 * settings and builds the request. The resulting behaviour owns the asset and forwards play and
 * pause to it. The request's data must be read before Build, because the duration depends on the
 * pitch.
 */
#include "audio/timeline/AudioPlayTrack.h"

#include <cmath>

#include "audio/ClipRegistry.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace Zell::Audio {

namespace {

// The behaviour of a timeline clip keeps its asset (label, duration) beside it.
class AudioPlayClipBehaviour : public eng::timeline::ClipBehaviour {
 public:
  explicit AudioPlayClipBehaviour(std::unique_ptr<AudioPlayAsset> asset) : asset_(std::move(asset)) {}
  void onPlay(eng::PlayableDirector& d, const eng::timeline::Track& t, const eng::timeline::TimelineClip& c) override {
    asset_->audio->onPlay(d, t, c);
  }
  void onPause(eng::PlayableDirector& d, const eng::timeline::Track& t, const eng::timeline::TimelineClip& c) override {
    asset_->audio->onPause(d, t, c);
  }

 private:
  // Sole owner of the asset, so the request lives as long as the timeline clip's behaviour.
  std::unique_ptr<AudioPlayAsset> asset_;
};

// The constant exists for its initializer, which registers the track type during static
// initialization.
[[maybe_unused]] const bool kRegistered = [] {
  eng::timeline::registerTrackType(
      "AudioPlay", [](eng::PlayableDirector& director, const eng::timeline::Track& track,
                      const eng::timeline::TimelineClip& clip) -> std::unique_ptr<eng::timeline::ClipBehaviour> {
        const std::string label = "AudioPlayTrack: " + director.gameObject()->path() + ": " + track.name + ": " + clip.name;
        // The track's data are parsed on every call, so a wrong track setting is logged under the
        // name of the clip being built.
        const AudioPlayTrack settings = AudioPlayTrack::fromJson(track.data, label);
        auto asset = AudioPlayAsset::FromClipData(clip.data, label);
        asset->ConfigureForTrack(settings);
        // A director on unscaled time makes the request ignore the pause; in other update modes
        // the request keeps its own setting.
        asset->Build(director.timeUpdateMode == eng::DirectorUpdateMode::UnscaledGameTime);
        return std::make_unique<AudioPlayClipBehaviour>(std::move(asset));
      });
  return true;
}();

}  // namespace

AudioPlayTrack AudioPlayTrack::fromJson(const nlohmann::json& data, const std::string& label) {
  AudioPlayTrack t;
  // Missing or null data are no error: the track plays in FX and allows duplicates.
  if (!data.is_object()) return t;
  if (auto it = data.find("group"); it != data.end()) {
    std::optional<StreamGroup> g;
    // Accepts a group's name or its number from 0 up to, but not including, kStreamGroupCount.
    // Anything else leaves g empty and is logged.
    if (it->is_string()) g = eng::enumFromName<StreamGroup>(it->get<std::string>());
    else if (it->is_number_integer() && it->get<int>() >= 0 && it->get<int>() < kStreamGroupCount)
      g = static_cast<StreamGroup>(it->get<int>());
    if (g) t.group = *g;
    else eng::log::error(label + ": \"group\" must be FX, VOICE or MUSIC; FX is used");
  }
  if (auto it = data.find("allowDuplicate"); it != data.end()) {
    if (it->is_boolean()) t.allowDuplicate = it->get<bool>();
    else eng::log::error(label + ": \"allowDuplicate\" must be true or false");
  }
  return t;
}

std::string AudioPlayTrack::DisplayName() const { return "Play " + std::string(eng::enumName(group)); }

void AudioPlayBehaviour::onPlay(eng::PlayableDirector&, const eng::timeline::Track&, const eng::timeline::TimelineClip&) {
  playing = stream.Start();
}

void AudioPlayBehaviour::onPause(eng::PlayableDirector&, const eng::timeline::Track&, const eng::timeline::TimelineClip&) {
  // Null until the first onPlay, so a pause before that does nothing.
  if (playing) playing->Stop();
}

void AudioPlayAsset::ReadRequest(const nlohmann::json& data, const std::string& label) {
  if (!data.is_object()) return;
  if (auto it = data.find("loop"); it != data.end()) {
    if (it->is_boolean()) audio->stream.Loop(it->get<bool>());
    else eng::log::error(label + ": \"loop\" must be true or false");
  }
  // The keys are checked one by one: a wrong "volume" is logged and skipped, and "pitch" is still
  // read. An absent key leaves the request's value as it was.
  for (const char* key : {"volume", "pitch"}) {
    auto it = data.find(key);
    if (it == data.end()) continue;
    // The type test comes first because get<double>() throws on a string.
    if (!it->is_number() || !std::isfinite(it->get<double>())) {
      eng::log::error(label + ": \"" + key + "\" must be a number");
      continue;
    }
    const float v = it->get<float>();
    if (std::string(key) == "volume") audio->stream.Volume(v);
    else audio->stream.Pitch(v);
  }
}

void AudioPlayAsset::ConfigureForTrack(const AudioPlayTrack& track) {
  audio->stream.Group(track.group).AllowDuplicate(track.allowDuplicate);
}

// Never returns null. The presence of "clip" decides the type even when its value is wrong:
// {"clip": 5, "clipName": "line"} logs an error and gives a silent AudioPlayClip, and "clipName"
// is not read.
std::unique_ptr<AudioPlayAsset> AudioPlayAsset::FromClipData(const nlohmann::json& data, const std::string& label) {
  std::unique_ptr<AudioPlayAsset> asset;
  if (data.is_object() && data.contains("clip")) {
    auto clip = std::make_unique<AudioPlayClip>();
    if (data["clip"].is_string()) {
      clip->clip = eng::AudioClips::load(data["clip"].get<std::string>());
      if (!clip->clip) eng::log::error(label + ": no sound " + data["clip"].get<std::string>() + "; the clip stays silent");
    } else {
      eng::log::error(label + ": \"clip\" must be a resource path");
    }
    asset = std::move(clip);
  } else {
    auto named = std::make_unique<AudioPlayName>();
    if (data.is_object() && data.contains("clipName")) {
      if (data["clipName"].is_string()) named->clipName = data["clipName"].get<std::string>();
      else eng::log::error(label + ": \"clipName\" must be a text");
    }
    asset = std::move(named);
  }
  asset->ReadRequest(data, label);
  return asset;
}

// The sign of the pitch does not change the length: a 1 s clip lasts 0.5 s at pitch 2 and 2 s at
// pitch -0.5. Pitch 0 is caught before the division.
double PlayDuration(const platform::ClipRef& clip, float pitch) {
  if (!clip || pitch == 0 || clip->frequency() <= 0) return 0;
  return clip->length() / std::fabs(pitch);
}

void AudioPlayAsset::Use(platform::ClipRef clip, bool unscaled_time) {
  // Measured first, because the next statement moves the clip away.
  total_duration = PlayDuration(clip, audio->stream.pitch);
  // Without a clip the request holds none: it plays nothing and its completion runs at once.
  audio->stream.InitClips(clip ? std::vector<platform::ClipRef>{std::move(clip)} : std::vector<platform::ClipRef>{});
  if (unscaled_time) audio->stream.IgnorePause(true);
}

std::string AudioPlayClip::VisibleName() const { return clip ? clip->name() : "Audio Clip"; }

void AudioPlayClip::Build(bool unscaled_time) { Use(clip, unscaled_time); }

std::string AudioPlayName::VisibleName() const { return clipName.empty() ? "Audio In Resources" : clipName; }

// An empty name skips the lookup and stays silent without a log line, while an unknown name is
// logged by GetSound. Both end in a request without a clip and a duration of 0.
void AudioPlayName::Build(bool unscaled_time) {
  platform::ClipRef found;
  if (!clipName.empty()) found = ClipRegistry::GetSound(clipName);
  Use(std::move(found), unscaled_time);
}

}  // namespace Zell::Audio
