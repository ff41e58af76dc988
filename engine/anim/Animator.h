#pragma once
// The "Animator" component: runs an animation controller on its object.
//
//   tessa_anim->setTrigger("walk");
//   if (tessa_anim->isState("idle")) ...
//   float line = tessa_anim->currentStateLength();
//   bed_anim->setEnabled(false);   // holds the pose
//
// Scene files: {"type": "Animator", "controller": "Animators/Tessa", "speed": 1, "updateMode": "Normal"}.
// Animators update in the Animation phase (after the tweens). Per update: the state's time advances
// by the frame time x speed x state speed; the clip is written; events passed are called; then the
// first transition whose conditions hold moves to its state (which is written at once, from time 0).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"

namespace eng {

enum class AnimatorUpdateMode { Normal, UnscaledTime };

class Animator : public Component {
 public:
  // Editor fields.
  std::string controller;  // resource path of the controller
  float speed = 1;         // 0 holds the pose
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

  Animator() = default;
  // Copies the editor fields; the copy loads its controller and starts in the default state.
  Animator(const Animator& o) : Component(o), controller(o.controller), speed(o.speed), updateMode(o.updateMode) {}

  void setController(std::string path);
  void setController(std::shared_ptr<const anim::AnimatorController> c);
  const anim::AnimatorController* controllerAsset() const { return ctrl_.get(); }

  void setTrigger(const std::string& name);
  void resetTrigger(const std::string& name);
  void setBool(const std::string& name, bool value);
  bool getBool(const std::string& name) const;
  bool isTriggerSet(const std::string& name) const;
  bool hasParameter(std::string_view name) const;

  void setSpeed(float s) { speed = s < 0 ? 0 : s; }
  void setUpdateMode(AnimatorUpdateMode m) { updateMode = m; }

  bool isState(std::string_view state_name) const;
  std::string_view currentStateName() const;
  // Seconds one play of the current state lasts (clip length / state speed).
  float currentStateLength() const;
  float currentClipLength() const;
  // Plays of the current state so far (1 = one full play).
  float normalizedTime() const;
  // The length of a clip of the controller, by state name or clip name; 0 (logged) when unknown.
  float clipLength(std::string_view state_or_clip) const;

  // Jumps to a state at a normalised time (0 = its start).
  void play(const std::string& state_name, float normalized_time);
  void play(const std::string& state_name) { play(state_name, 0); }

  // The curves look their objects up again (after children were added or renamed).
  void rebind() { runner_.rebind(); }

  // One update of `game_dt` / `real_dt` seconds (the engine calls it every frame).
  void advance(float game_dt, float real_dt);

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void ensureLoaded();
  void enter(int state, double time);
  bool tryTransition(double t0, double t1);
  std::string label() const;

  std::shared_ptr<const anim::AnimatorController> ctrl_;
  std::string loaded_path_;
  bool load_tried_ = false;
  std::vector<bool> values_;  // per parameter: a flag's value, or whether a trigger is set
  int state_ = -1;
  double time_ = 0;          // seconds into the current state (clip time)
  std::uint64_t entries_ = 0;  // state entries so far: events stop when the state changes under them
  anim::ClipRunner runner_;
};

// The "ClipPlayer" component: plays one clip at a time on its object (props).
//   Scene files: {"type": "ClipPlayer", "clips": ["Props/Door/open", ...], "clip": "Props/Door/open",
//                 "playOnStart": true, "speed": 1, "realTime": false}
class ClipPlayer : public Component {
 public:
  std::vector<std::string> clips;  // resource paths of the clips it can play
  std::string clip;                // played on start when playOnStart is set
  bool playOnStart = false;
  float speed = 1;
  bool realTime = false;

  ClipPlayer() = default;
  ClipPlayer(const ClipPlayer& o)
      : Component(o), clips(o.clips), clip(o.clip), playOnStart(o.playOnStart), speed(o.speed), realTime(o.realTime) {}

  // By clip name (the last part of its path) or resource path; false (logged) when unknown.
  bool play(const std::string& name);
  void playClip(const std::string& name) { play(name); }
  void stop();
  bool isPlaying() const { return playing_; }
  // Seconds of a clip, by name or path (0, logged, when unknown); without a name, the current clip's.
  float length(const std::string& name) const;
  float length() const;
  std::string_view currentClipName() const;
  double time() const { return time_; }

  void advance(float game_dt, float real_dt);

 protected:
  void start() override;
  void onEnable() override;
  void onDisable() override;

 private:
  std::shared_ptr<const anim::AnimationClip> find(const std::string& name) const;
  std::shared_ptr<const anim::AnimationClip> current_;
  bool playing_ = false;
  double time_ = 0;
  std::uint64_t plays_ = 0;
  anim::ClipRunner runner_;
};

namespace anim {
// Updates every enabled animator and clip player by one frame (the engine's Animation phase does this).
void updateAll();
}  // namespace anim

}  // namespace eng
