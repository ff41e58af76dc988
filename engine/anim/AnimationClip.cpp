/*
 * Turns JSON into keyframed clips, samples their curves and writes the values onto game objects
 * through appliers looked up by property name. loadClip parses a resource through
 * AnimationClip::fromJson and caches the result. ClipRunner::setClip resolves each curve to an
 * applier and a target object; sample then wraps or clamps the time and writes the values, and
 * fireEvents hands the events that play has passed to sendEvent. The applier table, the clip cache
 * and the set of warnings already logged are shared by all runners. setClip must come first, since
 * sample and fireEvents do nothing without a clip.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/JsonNumber.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace eng::anim {

// ---- values ----

Vec3 AnimValue::vec3(Vec3 fallback) const {
  // Flags and texts carry no axis values, so the fallback comes back whole. Otherwise only the
  // axes held are replaced: [5, 7] over (1, 2, 3) gives (5, 7, 3).
  if (kind == Kind::Bool || kind == Kind::Text) return fallback;
  Vec3 r = fallback;
  if (count >= 1) r.x = v[0];
  if (count >= 2) r.y = v[1];
  if (count >= 3) r.z = v[2];
  return r;
}

Color AnimValue::color(Color fallback) const {
  if (kind == Kind::Bool || kind == Kind::Text) return fallback;
  if (count == 1) return fallback.withAlpha(v[0]);  // a single number is an alpha
  // From here the value holds at least two numbers, which is why r and g are written without a
  // check. [1, 0] keeps the fallback's b and a.
  Color c = fallback;
  c.r = v[0];
  c.g = v[1];
  if (count >= 3) c.b = v[2];
  if (count >= 4) c.a = v[3];
  return c;
}

bool AnimValue::fromJson(const nlohmann::json& j, AnimValue& out) {
  // Clearing first means nothing of an earlier value survives. After a false return `out` may be
  // half filled, so the caller has to drop it.
  out = AnimValue{};
  if (j.is_boolean()) {
    out.kind = Kind::Bool;
    out.flag = j.get<bool>();
    return true;
  }
  if (j.is_number()) {
    out.kind = Kind::Number;
    out.count = 1;
    return readNumber(j, out.v[0]);
  }
  if (j.is_string()) {
    out.kind = Kind::Text;
    out.text = j.get<std::string>();
    return true;
  }
  // The upper limit is the size of `v`. Refusing an empty array keeps `count` at 1 or more for
  // every value accepted here.
  if (j.is_array() && !j.empty() && j.size() <= 4) {
    out.kind = Kind::Vector;
    out.count = static_cast<int>(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      if (!readNumber(j[i], out.v[i])) return false;
    }
    return true;
  }
  return false;
}

// ---- appliers ----

namespace {

// The table is a function-local static, so it exists by the first registration, even one made
// during static initialisation. Map nodes do not move: a pointer from findProperty stays valid
// while names are added, and registering a name again swaps the function behind that pointer.
// std::less<> allows lookup by string_view without building a string.
std::map<std::string, PropertyApplier, std::less<>>& appliers() {
  static std::map<std::string, PropertyApplier, std::less<>> m;
  return m;
}

// Fills in the transform and "active" appliers. emplace does not overwrite, so a name registered
// before this runs keeps its own applier.
void registerBuiltins() {
  auto& m = appliers();
  auto pos = [](int axis) {
    return [axis](GameObject& go, const AnimValue& v) {
      // The whole vector is read, changed on one axis and written back, so separate curves on
      // "position.x" and "position.y" can drive the same object without undoing each other.
      Vec3 p = go.transform().localPosition();
      if (axis == 0) p.x = v.number();
      else if (axis == 1) p.y = v.number();
      else p.z = v.number();
      go.transform().setLocalPosition(p);
    };
  };
  auto scl = [](int axis) {
    return [axis](GameObject& go, const AnimValue& v) {
      Vec3 s = go.transform().localScale();
      if (axis == 0) s.x = v.number();
      else if (axis == 1) s.y = v.number();
      else s.z = v.number();
      go.transform().setLocalScale(s);
    };
  };
  m.emplace("position", [](GameObject& go, const AnimValue& v) {
    // The current position is the fallback, so a two-number key moves x and y and leaves z alone.
    go.transform().setLocalPosition(v.vec3(go.transform().localPosition()));
  });
  m.emplace("position.x", pos(0));
  m.emplace("position.y", pos(1));
  m.emplace("position.z", pos(2));
  // A single number turns about z (the 2D case); three are Euler angles.
  m.emplace("rotation", [](GameObject& go, const AnimValue& v) {
    Vec3 e = go.transform().localEulerAngles();
    if (v.kind == AnimValue::Kind::Number || v.count == 1) e.z = v.number();
    else e = v.vec3(e);
    go.transform().setLocalEulerAngles(e);
  });
  m.emplace("rotation.z", [](GameObject& go, const AnimValue& v) {
    Vec3 e = go.transform().localEulerAngles();
    e.z = v.number();
    go.transform().setLocalEulerAngles(e);
  });
  // A single number scales x and y (z stays); two or three set those axes.
  m.emplace("scale", [](GameObject& go, const AnimValue& v) {
    Vec3 s = go.transform().localScale();
    // A 2 over the scale (1, 1, 5) gives (2, 2, 5).
    if (v.count == 1) s = {v.number(), v.number(), s.z};
    else s = v.vec3(s);
    go.transform().setLocalScale(s);
  });
  m.emplace("scale.x", scl(0));
  m.emplace("scale.y", scl(1));
  m.emplace("scale.z", scl(2));
  m.emplace("active", [](GameObject& go, const AnimValue& v) {
    // Curves are written on every sample, so the comparison keeps setActive for real changes.
    if (go.activeSelf() != v.boolean()) go.setActive(v.boolean());
  });
}

// Initialising this constant is what runs registerBuiltins; the comma expression only supplies a
// value to store.
[[maybe_unused]] const bool kBuiltinsRegistered = (registerBuiltins(), true);

struct ClipCache {
  std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> clips;
  std::set<std::string> warned;  // "clip|property" or "object|method" already reported
};
ClipCache& cache() {
  static ClipCache c;
  return c;
}

void warnOnce(const std::string& key, const std::string& text) {
  // insert reports true only for a key not seen before, so a problem met on every frame is logged
  // once until resetClipCache.
  if (cache().warned.insert(key).second) log::warning(text);
}

// Names are case-sensitive. An unknown one gives nullopt, which lets fromJson log it and keep the
// linear default.
std::optional<Interpolation> interpolationFromName(const std::string& s) {
  if (s == "linear") return Interpolation::Linear;
  if (s == "step" || s == "constant") return Interpolation::Step;
  if (s == "smooth") return Interpolation::Smooth;
  return std::nullopt;
}

}  // namespace

void registerProperty(std::string name, PropertyApplier applier) { appliers()[std::move(name)] = std::move(applier); }

const PropertyApplier* findProperty(std::string_view name) {
  auto it = appliers().find(name);
  return it == appliers().end() ? nullptr : &it->second;
}

// ---- curves ----

AnimValue Curve::sample(float t, int* key) const {
  // The last key at or before t.
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const Keyframe& k) { return x < k.time; });
  // Before the first key the first value holds; nothing is extrapolated.
  if (it == keys.begin()) {
    if (key) *key = 0;
    return keys.front().value;
  }
  // upper_bound finds the first key later than t, so the one before it is in force. With keys at
  // 0, 1 and 2, t = 1 finds the key at 2 and i becomes 1. Of several keys at the same time, the
  // last wins.
  std::size_t i = static_cast<std::size_t>(it - keys.begin()) - 1;
  if (key) *key = static_cast<int>(i);
  const Keyframe& a = keys[i];
  // The last key holds its value from its time on, as does every key of a step or discrete curve.
  if (i + 1 >= keys.size() || discrete() || interpolation == Interpolation::Step) return a.value;
  const Keyframe& b = keys[i + 1];
  float span = b.time - a.time;
  float k = span > 0 ? (t - a.time) / span : 1.0f;
  // Eases in and out: a quarter of the way, 0.25 becomes 0.15625, while 0, 0.5 and 1 stay as they
  // are.
  if (interpolation == Interpolation::Smooth) k = k * k * (3 - 2 * k);
  // Kind and count come from the earlier key, and only numbers that both keys have are blended.
  // Halfway from the number 2 to [4, 6] the result is the number 3.
  AnimValue out = a.value;
  int n = std::min(a.value.count, b.value.count);
  for (int c = 0; c < n; ++c) out.v[c] = a.value.v[c] + (b.value.v[c] - a.value.v[c]) * k;
  return out;
}

// ---- clips ----

std::shared_ptr<AnimationClip> AnimationClip::fromJson(const nlohmann::json& j, const std::string& label) {
  if (!j.is_object()) {
    log::error("Animation: clip " + label + " is not a JSON object");
    return nullptr;
  }
  auto clip = std::make_shared<AnimationClip>();
  clip->path = label;
  // The default name is what follows the last slash: "hero/walk" gives "walk". A label without a
  // slash is used whole.
  auto slash = label.find_last_of('/');
  bool wrong = false;
  clip->name = valueOr(j, "name", slash == std::string::npos ? label : label.substr(slash + 1), &wrong);
  if (wrong) log::error("Animation: clip " + label + ": \"name\" must be a string");
  float max_time = 0;
  if (j.contains("curves")) {
    if (!j["curves"].is_array()) log::error("Animation: clip " + label + ": \"curves\" must be a list");
    else
      for (std::size_t ci = 0; ci < j["curves"].size(); ++ci) {
        const auto& cj = j["curves"][ci];
        std::string where = "Animation: clip " + label + ", curve " + std::to_string(ci) + ": ";
        // Refusing an empty key list here upholds what Curve::discrete and Curve::sample depend
        // on: both call keys.front() without checking.
        if (!cj.is_object() || !cj.contains("property") || !cj["property"].is_string() || !cj.contains("keys") ||
            !cj["keys"].is_array() || cj["keys"].empty()) {
          log::error(where + "needs \"property\" and a non-empty \"keys\" list; skipped");
          continue;
        }
        Curve curve;
        bool bad_path = false;
        curve.path = valueOr(cj, "path", std::string(), &bad_path);
        if (bad_path) {
          log::error(where + "\"path\" must be a string; skipped");
          continue;
        }
        curve.property = cj["property"].get<std::string>();
        if (cj.contains("interpolation")) {
          auto interp = cj["interpolation"].is_string() ? interpolationFromName(cj["interpolation"].get<std::string>())
                                                        : std::nullopt;
          if (interp) curve.interpolation = *interp;
          else log::error(where + "unknown interpolation; linear used");
        }
        // Keys are all or nothing: one bad key drops the whole curve, while the clip's other
        // curves still load.
        bool ok = true;
        for (const auto& kj : cj["keys"]) {
          Keyframe key;
          // A key is {"t": time, "v": value} or [time, value].
          nlohmann::json tj, vj;
          if (kj.is_object()) {
            // The short names win if both spellings are present. A key of any other shape leaves
            // `tj` and `vj` null, and AnimValue::fromJson refuses null.
            tj = kj.contains("t") ? kj["t"] : kj.value("time", nlohmann::json());
            vj = kj.contains("v") ? kj["v"] : kj.value("value", nlohmann::json());
          } else if (kj.is_array() && kj.size() == 2) {
            tj = kj[0];
            vj = kj[1];
          }
          float time = 0;
          if (!readNumber(tj, time) || !AnimValue::fromJson(vj, key.value)) {
            ok = false;
            break;
          }
          key.time = std::max(time, 0.0f);
          // Curve::discrete looks at the first key alone, so all keys must suit the first one's
          // kind. Numbers and vectors may mix because sample can blend them.
          if (!curve.keys.empty() && curve.keys.front().value.kind != key.value.kind &&
              !(curve.keys.front().value.kind == AnimValue::Kind::Number && key.value.kind == AnimValue::Kind::Vector) &&
              !(curve.keys.front().value.kind == AnimValue::Kind::Vector && key.value.kind == AnimValue::Kind::Number)) {
            ok = false;
            break;
          }
          curve.keys.push_back(std::move(key));
        }
        if (!ok) {
          log::error(where + "a key is not {\"t\": time, \"v\": value} with one kind of value; skipped");
          continue;
        }
        // Sampling searches by time and needs sorted keys. Being stable, the sort keeps file order
        // among equal times, which allows a jump: with values 0 at 0, 5 at 1 and 9 at 1, the curve
        // climbs towards 5 and is 9 from t = 1.
        std::stable_sort(curve.keys.begin(), curve.keys.end(),
                         [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
        max_time = std::max(max_time, curve.keys.back().time);
        clip->curves.push_back(std::move(curve));
      }
  }
  if (j.contains("events")) {
    if (!j["events"].is_array()) log::error("Animation: clip " + label + ": \"events\" must be a list");
    else
      for (const auto& ej : j["events"]) {
        float time = 0;
        // The order of the tests matters: `ej` is const, and reading a missing key from a const
        // JSON object with [] is undefined, so contains has to come first.
        if (!ej.is_object() || !ej.contains("time") || !readNumber(ej["time"], time) || !ej.contains("function") ||
            !ej["function"].is_string()) {
          log::error("Animation: clip " + label + ": an event needs \"time\" and \"function\"; skipped");
          continue;
        }
        ClipEvent e;
        e.time = std::max(time, 0.0f);
        e.function = ej["function"].get<std::string>();
        if (ej.contains("argument")) e.argument = ej["argument"];
        max_time = std::max(max_time, e.time);
        clip->events.push_back(std::move(e));
      }
    // fireEvents walks this list from front to back, so its order is the calling order; events
    // with equal times keep their order in the file.
    std::stable_sort(clip->events.begin(), clip->events.end(),
                     [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
  }
  float length = 0;
  if (j.contains("length") && readNumber(j["length"], length) && length > 0) {
    clip->length = length;
  } else {
    if (j.contains("length")) log::error("Animation: clip " + label + ": \"length\" must be a positive number");
    // Without a usable length the clip ends at its latest key or event: a last key at 1.5 and an
    // event at 2 give 2. The fallback of 1 keeps the length above zero, which the wrapping in
    // sample and fireEvents divides by.
    clip->length = max_time > 0 ? max_time : 1.0f;
  }
  wrong = false;
  clip->loop = valueOr(j, "loop", false, &wrong);
  if (wrong) log::error("Animation: clip " + label + ": \"loop\" must be true or false");
  return clip;
}

std::shared_ptr<const AnimationClip> loadClip(std::string_view path) {
  auto& c = cache().clips;
  if (auto it = c.find(path); it != c.end()) return it->second;
  std::shared_ptr<const AnimationClip> clip;
  if (auto json = Resources::loadJson(path)) clip = AnimationClip::fromJson(*json, std::string(path));
  else log::error("Animation: no clip \"" + std::string(path) + "\"");
  // A failed load is stored as null too, so a missing clip is looked for and logged once, and
  // later calls return null at once until the cache is reset.
  c.emplace(std::string(path), clip);
  return clip;
}

namespace detail {
// Also forgets which warnings were given, so they can appear again. Runners keep the clips they
// hold through their own shared pointers.
void resetClipCache() { cache() = ClipCache{}; }
}  // namespace detail

// ---- events ----

bool sendEvent(GameObject& receiver, const ClipEvent& event, std::string_view owner_label) {
  // Collects handles first because a called method may add or destroy components, which would
  // upset a walk over the live list.
  std::vector<Handle<Component>> components;
  for (auto& c : receiver.components())
    if (c->alive()) components.emplace_back(c.get());
  bool any = false;
  for (auto& h : components) {
    Component* c = h.get();
    if (!c) continue;
    try {
      // The call stands left of the || so that it runs for every component; the other way round,
      // the first success would stop the rest from being called.
      any = ComponentRegistry::call(*c, event.function, event.argument) || any;
    } catch (const std::exception& e) {
      // A method that throws was still found, so the "no component has a method" warning must not
      // follow.
      any = true;
      log::error(std::string(owner_label) + ": event " + event.function + " threw: " + e.what());
    }
  }
  if (!any)
    warnOnce(receiver.path() + "|" + event.function, std::string(owner_label) + ": " + receiver.path() +
                                                         ": no component has a method \"" + event.function + "\"");
  return any;
}

// ---- the runner ----

ClipRunner::Bound* ClipRunner::boundFor(const std::shared_ptr<const AnimationClip>& clip) {
  // Clips are matched by pointer, so a clip met before gets its old bindings back without a search
  // through the hierarchy.
  for (auto& b : bound_)
    if (b->clip == clip) return b.get();
  auto b = std::make_unique<Bound>();
  b->clip = clip;
  GameObject* root = root_.get();
  for (const Curve& curve : clip->curves) {
    // Points into the clip's own curve list, which stays alive because Bound shares ownership of
    // the clip.
    Binding binding{&curve, nullptr, findProperty(curve.property)};
    if (!binding.applier) {
      // A skipped curve gets no binding, so an applier registered later takes effect only after
      // rebind or a change of root.
      warnOnce(clip->path + "|" + curve.property,
               "Animation: clip " + clip->path + ": no property applier for \"" + curve.property + "\"; curve skipped");
      continue;
    }
    GameObject* target = root ? (curve.path.empty() ? root : root->find(curve.path)) : nullptr;
    if (!target && root)
      warnOnce(clip->path + "|" + root->path() + "|" + curve.path,
               "Animation: clip " + clip->path + ": " + root->path() + " has no child \"" + curve.path + "\"");
    // A missing child is stored as an empty target; sample passes over it until rebind looks
    // again.
    binding.target = target;
    b->bindings.push_back(binding);
  }
  // Each Bound is allocated separately, so `current_` stays valid when this vector grows.
  bound_.push_back(std::move(b));
  return bound_.back().get();
}

void ClipRunner::setClip(std::shared_ptr<const AnimationClip> clip, GameObject& root) {
  // Bindings point at objects found under the old root, so none of them can serve a new one.
  if (root_.get() != &root) {
    bound_.clear();
    root_ = &root;
  }
  clip_ = std::move(clip);
  current_ = clip_ ? boundFor(clip_) : nullptr;
  // Bindings are reused, so `last_key` may still name the key last written. Sampled keys are never
  // negative, so -2 matches none and forces a write.
  if (current_)
    for (auto& b : current_->bindings) b.last_key = -2;  // texts are written again on entering
}

// Drops the bindings of every clip met, not just the current one; the others are rebuilt when
// setClip next asks for them.
void ClipRunner::rebind() {
  bound_.clear();
  current_ = clip_ ? boundFor(clip_) : nullptr;
}

void ClipRunner::sample(double t) {
  if (!current_ || !clip_) return;
  const float len = clip_->length;
  float local;
  if (clip_->loop) {
    // With a length of 2, t = 5 becomes 1 and t = -0.5 becomes 1.5. fmod keeps the sign of t,
    // hence the correction on the next line. A t equal to the length starts again at 0.
    double w = std::fmod(t, static_cast<double>(len));
    if (w < 0) w += len;
    local = static_cast<float>(w);
  } else {
    local = static_cast<float>(std::clamp(t, 0.0, static_cast<double>(len)));
  }
  for (auto& b : current_->bindings) {
    GameObject* go = b.target.get();
    // The target was never found or has been destroyed since binding; the other curves go on.
    if (!go) continue;
    int key = 0;
    AnimValue v = b.curve->sample(local, &key);
    // Texts (sprite names) are written when their key changes; everything else every frame.
    if (v.kind == AnimValue::Kind::Text) {
      // Skipping the repeat leaves a text set by other code in place until the curve reaches its
      // next key.
      if (key == b.last_key) continue;
      b.last_key = key;
    }
    (*b.applier)(*go, v);
  }
}

void ClipRunner::fireEvents(double t0, double t1, GameObject& receiver, const std::function<bool()>& keep_going,
                            std::string_view owner_label) {
  // Also covers a pause: when no time has passed, nothing fires.
  if (!clip_ || clip_->events.empty() || !(t1 > t0)) return;
  // An event may destroy the receiver, so it is reached through a handle, checked before and after
  // each call.
  Handle<GameObject> alive(&receiver);
  auto clip = clip_;  // the events may change the clip
  const double len = clip->length;
  auto send = [&](const ClipEvent& e) {
    GameObject* r = alive.get();
    if (!r) return false;
    sendEvent(*r, e, owner_label);
    return alive.get() != nullptr && (!keep_going || keep_going());
  };
  if (!clip->loop) {
    for (const ClipEvent& e : clip->events) {
      // An event placed after the end is moved to the end; with a length of 2, one at 3 counts as
      // 2.
      double at = std::min(static_cast<double>(e.time), len);
      // Events at the end fire once play reaches the end.
      bool passes = (at >= t0 && at < t1) || (at >= len && t0 < len && t1 >= len);
      if (passes && !send(e)) return;
    }
    return;
  }
  // Looping: every loop that the interval touches, in order.
  long first = static_cast<long>(std::floor(t0 / len)), last = static_cast<long>(std::floor(t1 / len));
  if (last - first > 100) first = last - 100;  // a huge step: the last hundred loops are plenty
  for (long n = first; n <= last; ++n) {
    for (const ClipEvent& e : clip->events) {
      // An event exactly at the length wraps to 0 and so fires as a loop begins. The interval
      // includes t0 but not t1, so an event on the border of two updates belongs to the later one.
      double at = std::fmod(static_cast<double>(e.time), len) + static_cast<double>(n) * len;
      if (at >= t0 && at < t1 && !send(e)) return;
    }
  }
}

}  // namespace eng::anim
