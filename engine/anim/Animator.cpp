/*
 * Drives the two animation components once per frame: Animator, a state machine whose states play
 * clips, and ClipPlayer, which plays single clips by name. Enabled components enlist in a shared
 * list, and updateAll advances each of them. An advance moves the time on, samples the clip
 * through the component's ClipRunner, then fires the events passed; an Animator finally looks for
 * a transition. Since events can run code that changes or destroys the component, both keep a
 * counter of starts and check it, along with a handle to themselves, after the events.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace eng {

namespace {

// Holds handles rather than pointers, so a destroyed component reads as null instead of dangling.
struct Players {
  std::vector<Handle<Animator>> animators;
  std::vector<Handle<ClipPlayer>> clip_players;
};
Players& players() {
  static Players p;
  return p;
}

// Adds a component at most once; a second entry would advance it twice per frame.
template <class T>
void enlist(std::vector<Handle<T>>& list, T* c) {
  Handle<T> h(c);
  if (std::find(list.begin(), list.end(), h) == list.end()) list.push_back(h);
}
template <class T>
void delist(std::vector<Handle<T>>& list, T* c) {
  Handle<T> h(c);
  std::erase(list, h);
}

}  // namespace

// ---- Animator ----

std::string Animator::label() const { return "Animator: " + gameObject()->path(); }

void Animator::awake() { ensureLoaded(); }
void Animator::onEnable() { enlist(players().animators, this); }
void Animator::onDisable() { delist(players().animators, this); }

// Tries each controller path once. Comparing `loaded_path_` with the public `controller` field
// catches a path assigned directly, and `load_tried_` stops a failed load from being repeated on
// every update.
void Animator::ensureLoaded() {
  if (ctrl_ && loaded_path_ == controller) return;
  if (load_tried_ && loaded_path_ == controller) return;
  load_tried_ = true;
  loaded_path_ = controller;
  if (controller.empty()) return;  // set later from code, or an idle animator
  auto c = anim::loadController(controller);
  if (!c) return;  // logged by the loader; the animator stays idle
  setController(c);
}

void Animator::setController(std::string path) {
  controller = std::move(path);
  // Forces a fresh attempt even when the path is the one already loaded or one that failed before.
  load_tried_ = false;
  ctrl_.reset();
  ensureLoaded();
}

void Animator::setController(std::shared_ptr<const anim::AnimatorController> c) {
  ctrl_ = std::move(c);
  if (ctrl_ && !ctrl_->path.empty()) loaded_path_ = controller = ctrl_->path;
  load_tried_ = true;
  // `values_` runs parallel to the controller's parameters, one flag each. Triggers start unset
  // and flags take their default; values from the previous controller are lost.
  values_.assign(ctrl_ ? ctrl_->parameters.size() : 0, false);
  if (ctrl_)
    for (std::size_t i = 0; i < ctrl_->parameters.size(); ++i)
      if (ctrl_->parameters[i].type == anim::ParameterType::Bool) values_[i] = ctrl_->parameters[i].default_value;
  // Marks that no state is active, which is how things stay when the controller is null.
  state_ = -1;
  if (ctrl_) enter(ctrl_->default_state, 0);
}

bool Animator::hasParameter(std::string_view name) const { return ctrl_ && ctrl_->findParameter(name) >= 0; }

void Animator::setTrigger(const std::string& name) {
  ensureLoaded();
  // -1 stands for both no controller and an unknown name, so the two end in the same warning.
  int p = ctrl_ ? ctrl_->findParameter(name) : -1;
  if (p < 0) {
    log::warning(label() + ": no parameter \"" + name + "\"");
    return;
  }
  // A trigger is a flag, not a count: setting it twice before a transition uses it has the effect
  // of setting it once. It stays set until a transition takes it, resetTrigger clears it or the
  // controller is replaced.
  values_[static_cast<std::size_t>(p)] = true;
}

void Animator::resetTrigger(const std::string& name) {
  int p = ctrl_ ? ctrl_->findParameter(name) : -1;
  if (p < 0) {
    // Without a controller there is nothing to reset, so that case stays silent.
    if (ctrl_) log::warning(label() + ": no parameter \"" + name + "\"");
    return;
  }
  if (ctrl_->parameters[static_cast<std::size_t>(p)].type == anim::ParameterType::Trigger)
    values_[static_cast<std::size_t>(p)] = false;
}

bool Animator::isTriggerSet(const std::string& name) const {
  int p = ctrl_ ? ctrl_->findParameter(name) : -1;
  return p >= 0 && ctrl_->parameters[static_cast<std::size_t>(p)].type == anim::ParameterType::Trigger &&
         values_[static_cast<std::size_t>(p)];
}

void Animator::setBool(const std::string& name, bool value) {
  ensureLoaded();
  int p = ctrl_ ? ctrl_->findParameter(name) : -1;
  if (p < 0 || ctrl_->parameters[static_cast<std::size_t>(p)].type != anim::ParameterType::Bool) {
    log::warning(label() + ": no flag parameter \"" + name + "\"");
    return;
  }
  values_[static_cast<std::size_t>(p)] = value;
}

bool Animator::getBool(const std::string& name) const {
  int p = ctrl_ ? ctrl_->findParameter(name) : -1;
  if (p < 0 || ctrl_->parameters[static_cast<std::size_t>(p)].type != anim::ParameterType::Bool) return false;
  return values_[static_cast<std::size_t>(p)];
}

bool Animator::isState(std::string_view state_name) const {
  // Layer-qualified names ("Base Layer.idle") name the same state: there is one layer.
  constexpr std::string_view kLayer = "Base Layer.";
  if (state_name.starts_with(kLayer)) state_name.remove_prefix(kLayer.size());
  // An empty name is refused because an idle animator also reports an empty state name and would
  // match it.
  return !state_name.empty() && currentStateName() == state_name;
}

std::string_view Animator::currentStateName() const {
  if (!ctrl_ || state_ < 0) return {};
  return ctrl_->states[static_cast<std::size_t>(state_)].name;
}

float Animator::currentClipLength() const {
  if (!ctrl_ || state_ < 0) return 0;
  return ctrl_->states[static_cast<std::size_t>(state_)].clipLength();
}

float Animator::currentStateLength() const {
  if (!ctrl_ || state_ < 0) return 0;
  const auto& s = ctrl_->states[static_cast<std::size_t>(state_)];
  // Seconds the state takes to play once: a 2 second clip at state speed 2 gives 1. The animator's
  // own `speed` is not counted, and a state speed of 0 or less gives the plain clip length.
  return s.speed > 0 ? s.clipLength() / s.speed : s.clipLength();
}

float Animator::normalizedTime() const {
  float len = currentClipLength();
  // `time_` is not wrapped, so the result counts loops: 5 seconds into a 2 second clip is 2.5.
  return len > 0 ? static_cast<float>(time_ / len) : 0;
}

float Animator::clipLength(std::string_view name) const {
  if (ctrl_) {
    // A name may match a state or the clip it plays; the first state in controller order that fits
    // either way wins.
    for (const auto& s : ctrl_->states)
      if (s.name == name || (s.clip && s.clip->name == name)) return s.clipLength();
  }
  log::warning(label() + ": no clip or state \"" + std::string(name) + "\"");
  return 0;
}

void Animator::play(const std::string& state_name, float normalized_time) {
  ensureLoaded();
  int s = ctrl_ ? ctrl_->findState(state_name) : -1;
  if (s < 0) {
    log::warning(label() + ": no state \"" + state_name + "\"");
    return;
  }
  double len = ctrl_->states[static_cast<std::size_t>(s)].clipLength();
  // The start is given as a share of the clip: 0.5 of a 2 second clip enters at 1 second. Negative
  // shares become 0. Naming the current state restarts it.
  enter(s, std::max(0.0f, normalized_time) * len);
}

// The one place where the state changes. It needs a controller and a valid state index. The new
// count in `entries_` tells a running advance that its state is gone, even when the same state was
// entered again. Sampling at once shows the new pose without waiting for the next update.
void Animator::enter(int state, double time) {
  state_ = state;
  time_ = time;
  ++entries_;
  runner_.setClip(ctrl_->states[static_cast<std::size_t>(state)].clip, *gameObject());
  runner_.sample(time_);
}

bool Animator::tryTransition(double t0, double t1) {
  const auto& st = ctrl_->states[static_cast<std::size_t>(state_)];
  const double len = st.clipLength();
  // Start and end of this update in clip lengths, unwrapped, the unit in which exit times are
  // given.
  const double n0 = len > 0 ? t0 / len : 0, n1 = len > 0 ? t1 / len : 0;
  // Transitions are tried in list order and the first that fits is taken, so their order is their
  // priority.
  for (const auto& t : ctrl_->transitions) {
    if (t.from >= 0 && t.from != state_) continue;
    // A negative `from` fits any state; without `to_self`, such a transition would otherwise
    // restart its own target over and over.
    if (t.from < 0 && t.to == state_ && !t.to_self) continue;
    if (t.has_exit_time) {
      bool reached;
      if (st.loops() && t.exit_time <= 1) {
        // Looping states leave when play passes the exit time in some loop.
        reached = std::floor(n1 - t.exit_time) > std::floor(n0 - t.exit_time) || (n0 == 0 && t.exit_time == 0);
      } else {
        // Here the condition stays true once reached, so a transition still waiting for its
        // trigger can leave at any later time.
        reached = n1 >= t.exit_time;
      }
      if (!reached) continue;
    }
    bool ok = true;
    for (const auto& c : t.conditions) {
      const auto& p = ctrl_->parameters[static_cast<std::size_t>(c.parameter)];
      bool v = values_[static_cast<std::size_t>(c.parameter)];
      // A trigger only has to be set, whatever `expected` says; a flag must equal it. A transition
      // without conditions passes straight through.
      if (p.type == anim::ParameterType::Trigger ? !v : v != c.expected) {
        ok = false;
        break;
      }
    }
    if (!ok) continue;
    // Triggers are used up only by the transition taken, after all its conditions held. One that
    // fails leaves them set for later transitions and updates.
    for (const auto& c : t.conditions)
      if (ctrl_->parameters[static_cast<std::size_t>(c.parameter)].type == anim::ParameterType::Trigger)
        values_[static_cast<std::size_t>(c.parameter)] = false;
    enter(t.to, 0);
    return true;
  }
  return false;
}

void Animator::advance(float game_dt, float real_dt) {
  ensureLoaded();
  if (!ctrl_ || state_ < 0) return;
  const auto& st = ctrl_->states[static_cast<std::size_t>(state_)];
  // A negative `speed` counts as 0 and freezes the animator. A frame of 0.02 at speed 2 and state
  // speed 0.5 moves the clip by 0.02.
  double dt = (updateMode == AnimatorUpdateMode::UnscaledTime ? real_dt : game_dt) * std::max(speed, 0.0f) * st.speed;
  double t0 = time_;
  time_ += dt;
  runner_.sample(time_);
  Handle<Animator> self(this);
  // Remembered so that a state entered by an event can be told from the one that fired it.
  std::uint64_t entry = entries_;
  runner_.fireEvents(t0, time_, *gameObject(), [&] { return self.get() && entries_ == entry && isActiveAndEnabled(); }, "Animator");
  // `self` is tested first because no member may be read once an event has destroyed the animator.
  // If an event entered a state, t0 and time_ no longer describe one stretch of play, so
  // transitions wait for the next update.
  if (!self.get() || entries_ != entry || !ctrl_) return;
  // One transition per update; the state entered is written at once.
  tryTransition(t0, time_);
}

// ---- ClipPlayer ----

void ClipPlayer::start() {
  if (playOnStart && !clip.empty()) play(clip);
}
void ClipPlayer::onEnable() { enlist(players().clip_players, this); }
void ClipPlayer::onDisable() { delist(players().clip_players, this); }

std::shared_ptr<const anim::AnimationClip> ClipPlayer::find(const std::string& name) const {
  for (const auto& path : clips) {
    auto slash = path.find_last_of('/');
    std::string_view base = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    // A listed clip answers to its full path or its last part: "hero/walk" is found by "walk". The
    // first match is final, even if loading it fails.
    if (path == name || base == name) return anim::loadClip(path);
  }
  // An unlisted name is tried as a resource path only if it looks like one or if there is no list
  // to search.
  if (name.find('/') != std::string::npos || clips.empty()) {
    if (auto c = anim::loadClip(name)) return c;
  }
  return nullptr;
}

bool ClipPlayer::play(const std::string& name) {
  auto c = find(name);
  // A failed lookup returns before anything changes, so a clip already playing goes on.
  if (!c) {
    log::warning("ClipPlayer: " + gameObject()->path() + ": no clip \"" + name + "\"");
    return false;
  }
  current_ = c;
  playing_ = true;
  time_ = 0;
  // Lets advance notice a restart made by an event, even of the same clip.
  ++plays_;
  runner_.setClip(c, *gameObject());
  runner_.sample(0);
  return true;
}

// The objects keep the values last written. The clip stays current, so length() still answers, but
// play begins again from 0.
void ClipPlayer::stop() { playing_ = false; }

float ClipPlayer::length(const std::string& name) const {
  auto c = find(name);
  if (!c) {
    log::warning("ClipPlayer: " + gameObject()->path() + ": no clip \"" + name + "\"");
    return 0;
  }
  return c->length;
}

float ClipPlayer::length() const { return current_ ? current_->length : 0; }
std::string_view ClipPlayer::currentClipName() const { return current_ ? std::string_view(current_->name) : std::string_view(); }

void ClipPlayer::advance(float game_dt, float real_dt) {
  if (!playing_ || !current_) return;
  double t0 = time_;
  time_ += (realTime ? real_dt : game_dt) * std::max(speed, 0.0f);
  runner_.sample(time_);
  Handle<ClipPlayer> self(this);
  std::uint64_t play = plays_;
  // Holds the clip that was playing, since an event may replace `current_`.
  auto clip = current_;
  runner_.fireEvents(t0, time_, *gameObject(), [&] { return self.get() && plays_ == play && isActiveAndEnabled(); }, "ClipPlayer");
  // After a play called from an event, the end test below would otherwise judge the new clip by
  // the old one's length.
  if (!self.get() || plays_ != play) return;
  // Checked after sampling and events, so the final pose has been written and events at the end
  // have been called before play stops.
  if (!clip->loop && time_ >= clip->length) playing_ = false;
}

// ---- the update of every player ----

namespace anim {

void updateAll() {
  const float game_dt = Time::deltaTime(), real_dt = Time::unscaledDeltaTime();
  // Snapshots: events may enable, disable or destroy players.
  auto animators = players().animators;
  // Each player is checked again just before its turn, as an earlier one's events may have
  // disabled or destroyed it. An animator enabled during this loop waits for the next frame.
  for (auto& h : animators)
    if (Animator* a = h.get(); a && a->isActiveAndEnabled()) a->advance(game_dt, real_dt);
  // Copied only after the animators have run, so a ClipPlayer enabled by one of their events is
  // advanced in this same frame.
  auto clip_players = players().clip_players;
  for (auto& h : clip_players)
    if (ClipPlayer* p = h.get(); p && p->isActiveAndEnabled()) p->advance(game_dt, real_dt);
  // Drops the entries of destroyed players; the loops above ran over copies and skipped them.
  std::erase_if(players().animators, [](const Handle<Animator>& h) { return !h.get(); });
  std::erase_if(players().clip_players, [](const Handle<ClipPlayer>& h) { return !h.get(); });
}

}  // namespace anim

namespace {
// Both callbacks start from empty player lists, so no handle carries over from one run of the
// engine to the next. The second also drops the controller and clip caches.
FB_ENGINE_MODULE(eng::EngineModule{"animation", 21,
                                   [](const EngineConfig&) {
                                     players() = Players{};
                                     Engine::addSystem(Phase::Animation, "animation", [] { anim::updateAll(); }, 10);
                                   },
                                   [] {
                                     players() = Players{};
                                     anim::detail::resetControllerCache();
                                     anim::detail::resetClipCache();
                                   }});
}  // namespace

}  // namespace eng

FB_ENUM_NAMES(eng::AnimatorUpdateMode, {eng::AnimatorUpdateMode::Normal, "Normal"},
              {eng::AnimatorUpdateMode::UnscaledTime, "UnscaledTime"});

FB_COMPONENT(eng::Animator, "Animator") {
  // The quoted names are separate from the C++ members, and clip events find methods by name, so
  // "SetTrigger" is what an event has to write. The cast on play picks the overload that takes
  // just a state name.
  r.field("controller", &eng::Animator::controller)
      .field("speed", &eng::Animator::speed)
      .field("updateMode", &eng::Animator::updateMode)
      .method("SetTrigger", &eng::Animator::setTrigger)
      .method("ResetTrigger", &eng::Animator::resetTrigger)
      .method("Play", static_cast<void (eng::Animator::*)(const std::string&)>(&eng::Animator::play));
}

FB_COMPONENT(eng::ClipPlayer, "ClipPlayer") {
  r.field("clips", &eng::ClipPlayer::clips)
      .field("clip", &eng::ClipPlayer::clip)
      .field("playOnStart", &eng::ClipPlayer::playOnStart)
      .field("speed", &eng::ClipPlayer::speed)
      .field("realTime", &eng::ClipPlayer::realTime)
      .method("Play", &eng::ClipPlayer::playClip)
      .method("Stop", &eng::ClipPlayer::stop);
}
