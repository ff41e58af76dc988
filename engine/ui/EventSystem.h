#pragma once
// Pointer routing for the user interface. Every frame, before the world's gestures, the pointer
// events of the frame (Input::pointerEvents()) are hit-tested against the canvases with an enabled
// GraphicRaycaster, topmost first; the element hit and its ancestors receive, through PointerHandler:
//   down    on the first object up the hierarchy that handles down (or click)
//   up      on the object that got the down
//   click   on up, when the pointer is released over the object that got the down and no drag began
//   drag    begin / drag / end on the first object up the hierarchy that handles dragging, once the
//           pointer has moved more than the drag threshold while held
// UI under the pointer blocks the world gestures beneath it: gesture code asks pointerOverUI().

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng::ui {

class Graphic;

struct PointerEventData {
  Vec2 position;       // screen pixels, lower-left origin
  Vec2 press_position;
  Vec2 delta;          // since the previous event
  GameObject* pressed = nullptr;     // object that got the down
  GameObject* hit = nullptr;         // object under the pointer (topmost graphic)
  bool dragging = false;
};

// Mix into a component to receive pointer events; override what you need and say what you handle.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual bool handlesClick() const { return false; }
  virtual bool handlesDown() const { return false; }
  virtual bool handlesDrag() const { return false; }
  virtual void onPointerDown(const PointerEventData&) {}
  virtual void onPointerUp(const PointerEventData&) {}
  virtual void onPointerClick(const PointerEventData&) {}
  virtual void onBeginDrag(const PointerEventData&) {}
  virtual void onDrag(const PointerEventData&) {}
  virtual void onEndDrag(const PointerEventData&) {}
};

struct RaycastHit {
  Graphic* graphic = nullptr;
  GameObject* object = nullptr;
  int canvas_order = 0;
  int depth = 0;  // drawing position within its canvas
};

// The graphics under a screen point, topmost first (only canvases with an enabled raycaster,
// graphics that are raycast targets, not inside a canvas group that does not block raycasts, and
// inside every rectangular mask above them).
std::vector<RaycastHit> raycastAll(Vec2 screen);
// True when a user-interface element would take a touch at this screen point: the world's gesture
// layer ignores touches that start there.
bool pointerOverUI(Vec2 screen);
// True while the pointer that is down went down over the user interface (this press belongs to it).
bool pointerCapturedByUI();
// Movement in pixels before a drag starts.
float dragThreshold();
void setDragThreshold(float pixels);

// Runs the frame's routing (the UI system calls it in the input phase); public for tests.
void routePointerEvents();
// Forgets any press or drag in progress (scene changes, engine shut-down).
void resetPointerState();

}  // namespace eng::ui
