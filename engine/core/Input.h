#pragma once
// The raw input state of one frame: one primary pointer (mouse or first finger) and keys.
// Screen coordinates are pixels with the origin at the lower-left corner, y up.
// The window backend and the input-injection API feed it through the same calls.

#include <cstdint>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace eng {

enum class Key { Back, Space, Enter, Left, Right, Up, Down, FullScreen, Pause, Other };

class Input {
 public:
  static bool pointerPressed() { return pressed_; }    // went down this frame
  static bool pointerHeld() { return held_; }          // is down
  static bool pointerReleased() { return released_; }  // went up this frame
  static Vec2 pointerPosition() { return position_; }
  static bool keyDown(Key key);  // pressed this frame

  // Feeding (backends and injection). Events arriving during a frame apply to the next one.
  static void feedPointerDown(Vec2 screen);
  static void feedPointerMove(Vec2 screen);
  static void feedPointerUp(Vec2 screen);
  static void feedKey(Key key);

  // A press that came from the platform (mouse button or first finger), not from injection.
  static Event<Vec2>& onPlatformPress();

  // Called by the frame loop: the queued events become this frame's state.
  static void beginFrame();
  static void reset();

  struct PointerEvent {
    enum class Type { Down, Move, Up } type;
    Vec2 position;
  };
  // This frame's pointer events in order (the gesture layer reads them).
  static const std::vector<PointerEvent>& pointerEvents() { return frame_events_; }

 private:
  static inline bool pressed_ = false, held_ = false, released_ = false;
  static inline Vec2 position_{};
  static inline std::vector<PointerEvent> queued_, frame_events_;
  static inline std::vector<Key> queued_keys_, frame_keys_;
};

// Application life events (window focus, minimise, quit), in the order the platform reports them.
class Application {
 public:
  static Event<bool>& onPause();  // true when sent to the background
  static Event<bool>& onFocus();  // true when focus comes back
  static Event<>& onQuit();
  static bool isFocused() { return focused_; }
  static bool isPaused() { return paused_; }
  static void quit(int exit_code = 0);

  // Platform side: delivered at the start of the next frame.
  static void feedPause(bool paused);
  static void feedFocus(bool focused);
  static void deliverQueued();
  static void reset();
  // While another activity's view covers the game (CoveringView), the platform's "return" events
  // (pause off, focus back) are dropped: the game comes back when the view closes.
  static void setCovered(bool covered) { covered_ = covered; }

 private:
  static inline bool focused_ = true, paused_ = false, covered_ = false;
  static inline std::vector<std::pair<int, bool>> queued_;  // (0 pause | 1 focus, flag)
};

class Screen {
 public:
  static int width() { return width_; }
  static int height() { return height_; }
  static float aspect() { return height_ > 0 ? static_cast<float>(width_) / height_ : 1.0f; }
  static float dpi() { return dpi_; }
  static void setSize(int w, int h) { width_ = w; height_ = h; }
  static void setDpi(float dpi) { dpi_ = dpi; }

 private:
  static inline int width_ = 1280, height_ = 720;
  static inline float dpi_ = 96;
};

}  // namespace eng
