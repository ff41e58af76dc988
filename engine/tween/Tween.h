#pragma once
// Tweens: values that run from where they stand to a target over some seconds along an ease curve.
//
//   using namespace eng::tween;
//   moveLocal(tessa, {5.7f, -1, 0}, 2).ease(Ease::Linear).onComplete([this] { TessaSay1(); });
//   moveY(ririre, -1.73f, 0.7f).ease(Ease::OutBack, 4);
//   scale(slider, 1.1f, 0.7f).ease(Ease::OutBack).onComplete([=] { slider->setActive(false); });
//   Sequence s = sequence();
//   s.append(moveLocal(panel, {0, 0, 0}, 0.25f).ease(Ease::OutElastic)).join(fade(...)).appendCallback(fn);
//   delayedCall(1.5f, fn);                         // real time by default (runs during a pause)
//   killTarget(slider);                           // every tween of that object, where it stands
//
// Sprites, UI images, texts, canvas groups, sliders, cameras and rect transforms have short forms in
// engine/tween/Presentation.h (fade(sprite, 1, 0.5f), orthoSize(camera, 4, 2), value(slider, 100, 1)).
//
// Tweens update once a frame in the Animation phase, in game time unless `realTime()` is set. A
// tween starts (reads its start value) on its first update after the delay. Several tweens that write
// one property all write every frame, in the order they were created, so the newest one wins.
// A tween holds a handle to its target object: once the target is destroyed the tween ends without
// calling back. Tween objects are never reused, so a kept Tween stays safe to ask and to kill.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Ease.h"

namespace eng {
class Component;
}

namespace eng::tween {

enum class LoopType { Restart, Yoyo };

namespace detail {
struct Core;
}

class Tween {
 public:
  Tween() = default;

  // ---- settings (before the tween starts; they return the tween for chaining) ----
  Tween& ease(Ease curve);
  // Back: overshoot; Elastic: amplitude and period.
  Tween& ease(Ease curve, float overshoot, float period = 0);
  // `count` plays (-1: for ever); Yoyo plays every second loop backwards.
  Tween& loops(int count, LoopType type = LoopType::Restart);
  Tween& delay(float seconds);
  // Real (unscaled) time: keeps running when the game's time scale is 0.
  Tween& realTime(bool on = true);
  // The end value is an offset from the start value.
  Tween& relative(bool on = true);
  // Ties the tween's life to an object (delayed calls and value tweens may have none).
  Tween& target(Object* object);

  Tween& onStart(std::function<void()> fn);
  Tween& onUpdate(std::function<void()> fn);
  // After each loop except the last.
  Tween& onStepComplete(std::function<void()> fn);
  Tween& onComplete(std::function<void()> fn);

  // ---- control ----
  // Ends the tween where it stands; with `complete`, it first jumps to its end and calls back.
  void kill(bool complete = false);
  void complete() { kill(true); }
  void pause();
  void play();
  // Goes back to the start and plays again (a tween that has finished or was killed stays ended).
  void restart();

  // ---- state ----
  bool valid() const { return core_ != nullptr; }
  explicit operator bool() const { return valid(); }
  // Neither finished nor killed (paused tweens are running).
  bool isRunning() const;
  // Running and not paused.
  bool isPlaying() const;
  bool isComplete() const;
  // One loop's length (a sequence: the end of its last item), without the delay.
  float duration() const;
  // Seconds played since the start (after the delay), over all loops.
  float elapsed() const;
  int completedLoops() const;
  Object* targetObject() const;
  bool operator==(const Tween& o) const { return core_ == o.core_; }

  std::shared_ptr<detail::Core> core() const { return core_; }
  explicit Tween(std::shared_ptr<detail::Core> core) : core_(std::move(core)) {}

