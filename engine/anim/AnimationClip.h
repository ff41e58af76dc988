#pragma once
// Animation clips (JSON resources, format in engine/anim/README.md): keyframed curves on an object
// and its descendants, and events that call component methods by name at given times.
//
// Curves write through property appliers looked up by property name. The transform ones ("position",
// "rotation", "scale" and their ".x"/".y"/".z" forms) and "active" are built in, and those of the
// presentation components ("sprite", "color", "sortingOrder", "sortingLayer") are registered in
// PresentationProperties.cpp. More can be added the same way:
//
//   eng::anim::registerProperty("sortingOrder", [](eng::GameObject& go, const eng::anim::AnimValue& v) {
//     if (auto* r = go.getComponent<SpriteRenderer>()) r->setSortingOrder(static_cast<int>(v.number()));
//   });

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace eng::anim {

// One key's value: a number, up to four numbers, a flag or a text.
struct AnimValue {
  enum class Kind { Number, Vector, Bool, Text };
  Kind kind = Kind::Number;
  float v[4] = {0, 0, 0, 0};
  int count = 1;  // numbers held
  bool flag = false;
  std::string text;

  float number() const { return kind == Kind::Bool ? (flag ? 1.0f : 0.0f) : v[0]; }
  bool boolean() const { return kind == Kind::Bool ? flag : v[0] != 0; }
  // Missing components keep the fallback's.
  Vec3 vec3(Vec3 fallback) const;
  Color color(Color fallback = Color::white()) const;
  static bool fromJson(const nlohmann::json& j, AnimValue& out);
};

using PropertyApplier = std::function<void(GameObject& target, const AnimValue& value)>;
// A later registration under the same name replaces the earlier one.
void registerProperty(std::string name, PropertyApplier applier);
const PropertyApplier* findProperty(std::string_view name);

enum class Interpolation { Linear, Step, Smooth };

struct Keyframe {
  float time = 0;
  AnimValue value;
};

struct Curve {
  std::string path;      // relative to the animated object; "" is the object itself
  std::string property;  // applier name
  Interpolation interpolation = Interpolation::Linear;
  std::vector<Keyframe> keys;  // sorted by time, at least one
  // Flags and texts hold each key's value until the next key.
  bool discrete() const { return keys.front().value.kind == AnimValue::Kind::Bool || keys.front().value.kind == AnimValue::Kind::Text; }
  // The value at clip time t; `key` receives the index of the key in force (for discrete curves).
  AnimValue sample(float t, int* key = nullptr) const;
};

struct ClipEvent {
  float time = 0;
  std::string function;
  nlohmann::json argument;  // null: no argument
};

class AnimationClip {
 public:
  std::string path;  // resource path ("" for inline clips)
  std::string name;  // last part of the path, or the "name" key
  float length = 1;
  bool loop = false;
  std::vector<Curve> curves;
  std::vector<ClipEvent> events;  // sorted by time

  // Reads a clip; problems are logged with `label` and broken parts skipped. Null only when `j` is no object.
  static std::shared_ptr<AnimationClip> fromJson(const nlohmann::json& j, const std::string& label);
};

// A clip resource, cached; null (logged) when missing or broken.
std::shared_ptr<const AnimationClip> loadClip(std::string_view path);

// Plays clips on one animated object: binds the curves to the objects they name, samples them and
// fires events. Shared by the Animator and the ClipPlayer.
class ClipRunner {
 public:
  ClipRunner() = default;
  // A copy starts unbound (copied components bind to their own objects).
  ClipRunner(const ClipRunner&) {}
  ClipRunner& operator=(const ClipRunner&) = delete;
  void setClip(std::shared_ptr<const AnimationClip> clip, GameObject& root);
  const AnimationClip* clip() const { return clip_.get(); }
  // Writes every curve at clip time `t` (seconds, not wrapped: looping clips wrap, others hold the end).
  void sample(double t);
  // Calls the events whose time play passes going from t0 to t1 (unwrapped clip times, t0 <= t1), in
  // order. Stops early once `keep_going` says no (the receiver left the state or was destroyed).
  void fireEvents(double t0, double t1, GameObject& receiver, const std::function<bool()>& keep_going,
                  std::string_view owner_label);
  // Objects named by the curves are looked up again (after the hierarchy changed).
  void rebind();

 private:
  struct Binding {
    const Curve* curve;
    Handle<GameObject> target;
    const PropertyApplier* applier;
    int last_key = -2;
  };
  struct Bound {
    std::shared_ptr<const AnimationClip> clip;
    std::vector<Binding> bindings;
  };
  Bound* boundFor(const std::shared_ptr<const AnimationClip>& clip);
  std::shared_ptr<const AnimationClip> clip_;
  Handle<GameObject> root_;
  std::vector<std::unique_ptr<Bound>> bound_;  // per clip met, so state changes do not search the hierarchy again
  Bound* current_ = nullptr;
};

// Calls a method by name on every component of `receiver`; false (logged) when none has it.
bool sendEvent(GameObject& receiver, const ClipEvent& event, std::string_view owner_label);

namespace detail {
void resetClipCache();
}

}  // namespace eng::anim
