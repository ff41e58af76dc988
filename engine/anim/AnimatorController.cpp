/*
 * Builds animation controllers from JSON and caches them by resource path. fromJson reads
 * parameters, then states, then transitions, and that order matters: transitions and conditions
 * are stored as indices into the lists read before them, found with findState and findParameter. A
 * bad entry is logged and dropped, or a default takes its place, while the rest still loads; a
 * value that is no object, or a controller left without states, gives null. loadController hands
 * out shared const controllers, so animators on the same path use one copy.
 */
#include "engine/anim/AnimatorController.h"

#include <map>

#include "engine/core/JsonNumber.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace eng::anim {

namespace {
// std::less<> lets find() take a string_view without building a std::string. A null value marks a
// path that failed to load.
std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>>& cache() {
  static std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> c;
  return c;
}
}  // namespace

namespace detail {
// Holders of a shared_ptr keep their controller; the next loadController reads the resource again.
void resetControllerCache() { cache().clear(); }
}  // namespace detail

int AnimatorController::findState(std::string_view name) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimatorController::findParameter(std::string_view name) const {
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<AnimatorController> AnimatorController::fromJson(const nlohmann::json& j, const std::string& label) {
  const std::string where = "Animator: controller " + label + ": ";
  if (!j.is_object()) {
    log::error(where + "not a JSON object");
    return nullptr;
  }
  auto c = std::make_shared<AnimatorController>();
  c->path = label;

  if (j.contains("parameters") && j["parameters"].is_array()) {
    for (const auto& pj : j["parameters"]) {
      if (!pj.is_object() || !pj.contains("name") || !pj["name"].is_string()) {
        log::error(where + "a parameter needs a \"name\"; skipped");
        continue;
      }
      Parameter p;
      p.name = pj["name"].get<std::string>();
      bool wrong = false;
      std::string type = valueOr(pj, "type", std::string("trigger"), &wrong);
      // Without this a type that is not a string would pass as the default, trigger; the marker
      // sends it to the unknown-type branch.
      if (wrong) type = "(not a string)";
      if (type == "bool") p.type = ParameterType::Bool;
      else if (type != "trigger") {
        log::error(where + "parameter " + p.name + " has the unknown type \"" + type + "\"; skipped");
        continue;
      }
      wrong = false;
      p.default_value = valueOr(pj, "default", false, &wrong);
      if (wrong) log::error(where + "parameter " + p.name + ": \"default\" must be true or false; false used");
      // The first entry keeps the name, so looking a name up gives one unambiguous index.
      if (c->findParameter(p.name) >= 0) {
        log::error(where + "parameter " + p.name + " is listed twice");
        continue;
      }
      c->parameters.push_back(std::move(p));
    }
  }

  if (j.contains("states") && j["states"].is_array()) {
    for (const auto& sj : j["states"]) {
      if (!sj.is_object() || !sj.contains("name") || !sj["name"].is_string()) {
        log::error(where + "a state needs a \"name\"; skipped");
        continue;
      }
      State s;
      s.name = sj["name"].get<std::string>();
      bool wrong = false;
      s.speed = valueOr(sj, "speed", 1.0f, &wrong);
      if (wrong) log::error(where + "state " + s.name + ": \"speed\" must be a number; 1 used");
      // Zero passes: time then stands still in that state.
      if (s.speed < 0) {
        log::error(where + "state " + s.name + " has a negative speed; 1 used");
        s.speed = 1;
      }
      // A path, an inline clip (labelled like "Anim/Kid#sit") or nothing. A path that fails to
      // load leaves the state in place without a clip, so transitions to it still resolve.
      if (sj.contains("clip")) {
        const auto& cj = sj["clip"];
        if (cj.is_string()) s.clip = loadClip(cj.get<std::string>());
        else if (cj.is_object()) s.clip = AnimationClip::fromJson(cj, label + "#" + s.name);
        else if (!cj.is_null()) log::error(where + "state " + s.name + ": \"clip\" must be a resource path or a clip");
      }
      if (c->findState(s.name) >= 0) {
        log::error(where + "state " + s.name + " is listed twice");
        continue;
      }
      c->states.push_back(std::move(s));
    }
  }
  if (c->states.empty()) {
    log::error(where + "has no state");
    return nullptr;
  }

  c->default_state = 0;
  if (j.contains("default_state")) {
    // A value that is not a string becomes -1 and takes the same logged fallback as an unknown
    // name.
    int d = j["default_state"].is_string() ? c->findState(j["default_state"].get<std::string>()) : -1;
    if (d < 0) log::error(where + "the default state is not one of its states; the first state is used");
    else c->default_state = d;
  }

  // The first transition that holds wins, so the any-state ones are gathered apart and put in
  // front: they take precedence over a state's own, even when the file lists them later.
  std::vector<Transition> any, from_state;
  if (j.contains("transitions") && j["transitions"].is_array()) {
    for (std::size_t ti = 0; ti < j["transitions"].size(); ++ti) {
      const auto& tj = j["transitions"][ti];
      const std::string at = where + "transition " + std::to_string(ti) + ": ";
      if (!tj.is_object() || !tj.contains("to") || !tj["to"].is_string()) {
        log::error(at + "needs \"to\"; skipped");
        continue;
      }
      Transition t;
      bool wrong = false;
      std::string from = valueOr(tj, "from", std::string("*"), &wrong);
      if (wrong) {
        log::error(at + "\"from\" must be a state name; skipped");
        continue;
      }
      t.from = (from == "*" || from == "any") ? -1 : c->findState(from);
      t.to = c->findState(tj["to"].get<std::string>());
      // -1 stands for both "any state" and "not found", so the text of "from" tells the two apart.
      // A state named "any" can therefore not be named as a source.
      if (t.to < 0 || (t.from < 0 && from != "*" && from != "any")) {
        log::error(at + "names a state that does not exist; skipped");
        continue;
      }
      bool ok = true;
      if (tj.contains("conditions") && tj["conditions"].is_array()) {
        for (const auto& cj : tj["conditions"]) {
          // {"trigger": "walk"}, {"bool": "sitting", "is": true}, or {"parameter": name, "is": flag}.
          std::string name;
          if (cj.is_string()) name = cj.get<std::string>();
          else if (cj.is_object()) {
            // With several of these keys present the last one wins: "bool" over "trigger" over
            // "parameter".
            for (const char* key : {"parameter", "trigger", "bool"})
              if (cj.contains(key) && cj[key].is_string()) name = cj[key].get<std::string>();
          }
          Condition cond;
          cond.parameter = c->findParameter(name);
          if (cond.parameter < 0) {
            log::error(at + "the condition names no parameter of the controller (\"" + name + "\"); skipped");
            // Drops the whole transition: without just this condition it would fire more readily
            // than the file says.
            ok = false;
            break;
          }
          // A bare string such as "walk" has no "is" and so expects true.
          cond.expected = valueOr(cj, "is", true, &wrong);
          t.conditions.push_back(cond);
        }
      }
      if (!ok) continue;
      if (float exit_time = 0; tj.contains("exit_time") && readNumber(tj["exit_time"], exit_time)) {
        t.has_exit_time = true;
        t.exit_time = std::max(exit_time, 0.0f);
      } else if (tj.contains("exit_time")) {
        wrong = true;
      }
      // A given "exit_time" has already switched the flag on; an explicit "has_exit_time"
      // overrides that. True without an "exit_time" uses the default of 1, one full play.
      t.has_exit_time = valueOr(tj, "has_exit_time", t.has_exit_time, &wrong);
      t.to_self = valueOr(tj, "to_self", t.from < 0, &wrong);
      if (wrong) log::error(at + "a value of the wrong kind (\"is\", \"exit_time\", \"has_exit_time\" or \"to_self\") is left at its default");
      // With nothing to wait for, it would hold on every update.
      if (!t.has_exit_time && t.conditions.empty()) {
        log::error(at + "has neither conditions nor an exit time; skipped");
        continue;
      }
      (t.from < 0 ? any : from_state).push_back(std::move(t));
    }
  }
  c->transitions = std::move(any);
  for (auto& t : from_state) c->transitions.push_back(std::move(t));
  return c;
}

std::shared_ptr<const AnimatorController> loadController(std::string_view path) {
  auto& c = cache();
  if (auto it = c.find(path); it != c.end()) return it->second;
  std::shared_ptr<const AnimatorController> ctrl;
  if (auto json = Resources::loadJson(path)) ctrl = AnimatorController::fromJson(*json, std::string(path));
  else log::error("Animator: no controller \"" + std::string(path) + "\"");
  // Failures are stored too, so a bad path is logged once and not read again on each request.
  c.emplace(std::string(path), ctrl);
  return ctrl;
}

}  // namespace eng::anim
