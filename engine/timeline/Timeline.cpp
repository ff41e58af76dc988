/*
 * Parses JSON timelines into tracks of clips and plays them through PlayableDirector components.
 * Enabled directors sit in a shared list that updateAll walks once a frame, calling advance, which
 * moves the time and hands over to evaluate to leave, enter and process clips. play loads the
 * asset if needed and has build create the Live entries, which stop throws away again. Live
 * entries point straight into the asset's tracks, so setPlayable stops play before it lets go of
 * the asset. Behaviours and listeners may stop or destroy the director from inside a callback,
 * which is why the loops recheck a handle to it.
 */
#include "engine/timeline/Timeline.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"

namespace eng {

namespace timeline {

namespace {

// The function-local static is built on first use, so a type can be registered during static
// initialisation of another file. It lives outside TimelineState, so the module's resets clear
// cached assets and directors but keep registered types.
std::map<std::string, TrackFactory, std::less<>>& factories() {
  static std::map<std::string, TrackFactory, std::less<>> f;
  return f;
}

struct TimelineState {
  // std::less<> lets find take a string_view without building a string first.
  std::map<std::string, std::shared_ptr<const TimelineAsset>, std::less<>> cache;
  std::vector<Handle<PlayableDirector>> directors;
};
TimelineState& T() {
  static TimelineState t;
  return t;
}

}  // namespace

void registerTrackType(std::string type, TrackFactory factory) { factories()[std::move(type)] = std::move(factory); }
bool hasTrackType(std::string_view type) { return factories().contains(type); }

std::shared_ptr<TimelineAsset> TimelineAsset::fromJson(const nlohmann::json& j, const std::string& label) {
  const std::string where = "Timeline: " + label + ": ";
  if (!j.is_object()) {
    log::error(where + "not a JSON object");
    return nullptr;
  }
  auto a = std::make_shared<TimelineAsset>();
  a->path = label;
  double last_end = 0;
  if (j.contains("tracks") && j["tracks"].is_array()) {
    for (std::size_t ti = 0; ti < j["tracks"].size(); ++ti) {
      const auto& tj = j["tracks"][ti];
      if (!tj.is_object()) {
        log::error(where + "track " + std::to_string(ti) + " is not an object; skipped");
        continue;
      }
      Track t;
      t.name = tj.value("name", "Track " + std::to_string(ti));
      t.type = tj.value("type", std::string());
      t.data = tj.value("data", nlohmann::json::object());
      t.muted = tj.value("muted", false);
      if (tj.contains("clips") && tj["clips"].is_array()) {
        for (const auto& cj : tj["clips"]) {
          if (!cj.is_object() || !cj.contains("start") || !cj["start"].is_number() || !cj.contains("duration") ||
              !cj["duration"].is_number() || cj["start"].get<double>() < 0 || cj["duration"].get<double>() < 0) {
            log::error(where + "track " + t.name + ": a clip needs a \"start\" and a \"duration\" of 0 or more; skipped");
            continue;
          }
          TimelineClip c;
          c.name = cj.value("name", std::string());
          c.start = cj["start"].get<double>();
          c.duration = cj["duration"].get<double>();
          c.data = cj.value("data", nlohmann::json::object());
          // Tracked before sorting, over all accepted clips of all tracks: clips 1.0+1.0, 0.5+1.0
          // and 2.5+0.5 give 3.0.
          last_end = std::max(last_end, c.end());
          t.clips.push_back(std::move(c));
        }
      }
      // Stable, so clips with the same start keep their file order, which is also the order their
      // callbacks run in.
      std::stable_sort(t.clips.begin(), t.clips.end(),
                       [](const TimelineClip& x, const TimelineClip& y) { return x.start < y.start; });
      a->tracks.push_back(std::move(t));
    }
  }
  a->duration = last_end;
  if (j.contains("duration")) {
    // An explicit duration wins even when it is shorter than the last clip: with 2, a clip
    // starting at 2.5 is not reached in normal play.
    if (j["duration"].is_number() && j["duration"].get<double>() >= 0) a->duration = j["duration"].get<double>();
    else log::error(where + "\"duration\" must be a number of 0 or more; the end of the last clip is used");
  }
  return a;
}

std::shared_ptr<const TimelineAsset> loadTimeline(std::string_view path) {
  auto& c = T().cache;
  if (auto it = c.find(path); it != c.end()) return it->second;
  std::shared_ptr<const TimelineAsset> a;
  if (auto json = Resources::loadJson(path)) a = TimelineAsset::fromJson(*json, std::string(path));
  else log::error("Timeline: no timeline \"" + std::string(path) + "\"");
  // A failed load is stored too, as null, so a bad path is read and logged once and then stays
  // null until the module resets the state.
  c.emplace(std::string(path), a);
  return a;
}

void updateAll() {
  const float game_dt = Time::deltaTime(), real_dt = Time::unscaledDeltaTime();
  // Iterates over a copy, because a callback inside advance may enable or disable directors and so
  // change the shared list. A director destroyed meanwhile shows up as a null handle.
  auto directors = T().directors;
  for (auto& h : directors)
    if (PlayableDirector* d = h.get(); d && d->isActiveAndEnabled()) d->advance(game_dt, real_dt);
  std::erase_if(T().directors, [](const Handle<PlayableDirector>& h) { return !h.get(); });
}

}  // namespace timeline

using timeline::T;

PlayableDirector::~PlayableDirector() = default;

void PlayableDirector::awake() {
  if (playOnAwake) play();
}

void PlayableDirector::onEnable() {
  Handle<PlayableDirector> h(this);
  auto& list = T().directors;
  // Listed once at most; a second entry would advance the director twice a frame.
  if (std::find(list.begin(), list.end(), h) == list.end()) list.push_back(h);
}

void PlayableDirector::onDisable() {
  std::erase(T().directors, Handle<PlayableDirector>(this));
  // Disabling stops rather than pauses, so enabling again does not carry on; someone has to call
  // play.
  if (state_ != PlayState::Stopped) stop();
}

void PlayableDirector::onDestroy() { live_.clear(); }

bool PlayableDirector::ensureAsset() {
  // An asset set directly may have an empty path and is accepted as it is. Otherwise a change to
  // the playable field is noticed here, since it no longer matches loaded_path_.
  if (asset_ && (loaded_path_ == playable || playable.empty())) return true;
  if (playable.empty()) {
    log::warning("PlayableDirector: " + gameObject()->path() + ": no timeline set");
    return false;
  }
  loaded_path_ = playable;
  asset_ = timeline::loadTimeline(playable);
  built_ = false;
  return asset_ != nullptr;
}

void PlayableDirector::setPlayable(std::string path) {
  if (state_ != PlayState::Stopped) stop();
  playable = std::move(path);
  asset_.reset();
  loaded_path_.clear();
  built_ = false;
}

void PlayableDirector::setPlayable(std::shared_ptr<const timeline::TimelineAsset> a) {
  if (state_ != PlayState::Stopped) stop();
  asset_ = std::move(a);
  // Both paths are set alike so that ensureAsset keeps this asset instead of loading one by path.
  playable = loaded_path_ = asset_ ? asset_->path : std::string();
  built_ = false;
}

double PlayableDirector::duration() const { return asset_ ? asset_->duration : 0; }

void PlayableDirector::build() {
  live_.clear();
  for (const auto& track : asset_->tracks) {
    if (track.muted) continue;
    auto it = timeline::factories().find(track.type);
    if (it == timeline::factories().end() && !track.type.empty())
      log::warning("PlayableDirector: " + gameObject()->path() + ": no track type \"" + track.type +
                   "\"; its clips only raise the director's events");
    for (const auto& clip : track.clips) {
      // Entries follow track order, then clip start, and callbacks run in that order. A clip
      // without a factory still gets an entry, with a null behaviour, so its events are raised.
      Live l{&track, &clip, nullptr};
      if (it != timeline::factories().end() && it->second) l.behaviour = it->second(*this, track, clip);
      live_.push_back(std::move(l));
    }
  }
  built_ = true;
}

void PlayableDirector::play() {
  if (state_ == PlayState::Playing) return;
  if (!ensureAsset()) return;
  if (state_ == PlayState::Stopped) {
    if (!built_) build();
    // initialTime 5 on a 3 second timeline starts at 3, where no clip is inside because ends are
    // exclusive.
    time_ = std::clamp(initialTime, 0.0, duration());
  }
  // Set before the event so that listeners see Playing and can pause or stop; the check after the
  // event respects that.
  state_ = PlayState::Playing;
  Handle<PlayableDirector> self(this);
  played_.invoke();
  if (self.get() && state_ == PlayState::Playing) evaluate(false);
}

void PlayableDirector::pause() {
  if (state_ != PlayState::Playing) return;
  state_ = PlayState::Paused;
  leaveAll();
  paused_.invoke();
}

void PlayableDirector::stop() {
  if (state_ == PlayState::Stopped) return;
  // Changed before the callbacks, so a nested stop() returns at once. Clips still see the final
  // time while leaving; it is back at 0 when stopped_ fires.
  state_ = PlayState::Stopped;
  leaveAll();
  time_ = 0;
  built_ = false;
  live_.clear();
  stopped_.invoke();
}

void PlayableDirector::setTime(double seconds) {
  time_ = std::clamp(seconds, 0.0, duration());
  // When paused only the time moves, and clips hear of it on resume. When stopped the value is
  // lost, as play sets the time from initialTime.
  if (state_ == PlayState::Playing) evaluate(false);
}

void PlayableDirector::setBinding(const std::string& track, Object* object) {
  for (auto& [name, h] : bindings_)
    if (name == track) {
      h = object;
      return;
    }
  bindings_.emplace_back(track, object);
}

Object* PlayableDirector::binding(std::string_view track) const {
  for (auto& [name, h] : bindings_)
    if (name == track) return h.get();
  return nullptr;
}

void PlayableDirector::leaveAll() {
  Handle<PlayableDirector> self(this);
  for (std::size_t i = 0; i < live_.size() && self.get(); ++i) {
    Live& l = live_[i];
    if (!l.active) continue;
    // Cleared before the callbacks so a nested leaveAll does not pause the same clip twice.
    l.active = false;
    if (l.behaviour) l.behaviour->onPause(*this, *l.track, *l.clip);
    if (self.get()) clip_paused_.invoke(*l.clip, *l.track);
  }
}

void PlayableDirector::evaluate(bool at_end) {
  Handle<PlayableDirector> self(this);
  auto inside = [&](const Live& l) {
    // The end is exclusive: a clip from 1.0 to 2.0 is inside at 1.0 but not at 2.0, so
    // back-to-back clips do not overlap and a clip of zero length is not entered.
    if (time_ >= l.clip->start && time_ < l.clip->end()) return true;
    return at_end && l.clip->duration > 0 && time_ == l.clip->end();  // held on the last frame
  };
  // Clips left first, then clips entered, so a clip that follows another on a track starts after it stopped.
  std::size_t n = live_.size();
  for (std::size_t i = 0; i < n && self.get() && i < live_.size(); ++i) {
    Live& l = live_[i];
    if (l.active && !inside(l)) {
      l.active = false;
      if (l.behaviour) l.behaviour->onPause(*this, *l.track, *l.clip);
      if (self.get()) clip_paused_.invoke(*l.clip, *l.track);
    }
  }
  for (std::size_t i = 0; i < n && self.get() && i < live_.size() && state_ == PlayState::Playing; ++i) {
    Live& l = live_[i];
    if (!inside(l)) continue;
    if (!l.active) {
      l.active = true;
      if (l.behaviour) l.behaviour->onPlay(*this, *l.track, *l.clip);
      // onPlay may have destroyed the director or, through stop, emptied live_, and then l no
      // longer refers to anything.
      if (!self.get() || i >= live_.size()) return;
      clip_played_.invoke(*l.clip, *l.track);
      if (!self.get() || i >= live_.size()) return;
    }
    // active is tested again because a clipPlayed listener may have paused the director, which
    // already told this clip to leave.
    if (l.behaviour && l.active) l.behaviour->processFrame(*this, *l.track, *l.clip, time_ - l.clip->start);
  }
}

void PlayableDirector::advance(float game_dt, float real_dt) {
  if (state_ != PlayState::Playing || !asset_) return;
  time_ += timeUpdateMode == DirectorUpdateMode::UnscaledGameTime ? real_dt : game_dt;
  const double d = duration();
  if (time_ < d) {
    evaluate(false);
    return;
  }
  switch (extrapolationMode) {
    case DirectorWrapMode::Loop:
      if (d > 0) {
        // Keeps the overshoot so loops do not drift: 3.02 on a 3 second timeline becomes 0.02.
        time_ = std::fmod(time_, d);
        // Every clip leaves at the end of a loop before the next loop enters them again.
        leaveAll();
        evaluate(false);
      } else {
        // fmod by zero would give NaN, so an empty timeline stays at 0.
        time_ = 0;
        evaluate(false);
      }
      break;
    case DirectorWrapMode::Hold:
      time_ = d;
      // Passing true keeps clips that end exactly at the duration active and processed while held,
      // such as one from 2.5 to 3.0 at time 3.0.
      evaluate(true);
      break;
    case DirectorWrapMode::None:
      time_ = d;
      // Clips that end by now leave while still Playing; stop then pauses those that reach past
      // the duration.
      evaluate(false);
      stop();
      break;
  }
}

namespace {
FB_ENGINE_MODULE(eng::EngineModule{"timeline", 22,
                                   [](const EngineConfig&) {
                                     // Resetting at both start and shutdown keeps assets and
                                     // director handles from leaking from one engine run into the
                                     // next.
                                     T() = timeline::TimelineState{};
                                     Engine::addSystem(Phase::Animation, "timeline", [] { timeline::updateAll(); }, 5);
                                   },
                                   [] { T() = timeline::TimelineState{}; }});
}  // namespace

}  // namespace eng

// These strings are the values scene files use for the enum fields, so renaming one breaks saved
// scenes.
FB_ENUM_NAMES(eng::DirectorUpdateMode, {eng::DirectorUpdateMode::GameTime, "GameTime"},
              {eng::DirectorUpdateMode::UnscaledGameTime, "UnscaledGameTime"});
FB_ENUM_NAMES(eng::DirectorWrapMode, {eng::DirectorWrapMode::None, "None"}, {eng::DirectorWrapMode::Hold, "Hold"},
              {eng::DirectorWrapMode::Loop, "Loop"});

FB_COMPONENT(eng::PlayableDirector, "PlayableDirector") {
  r.field("playable", &eng::PlayableDirector::playable)
      .field("playOnAwake", &eng::PlayableDirector::playOnAwake)
      .field("timeUpdateMode", &eng::PlayableDirector::timeUpdateMode)
      .field("extrapolationMode", &eng::PlayableDirector::extrapolationMode)
      .field("initialTime", &eng::PlayableDirector::initialTime)
      .method("Play", &eng::PlayableDirector::play)
      .method("Pause", &eng::PlayableDirector::pause)
      .method("Stop", &eng::PlayableDirector::stop);
}
