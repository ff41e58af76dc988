// The kinds of tween: transforms, values through getters and setters, colours and alpha.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenCore.h"

namespace eng::tween {

using detail::Driver;
using detail::makeTween;

// Resolves a component to its game object, so tweens made through either share one owner. A null
// component gives a null object, which the factories below answer with missing().
Target::Target(Component* c) : object(c ? c->gameObject() : nullptr) {}

namespace {

// The add and mix overloads give ValueDriver one spelling for its value types. The float and
// vector mixes don't clamp k, so an ease that overshoots carries the value past its end: from 0 to
// 10 at k = 1.1 writes 11.
float add(float a, float b) { return a + b; }
Vec2 add(Vec2 a, Vec2 b) { return a + b; }
Vec3 add(Vec3 a, Vec3 b) { return a + b; }
Color add(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
float mix(float a, float b, float k) { return a + (b - a) * k; }
Vec2 mix(Vec2 a, Vec2 b, float k) { return a + (b - a) * k; }
Vec3 mix(Vec3 a, Vec3 b, float k) { return a + (b - a) * k; }
Color mix(Color a, Color b, float k) { return lerp(a, b, k); }

// Drives a value through a getter and a setter. The end is fixed once in start(), and apply() then
// mixes between the two stored ends without reading the value again.
template <class T>
struct ValueDriver final : Driver {
  std::function<T()> get;
  std::function<void(T)> set;
  T from{}, to{}, end{};
  bool has_from = false;
  void start(bool relative) override {
    // The getter is read when the tween starts, not when it is made, so a delay or a place late in
    // a sequence begins from the value of that moment. A start value given by the caller wins;
    // with neither, it starts from T{}.
    if (!has_from && get) from = get();
    // From 2 with a target of 3, a relative tween ends at 5 and an absolute one at 3.
    end = relative ? add(from, to) : to;
  }
  void apply(float k) override {
    // Without a setter the tween still runs its time and its callbacks.
    if (set) set(mix(from, end, k));
  }
};

template <class T>
Tween valueTween(Object* owner, std::function<T()> get, std::function<void(T)> set, T to, float seconds) {
  auto d = std::make_unique<ValueDriver<T>>();
  d->get = std::move(get);
  d->set = std::move(set);
  d->to = to;
  return makeTween(owner, seconds, std::move(d));
}

// One float of a transform (x or y of a position or scale), read and written through accessors.
enum class Channel { X, Y, Z, All };

// Hands back an empty Tween, whose setters do nothing, so a call chained onto a factory needs no
// null check.
Tween missing(const char* kind) {
  log::warning(std::string("Tween: ") + kind + " was asked for a missing object; nothing moves");
  return Tween();
}

// Builds a Vec3 tween on one pair of transform accessors. The lambdas keep a raw Transform pointer
// and rely on go being the tween's owner: updateAll ends a tween whose target is gone before its
// driver runs again.
template <class Get, class Set>
Tween vecTween(GameObject* go, Get get, Set set, Vec3 to, Channel channel, float seconds) {
  Transform* tr = &go->transform();
  auto getter = [tr, get] { return get(*tr); };
  std::function<void(Vec3)> setter;
  switch (channel) {
    case Channel::All: setter = [tr, set](Vec3 v) { set(*tr, v); }; break;
    // Reads the vector afresh at each write and replaces one component. That lets moveX and moveY
    // run together on one object: if y becomes 7 midway, the next x write keeps the 7. The zeros
    // that callers pass for the other components are dropped here.
    case Channel::X: setter = [tr, get, set](Vec3 v) { Vec3 c = get(*tr); c.x = v.x; set(*tr, c); }; break;
    case Channel::Y: setter = [tr, get, set](Vec3 v) { Vec3 c = get(*tr); c.y = v.y; set(*tr, c); }; break;
    case Channel::Z: setter = [tr, get, set](Vec3 v) { Vec3 c = get(*tr); c.z = v.z; set(*tr, c); }; break;
  }
  return valueTween<Vec3>(go, getter, setter, to, seconds);
}

// Plain functions with matching signatures, so vecTween can take position, local position or scale
// as its accessor pair.
Vec3 worldPos(Transform& t) { return t.position(); }
void setWorldPos(Transform& t, Vec3 v) { t.setPosition(v); }
Vec3 localPos(Transform& t) { return t.localPosition(); }
void setLocalPos(Transform& t, Vec3 v) { t.setLocalPosition(v); }
Vec3 localScale(Transform& t) { return t.localScale(); }
void setLocalScale(Transform& t, Vec3 v) { t.setLocalScale(v); }

// Euler angles, each axis turned the short way (or by the given angles when relative).
struct RotateDriver final : Driver {
  Transform* tr = nullptr;
  bool world = false;
  Vec3 to{}, from{}, delta{};
  Vec3 read() const { return world ? tr->eulerAngles() : tr->localEulerAngles(); }
  void start(bool relative) override {
    from = read();
    // From 350 to 10 the short way is +20, not -340. A relative turn skips deltaAngle and uses the
    // given amount whole, so it can make more than one full turn.
    delta = relative ? to : Vec3{deltaAngle(from.x, to.x), deltaAngle(from.y, to.y), deltaAngle(from.z, to.z)};
  }
  void apply(float k) override {
    // Works from the stored start rather than the current angles, so reading angles back can't add
    // up errors or flip an axis midway.
    Vec3 e = from + delta * k;
    if (world) tr->setEulerAngles(e);
    else tr->setLocalEulerAngles(e);
  }
};

Tween rotateTween(GameObject* go, Vec3 euler, float seconds, bool world) {
  auto d = std::make_unique<RotateDriver>();
  d->tr = &go->transform();
  d->world = world;
  d->to = euler;
  return makeTween(go, seconds, std::move(d));
}

// Only the alpha of a colour: the colour's other channels stay as they are at each write.
struct FadeDriver final : Driver {
  ColorGetter get;
  ColorSetter set;
  float from = 1, to = 0, end = 0;
  void start(bool relative) override {
    // Without a getter the fade takes full opacity as its start.
    from = get ? get().a : 1.0f;
    end = relative ? from + to : to;
  }
  void apply(float k) override {
    if (!set) return;
    // Fetches the colour again at each write, so a change of red, green or blue made during the
    // fade survives it. Without a getter the write is white with the faded alpha.
    Color c = get ? get() : Color::white();
    c.a = mix(from, end, k);
    set(c);
  }
};

}  // namespace

// Like the other transform tweens below, it checks the object first, because vecTween and
// rotateTween dereference it at once.
Tween move(Target t, Vec3 to, float seconds) {
  if (!t.object) return missing("move");
  return vecTween(t.object, worldPos, setWorldPos, to, Channel::All, seconds);
}
Tween moveX(Target t, float x, float seconds) {
  if (!t.object) return missing("moveX");
  return vecTween(t.object, worldPos, setWorldPos, {x, 0, 0}, Channel::X, seconds);
}
Tween moveY(Target t, float y, float seconds) {
  if (!t.object) return missing("moveY");
  return vecTween(t.object, worldPos, setWorldPos, {0, y, 0}, Channel::Y, seconds);
}
Tween moveLocal(Target t, Vec3 to, float seconds) {
  if (!t.object) return missing("moveLocal");
  return vecTween(t.object, localPos, setLocalPos, to, Channel::All, seconds);
}
Tween moveLocalX(Target t, float x, float seconds) {
  if (!t.object) return missing("moveLocalX");
  return vecTween(t.object, localPos, setLocalPos, {x, 0, 0}, Channel::X, seconds);
}
Tween moveLocalY(Target t, float y, float seconds) {
  if (!t.object) return missing("moveLocalY");
  return vecTween(t.object, localPos, setLocalPos, {0, y, 0}, Channel::Y, seconds);
}
// Sets x, y and z to the same number, so a scale of (1, 2, 1) taken to 3 ends at (3, 3, 3), with
// its proportions lost on the way.
Tween scale(Target t, float uniform, float seconds) {
  if (!t.object) return missing("scale");
  return vecTween(t.object, localScale, setLocalScale, {uniform, uniform, uniform}, Channel::All, seconds);
}
Tween scale(Target t, Vec3 to, float seconds) {
  if (!t.object) return missing("scale");
  return vecTween(t.object, localScale, setLocalScale, to, Channel::All, seconds);
}
Tween scaleX(Target t, float x, float seconds) {
  if (!t.object) return missing("scaleX");
  return vecTween(t.object, localScale, setLocalScale, {x, 0, 0}, Channel::X, seconds);
}
Tween scaleY(Target t, float y, float seconds) {
  if (!t.object) return missing("scaleY");
  return vecTween(t.object, localScale, setLocalScale, {0, y, 0}, Channel::Y, seconds);
}
// World angles; rotateLocal differs in the flag alone, which selects the accessors that
// RotateDriver reads and writes.
Tween rotate(Target t, Vec3 euler, float seconds) {
  if (!t.object) return missing("rotate");
  return rotateTween(t.object, euler, seconds, true);
}
Tween rotateLocal(Target t, Vec3 euler, float seconds) {
  if (!t.object) return missing("rotateLocal");
  return rotateTween(t.object, euler, seconds, false);
}

Tween value(Object* owner, std::function<float()> get, std::function<void(float)> set, float to, float seconds) {
  return valueTween<float>(owner, std::move(get), std::move(set), to, seconds);
}
Tween value(Object* owner, std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 to, float seconds) {
  return valueTween<Vec2>(owner, std::move(get), std::move(set), to, seconds);
}
Tween value(Object* owner, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 to, float seconds) {
  return valueTween<Vec3>(owner, std::move(get), std::move(set), to, seconds);
}
Tween value(Object* owner, std::function<Color()> get, std::function<void(Color)> set, Color to, float seconds) {
  return valueTween<Color>(owner, std::move(get), std::move(set), to, seconds);
}
// Takes its start from the caller, so it needs no getter. has_from must be set, as it is what
// keeps start() to the given number. The setter first hears a value at the tween's first update,
// not in this call.
Tween value(Object* owner, float from, float to, float seconds, std::function<void(float)> set) {
  auto d = std::make_unique<ValueDriver<float>>();
  d->set = std::move(set);
  d->from = from;
  d->has_from = true;
  d->to = to;
  return makeTween(owner, seconds, std::move(d));
}

Tween color(Object* owner, ColorGetter get, ColorSetter set, Color to, float seconds) {
  return valueTween<Color>(owner, std::move(get), std::move(set), to, seconds);
}
// Fades through colour accessors by way of FadeDriver; the overload below is for things that
// expose their alpha as a plain float.
Tween fade(Object* owner, ColorGetter get, ColorSetter set, float alpha, float seconds) {
  auto d = std::make_unique<FadeDriver>();
  d->get = std::move(get);
  d->set = std::move(set);
  d->to = alpha;
  return makeTween(owner, seconds, std::move(d));
}
Tween fade(Object* owner, std::function<float()> get, std::function<void(float)> set, float alpha, float seconds) {
  return valueTween<float>(owner, std::move(get), std::move(set), alpha, seconds);
}
// The camera serves as owner alone; its size is reached through the two accessors.
Tween cameraSize(Object* camera, std::function<float()> get, std::function<void(float)> set, float size,
                 float seconds) {
  return valueTween<float>(camera, std::move(get), std::move(set), size, seconds);
}
Tween anchorPos(Object* rect, std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 to, float seconds) {
  return valueTween<Vec2>(rect, std::move(get), std::move(set), to, seconds);
}
Tween anchorPosX(Object* rect, std::function<Vec2()> get, std::function<void(Vec2)> set, float x, float seconds) {
  // The setter needs the getter as well, to learn the current y, so it is copied before the
  // original is moved into valueTween.
  auto g = get;
  std::function<void(Vec2)> s = [g, set](Vec2 v) {
    // With no getter the untouched coordinate is written as 0.
    Vec2 c = g ? g() : Vec2{};
    if (set) set({v.x, c.y});
  };
  return valueTween<Vec2>(rect, std::move(get), s, {x, 0}, seconds);
}
Tween anchorPosY(Object* rect, std::function<Vec2()> get, std::function<void(Vec2)> set, float y, float seconds) {
  auto g = get;
  // The mirror of anchorPosX: x is read back at each write, so the two can run on one rect
  // together.
  std::function<void(Vec2)> s = [g, set](Vec2 v) {
    Vec2 c = g ? g() : Vec2{};
    if (set) set({c.x, v.y});
  };
  return valueTween<Vec2>(rect, std::move(get), s, {0, y}, seconds);
}

}  // namespace eng::tween
