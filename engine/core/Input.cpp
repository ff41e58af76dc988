/*
 * Double-buffers input so that a frame works on a fixed set of events: the feed calls append to
 * queues, and beginFrame swaps the queues in and folds the pointer events into flags and a
 * position. Pause and focus changes are queued too, until deliverQueued applies them and raises
 * their events. All this state is static, so one copy serves the whole process.
 */
#include "engine/core/Input.h"

#include <algorithm>

#include "engine/core/CoveringView.h"
#include "engine/core/Engine.h"

namespace eng {

bool Input::keyDown(Key key) { return std::find(frame_keys_.begin(), frame_keys_.end(), key) != frame_keys_.end(); }

void Input::feedPointerDown(Vec2 screen) { queued_.push_back({PointerEvent::Type::Down, screen}); }
void Input::feedPointerMove(Vec2 screen) { queued_.push_back({PointerEvent::Type::Move, screen}); }
void Input::feedPointerUp(Vec2 screen) { queued_.push_back({PointerEvent::Type::Up, screen}); }
void Input::feedKey(Key key) { queued_keys_.push_back(key); }

Event<Vec2>& Input::onPlatformPress() {
  static Event<Vec2> e;
  return e;
}

void Input::beginFrame() {
  // held_ is left alone because a press can span frames. A Down and an Up in one batch leave
  // pressed_ and released_ both true and held_ false.
  pressed_ = released_ = false;
  // After the swap queued_ holds last frame's events, hence the clear; both buffers keep their
  // storage.
  frame_events_.swap(queued_);
  queued_.clear();
  frame_keys_.swap(queued_keys_);
  queued_keys_.clear();
  // A view that covers the game takes the back key: it closes the view and reaches nothing else.
  const bool back = std::find(frame_keys_.begin(), frame_keys_.end(), Key::Back) != frame_keys_.end();
  if (CoveringView::routeBackKey(back)) std::erase(frame_keys_, Key::Back);
  for (auto& e : frame_events_) {
    position_ = e.position;
    switch (e.type) {
      case PointerEvent::Type::Down:
        pressed_ = true;
        held_ = true;
        break;
      case PointerEvent::Type::Up:
        released_ = true;
        held_ = false;
        break;
      case PointerEvent::Type::Move: break;
    }
  }
}

void Input::reset() {
  pressed_ = held_ = released_ = false;
  position_ = {};
  queued_.clear();
  frame_events_.clear();
  queued_keys_.clear();
  frame_keys_.clear();
}

Event<bool>& Application::onPause() {
  static Event<bool> e;
  return e;
}
Event<bool>& Application::onFocus() {
  static Event<bool> e;
  return e;
}
Event<>& Application::onQuit() {
  static Event<> e;
  return e;
}

void Application::quit(int exit_code) { Engine::requestQuit(exit_code); }

void Application::feedPause(bool paused) {
  if (covered_ && !paused) return;
  queued_.emplace_back(0, paused);
}
void Application::feedFocus(bool focused) {
  if (covered_ && focused) return;
  queued_.emplace_back(1, focused);
}

void Application::deliverQueued() {
  // Taking the queue first lets a handler feed new events without disturbing this loop; they wait
  // for the next call.
  auto events = std::move(queued_);
  queued_.clear();
  for (auto& [kind, flag] : events) {
    if (kind == 0) {
      // Only changes are reported: two pauses in a row invoke the handlers once.
      if (paused_ == flag) continue;
      paused_ = flag;
      onPause().invoke(flag);
    } else {
      if (focused_ == flag) continue;
      focused_ = flag;
      onFocus().invoke(flag);
    }
  }
}

void Application::reset() {
  covered_ = false;
  focused_ = true;
  paused_ = false;
  queued_.clear();
  onPause().clear();
  onFocus().clear();
  onQuit().clear();
}

}  // namespace eng
