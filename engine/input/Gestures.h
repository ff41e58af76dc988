#pragma once
// Touch gestures for scene scripts, built on the raw pointer of eng::Input.
//
// One touch is the time between the pointer going down and coming up. It produces
//   TouchStart  when the pointer goes down (with the object picked under it)
//   TouchHeld   every later frame while it stays down
//   DragStart   once it has moved further than the drag threshold from where it went down
//   Drag        in each later frame in which it moved
//   DragEnd     when it comes up after a drag start
//   TouchEnd    when it comes up
// All events of a touch carry the object picked when the touch started (`picked`, with its name and
// tag as they were then) and the object under the pointer now (`under`). A touch that starts on a
// user-interface element (see picking::setUiBlocker) produces no events at all.
//
// Subscribing from a component, typically in onEnable:
//   void onEnable() override {
//     eng::gestures::onTouchStart(this, [this](const eng::TouchEvent& e) {
//       if (e.pickedName == "Bed") jump();
//     });
//   }
// The handler is called only while the component is active and enabled; it is dropped once the
// component is disabled or destroyed, so nothing needs undoing in onDisable. Subscribing again from
// the same line of code replaces the earlier subscription of that component (a helper that
// subscribes for its caller should take a std::source_location and pass it on, or a component
// calling it twice keeps only the second handler). unsubscribeAll(this) drops them explicitly.

#include <cstdint>
#include <functional>
#include <source_location>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace eng {

enum class GestureType { TouchStart, TouchHeld, TouchEnd, DragStart, Drag, DragEnd };

struct TouchEvent {
  GestureType type = GestureType::TouchStart;
  Vec2 screen{};       // pointer position in pixels (lower-left origin)
  Vec3 world{};        // the same point in world coordinates (z 0)
  Vec2 startScreen{};  // where the touch went down
  Vec2 deltaScreen{};  // movement since the previous event of this touch
  double duration = 0;  // real seconds since the touch went down
  Handle<GameObject> picked;  // picked when the touch started; null for a touch on nothing
  std::string pickedName;     // "" when nothing was picked
  std::string pickedTag;
  Handle<GameObject> under;  // what is under the pointer at this event

  GameObject* pickedObject() const { return picked.get(); }
  bool picks(const GameObject* object) const { return object && picked.get() == object; }
};
using DragEvent = TouchEvent;

namespace gestures {

using Handler = std::function<void(const TouchEvent&)>;
using Token = std::uint64_t;

// Component subscriptions (see the top of this file).
Token subscribe(GestureType type, Component* owner, Handler handler,
                std::source_location where = std::source_location::current());
inline Token onTouchStart(Component* owner, Handler h, std::source_location w = std::source_location::current()) {
  return subscribe(GestureType::TouchStart, owner, std::move(h), w);
}
inline Token onTouchHeld(Component* owner, Handler h, std::source_location w = std::source_location::current()) {
  return subscribe(GestureType::TouchHeld, owner, std::move(h), w);
}
inline Token onTouchEnd(Component* owner, Handler h, std::source_location w = std::source_location::current()) {
  return subscribe(GestureType::TouchEnd, owner, std::move(h), w);
}
inline Token onDragStart(Component* owner, Handler h, std::source_location w = std::source_location::current()) {
  return subscribe(GestureType::DragStart, owner, std::move(h), w);
}
inline Token onDrag(Component* owner, Handler h, std::source_location w = std::source_location::current()) {
  return subscribe(GestureType::Drag, owner, std::move(h), w);
}
inline Token onDragEnd(Component* owner, Handler h, std::source_location w = std::source_location::current()) {
  return subscribe(GestureType::DragEnd, owner, std::move(h), w);
}

// A subscription without an owner (managers, tests): stays until unsubscribed or the engine stops.
Token subscribe(GestureType type, Handler handler);
// Every gesture type to one handler (the event's `type` tells them apart).
Token subscribeAll(Handler handler);
void unsubscribe(Token token);
void unsubscribeAll(const Component* owner);
std::size_t subscriptionCount();

// Distance in pixels the pointer must travel from where it went down before a drag starts.
void setDragThreshold(float pixels);
float dragThreshold();
constexpr float kDefaultDragThreshold = 10.0f;

bool touching();  // a world touch is in progress
bool dragging();

// The Input-phase system: turns this frame's pointer events into gestures.
void update();
void reset();

}  // namespace gestures
}  // namespace eng
