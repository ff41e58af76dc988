/*
 * Turns each frame's pointer events into gestures for a single touch at a time and hands them to
 * the subscribed handlers. The engine's Input phase calls update, which drops subscriptions whose
 * component is gone or disabled, walks the pointer events in order through beginTouch, movePointer
 * and endTouch, and then reports the frame's drag and hold. These steps share one State with the
 * subscriptions, the drag threshold and the current touch. Handlers run synchronously inside emit
 * and may subscribe or unsubscribe while an event is being delivered.
 */
#include "engine/input/Gestures.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/CoveringView.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Picking.h"

namespace eng::gestures {

namespace {

struct Subscription {
  Token token;
  std::optional<GestureType> type;  // empty: every type
  // Tells a subscription made without an owner from one whose component is gone; the handle yields
  // null in both cases.
  bool owned = false;
  Handle<Component> owner;
  std::string_view file;  // where it was made (owned subscriptions)
  std::uint_least32_t line = 0, column = 0;
  Handler handler;
};

struct Touch {
  bool active = false;
  // A blocked touch stays active, so its moves and release are still consumed but emit nothing.
  bool blocked = false;  // started on the user interface
  bool dragging = false;
  bool drag_pending = false;  // moved since the last drag event
  std::uint64_t start_frame = 0;
  double start_time = 0;
  Vec2 start{}, position{}, last_reported{};
  Handle<GameObject> picked;
  std::string name, tag;
};

struct State {
  std::vector<Subscription> subs;
  Token last_token = 0;
  float threshold = kDefaultDragThreshold;
  Touch touch;
};

State& S() {
  static State s;
  return s;
}

bool live(const Subscription& s) {
  if (!s.owned) return true;
  Component* c = s.owner.get();
  return c && c->isActiveAndEnabled();
}

void sweep() {
  std::erase_if(S().subs, [](const Subscription& s) { return !live(s); });
}

// Builds the event and moves last_reported to this point, so call it once per emitted event. Held
// events count too: a press at x 0, a hold at 6 and a DragStart at 15 give the DragStart a delta
// of 9.
TouchEvent makeEvent(GestureType type, Vec2 screen) {
  Touch& t = S().touch;
  TouchEvent e;
  e.type = type;
  e.screen = screen;
  Vec3 w = picking::screenToWorld(screen);
  e.world = {w.x, w.y, 0};
  e.startScreen = t.start;
  e.deltaScreen = screen - t.last_reported;
  e.duration = Time::unscaledTime() - t.start_time;
  e.picked = t.picked;
  e.pickedName = t.name;
  e.pickedTag = t.tag;
  if (type == GestureType::TouchStart) {
    // beginTouch has just picked at this same point, so no second lookup is needed.
    e.under = t.picked;
  } else {
    Collider2D* c = picking::topmostAt(e.world.xy());
    e.under = c ? c->gameObject() : nullptr;
  }
  t.last_reported = screen;
  return e;
}

void emit(GestureType type, Vec2 screen) {
  TouchEvent e = makeEvent(type, screen);
  // Handlers may change the list, so the loop runs over a copy; a subscription added by a handler
  // first hears the next event.
  auto snapshot = S().subs;
  for (auto& s : snapshot) {
    if (s.type && *s.type != type) continue;
    if (!live(s)) continue;
    // It may have been removed by an earlier handler of this event.
    auto& subs = S().subs;
    if (std::none_of(subs.begin(), subs.end(), [&](const Subscription& x) { return x.token == s.token; })) continue;
    try {
      s.handler(e);
    } catch (const std::exception& ex) {
      log::error(std::string("Gestures: a handler threw: ") + ex.what());
    }
  }
}

void endTouch(Vec2 screen) {
  Touch& t = S().touch;
  if (!t.active) return;
  if (!t.blocked) {
    // DragEnd comes before TouchEnd, and the touch is cleared only afterwards, so handlers still
    // see it in progress.
    if (t.dragging) emit(GestureType::DragEnd, screen);
    emit(GestureType::TouchEnd, screen);
  }
  t = Touch{};
}

void beginTouch(Vec2 screen) {
  Touch& t = S().touch;
  t = Touch{};
  t.active = true;
  t.start = t.position = t.last_reported = screen;
  t.start_frame = Time::frameCount();
  t.start_time = Time::unscaledTime();
  // The user interface is asked only at the press; a touch that later slides onto it keeps sending
  // gestures.
  if (picking::uiBlocks(screen)) {
    t.blocked = true;
    return;
  }
  if (Collider2D* c = picking::topmostAt(picking::screenToWorld(screen).xy())) {
    t.picked = c->gameObject();
    t.name = c->gameObject()->name();
    t.tag = c->gameObject()->tag();
  }
  emit(GestureType::TouchStart, screen);
}

void movePointer(Vec2 screen) {
  Touch& t = S().touch;
  if (!t.active) return;
  t.position = screen;
  if (t.blocked) return;
  if (!t.dragging) {
    // Strictly greater: with a threshold of 10, a distance of exactly 10 pixels is no drag yet.
    if (distance(screen, t.start) > S().threshold) {
      t.dragging = true;
      emit(GestureType::DragStart, screen);
    }
    return;
  }
  // Only noted here and sent by update, so several moves in one frame become one Drag.
  if (screen != t.last_reported) t.drag_pending = true;
}

}  // namespace

Token subscribe(GestureType type, Component* owner, Handler handler, std::source_location where) {
  if (!owner) return subscribe(type, std::move(handler));
  auto& subs = S().subs;
  std::string_view file = where.file_name();
  // The same owner, type and call site count as the same subscription, so a component enabled
  // twice between frames is not called twice.
  std::erase_if(subs, [&](const Subscription& s) {
    return s.owned && s.owner.get() == owner && s.type == type && s.line == where.line() &&
           s.column == where.column() && s.file == file;
  });
  Token token = ++S().last_token;
  subs.push_back({token, type, true, owner, file, where.line(), where.column(), std::move(handler)});
  return token;
}

Token subscribe(GestureType type, Handler handler) {
  Token token = ++S().last_token;
  S().subs.push_back({token, type, false, nullptr, {}, 0, 0, std::move(handler)});
  return token;
}

Token subscribeAll(Handler handler) {
  Token token = ++S().last_token;
  S().subs.push_back({token, std::nullopt, false, nullptr, {}, 0, 0, std::move(handler)});
  return token;
}

void unsubscribe(Token token) {
  std::erase_if(S().subs, [&](const Subscription& s) { return s.token == token; });
}

void unsubscribeAll(const Component* owner) {
  std::erase_if(S().subs, [&](const Subscription& s) { return s.owned && s.owner.get() == owner; });
}

std::size_t subscriptionCount() {
  // Without the sweep, components disabled since the last frame would still be counted.
  sweep();
  return S().subs.size();
}

void setDragThreshold(float pixels) { S().threshold = std::max(0.0f, pixels); }
float dragThreshold() { return S().threshold; }

bool touching() { return S().touch.active && !S().touch.blocked; }
bool dragging() { return touching() && S().touch.dragging; }

void update() {
  sweep();
  if (CoveringView::isOpen()) {
    // Another activity's view covers the game: a touch in progress ends without a gesture.
    S().touch.blocked = true;
    return;
  }
  for (const auto& e : Input::pointerEvents()) {
    switch (e.type) {
      case Input::PointerEvent::Type::Down:
        endTouch(S().touch.position);  // a lost release: the old touch ends where it was
        beginTouch(e.position);
        break;
      case Input::PointerEvent::Type::Move: movePointer(e.position); break;
      case Input::PointerEvent::Type::Up:
        if (!S().touch.active) break;
        // Sends the last movement before the release, so that a Drag does not get lost or follow
        // its DragEnd.
        if (S().touch.drag_pending) {
          S().touch.drag_pending = false;
          emit(GestureType::Drag, S().touch.position);
        }
        endTouch(e.position);
        break;
    }
  }
  Touch& t = S().touch;
  if (!t.active || t.blocked) return;
  if (t.drag_pending) {
    t.drag_pending = false;
    emit(GestureType::Drag, t.position);
  }
  // No hold in the frame of the press, and none if a Drag handler has reset the touch.
  if (S().touch.active && S().touch.start_frame != Time::frameCount()) emit(GestureType::TouchHeld, S().touch.position);
}

void reset() { S() = State{}; }

}  // namespace eng::gestures

namespace eng {
FB_ENGINE_MODULE(eng::EngineModule{"gestures", 30,
                                   [](const EngineConfig&) {
                                     // Clearing on start as well as on stop keeps subscriptions of
                                     // one engine run out of the next.
                                     gestures::reset();
                                     Engine::addSystem(Phase::Input, "gestures", [] { gestures::update(); });
                                   },
                                   [] {
                                     gestures::reset();
                                     picking::reset();
                                   }});
}  // namespace eng
