#pragma once
// Animation controllers (JSON resources, format in engine/anim/README.md): parameters (triggers and
// flags), states that play a clip at a speed, and transitions between them.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationClip.h"

namespace eng::anim {

enum class ParameterType { Trigger, Bool };

struct Parameter {
  std::string name;
  ParameterType type = ParameterType::Trigger;
  bool default_value = false;
};

struct Condition {
  int parameter = -1;
  bool expected = true;  // flags: the value that satisfies it; triggers: always true (set)
};

struct Transition {
  int from = -1;  // -1: from any state
  int to = 0;
  std::vector<Condition> conditions;
  bool has_exit_time = false;
  float exit_time = 1;  // normalised time of the source state
  bool to_self = true;  // any-state transitions: may restart the state they lead to
};

struct State {
  std::string name;
  std::shared_ptr<const AnimationClip> clip;  // null: an empty state (holds the pose, lasts 1 s)
  float speed = 1;
  float clipLength() const { return clip ? clip->length : 1.0f; }
  bool loops() const { return clip && clip->loop; }
};

class AnimatorController {
 public:
  std::string path;
  std::vector<Parameter> parameters;
  std::vector<State> states;
  std::vector<Transition> transitions;  // any-state transitions first, then in file order
  int default_state = 0;

  int findState(std::string_view name) const;
  int findParameter(std::string_view name) const;

  // Reads a controller; broken parts are logged with `label` and skipped. Null when nothing usable
  // (no object, or no state).
  static std::shared_ptr<AnimatorController> fromJson(const nlohmann::json& j, const std::string& label);
};

// A controller resource, cached; null (logged) when missing or broken.
std::shared_ptr<const AnimatorController> loadController(std::string_view path);

namespace detail {
void resetControllerCache();
}

}  // namespace eng::anim