 protected:
  std::shared_ptr<detail::Core> core_;
};

// A timeline of tweens and callbacks that plays as one tween. Tweens added to a sequence no longer
// play on their own; the sequence drives them. Their own delay places them later in the sequence.
// Once the target of any of its tweens is destroyed, the whole sequence ends without calling back.
class Sequence : public Tween {
 public:
  Sequence() = default;
  explicit Sequence(std::shared_ptr<detail::Core> core) : Tween(std::move(core)) {}
  // After everything added so far.
  Sequence& append(Tween t);
  // At the same time as the tween appended (or inserted) last.
  Sequence& join(Tween t);
  Sequence& insert(float at_seconds, Tween t);
  Sequence& appendCallback(std::function<void()> fn);
  Sequence& insertCallback(float at_seconds, std::function<void()> fn);
  Sequence& appendInterval(float seconds);
  Sequence& prependInterval(float seconds);
};

// ---- targets: anything with a transform ----
struct Target {
  GameObject* object = nullptr;
  Target(std::nullptr_t) {}
  Target(GameObject* go) : object(go) {}
  Target(GameObject& go) : object(&go) {}
  Target(Transform& t) : object(&t.gameObject()) {}
  Target(const Handle<GameObject>& h) : object(h.get()) {}
  Target(Component* c);
  template <class C>
    requires std::is_base_of_v<Component, C>
  Target(const Handle<C>& h) : Target(static_cast<Component*>(h.get())) {}
};

// ---- transform tweens (the target's end position, rotation or scale) ----
Tween move(Target t, Vec3 to, float seconds);  // world position
Tween moveX(Target t, float x, float seconds);
Tween moveY(Target t, float y, float seconds);
Tween moveLocal(Target t, Vec3 to, float seconds);
Tween moveLocalX(Target t, float x, float seconds);
Tween moveLocalY(Target t, float y, float seconds);
Tween scale(Target t, float uniform, float seconds);  // x, y and z
Tween scale(Target t, Vec3 to, float seconds);
Tween scaleX(Target t, float x, float seconds);
Tween scaleY(Target t, float y, float seconds);
// To Euler angles in degrees, each axis the short way round.
Tween rotate(Target t, Vec3 euler, float seconds);  // world
Tween rotateLocal(Target t, Vec3 euler, float seconds);

// ---- any value through a getter and a setter; `owner` ties the tween's life to an object ----
Tween value(Object* owner, std::function<float()> get, std::function<void(float)> set, float to, float seconds);
Tween value(Object* owner, std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 to, float seconds);
Tween value(Object* owner, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 to, float seconds);
Tween value(Object* owner, std::function<Color()> get, std::function<void(Color)> set, Color to, float seconds);
// From `from` to `to`, no getter (a counter, a slider filled from 0).
Tween value(Object* owner, float from, float to, float seconds, std::function<void(float)> set);

// Colour and alpha of anything coloured (sprites, UI images, texts): the component supplies get/set.
using ColorGetter = std::function<Color()>;
using ColorSetter = std::function<void(Color)>;
Tween color(Object* owner, ColorGetter get, ColorSetter set, Color to, float seconds);
Tween fade(Object* owner, ColorGetter get, ColorSetter set, float alpha, float seconds);
// A plain alpha value (a canvas group).
Tween fade(Object* owner, std::function<float()> get, std::function<void(float)> set, float alpha, float seconds);
// Camera orthographic size; UI anchored position and scale.
Tween cameraSize(Object* camera, std::function<float()> get, std::function<void(float)> set, float size, float seconds);
Tween anchorPos(Object* rect, std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 to, float seconds);
Tween anchorPosX(Object* rect, std::function<Vec2()> get, std::function<void(Vec2)> set, float x, float seconds);
Tween anchorPosY(Object* rect, std::function<Vec2()> get, std::function<void(Vec2)> set, float y, float seconds);

// ---- timing ----
// Calls `fn` once after `seconds`; in real time unless `real_time` is false. With an owner (the
// calling component, say) the call is dropped once the owner is destroyed: use it whenever `fn`
// reaches into a scene object.
Tween delayedCall(Object* owner, float seconds, std::function<void()> fn, bool real_time = true);
Tween delayedCall(float seconds, std::function<void()> fn, bool real_time = true);
Sequence sequence();

// ---- all tweens ----
// Kills every tween of `target` (its transform tweens and those it owns); returns how many.
int killTarget(Object* target, bool complete = false);
inline int killTarget(Target t, bool complete = false) { return killTarget(static_cast<Object*>(t.object), complete); }
int killAll(bool complete = false);
// The running, unpaused tweens (not those inside sequences).
std::vector<Tween> playingTweens();
// Pauses every playing tween and returns them, for playing the same list again later.
std::vector<Tween> pauseAll();
void play(const std::vector<Tween>& tweens);
std::vector<Tween> tweensOf(Object* target);
bool isTweening(Object* target);
// Tweens that are running (playing or paused), sequences counted once.
std::size_t activeCount();

// ---- configuration ----
struct Settings {
  bool recycle = false;     // tweens are never reused; true is refused with a warning
  bool safe_mode = true;    // destroyed targets end their tweens silently; callback exceptions are logged
  bool verbose = true;      // informational lines (capacity growth, refused requests)
  int tween_capacity = 200;    // room reserved up front; grows on demand
  int sequence_capacity = 10;
};
void configure(const Settings& settings);
const Settings& settings();

// Updates every tween by one frame (the engine's Animation phase does this).
void updateAll();

}  // namespace eng::tween

FB_ENUM_NAMES(eng::tween::LoopType, {eng::tween::LoopType::Restart, "Restart"}, {eng::tween::LoopType::Yoyo, "Yoyo"});
