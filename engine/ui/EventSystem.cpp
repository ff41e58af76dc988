/*
 * Hit-tests the frame's pointer events against the canvases and turns them into PointerHandler
 * callbacks. A single static RoutingState carries a press from Down through Move to Up. On a down,
 * raycastAll() gives the topmost object, and findHandler() climbs from it twice, so one component
 * may take the press and another the drag. Events must be handled in order, because the delta and
 * the start of a drag are judged against positions stored by earlier events.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/CoveringView.h"
#include "engine/core/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace eng::ui {

namespace {

// The handles are resolved again at each use; a null result only skips the callback, since
// handlerOf() accepts null.
struct RoutingState {
  Handle<Component> press;  // the component that got the down
  Handle<Component> drag;   // the component that drags
  Handle<GameObject> press_object;
  bool held = false;
  bool dragging = false;
  bool eligible_for_click = false;
  bool captured = false;
  Vec2 press_position{}, last_position{};
  float threshold = 10;
};
RoutingState& R() {
  static RoutingState s;
  return s;
}

// PointerHandler is mixed in beside Component, so this casts sideways at run time and gives null
// for components without it.
PointerHandler* handlerOf(Component* c) { return c ? dynamic_cast<PointerHandler*>(c) : nullptr; }

// The first component, from `go` up the hierarchy, that handles what `wants` asks for.
Component* findHandler(GameObject* go, bool (*wants)(const PointerHandler&)) {
  // A null `go` skips the loop, so callers may pass the result of an empty raycast.
  for (GameObject* g = go; g; g = g->parent()) {
    for (auto& c : g->components()) {
      auto* h = dynamic_cast<PointerHandler*>(c.get());
      if (h && c->isActiveAndEnabled() && wants(*h)) return c.get();
    }
  }
  return nullptr;
}

// Components that handle only clicks must also become the press, because the release compares the
// click target with it.
bool wantsPress(const PointerHandler& h) { return h.handlesDown() || h.handlesClick(); }
bool wantsClick(const PointerHandler& h) { return h.handlesClick(); }
bool wantsDrag(const PointerHandler& h) { return h.handlesDrag(); }

bool hasRaycaster(const Canvas& canvas) {
  // The canvas's own raycaster decides even when it is disabled; the root's is then not consulted.
  if (auto* r = canvas.gameObject()->getComponent<GraphicRaycaster>()) return r->isActiveAndEnabled();
  // A nested canvas without a raycaster of its own uses its root's.
  if (!canvas.isRootCanvas()) {
    const Canvas* root = canvas.rootCanvas();
    if (auto* r = root->gameObject()->getComponent<GraphicRaycaster>()) return r->isActiveAndEnabled();
  }
  return false;
}

PointerEventData eventData(Vec2 p, GameObject* hit) {
  auto& s = R();
  PointerEventData e;
  e.position = p;
  e.press_position = s.press_position;
  // Uses the stored position, so callers update last_position only after their callbacks: from
  // (100, 100) to (104, 98) gives (4, -2).
  e.delta = p - s.last_position;
  e.pressed = s.press_object.get();
  e.hit = hit;
  e.dragging = s.dragging;
  return e;
}

}  // namespace

std::vector<RaycastHit> raycastAll(Vec2 screen) {
  std::vector<RaycastHit> hits;
  auto canvases = drawingCanvases();
  // Both loops run backwards through the drawing order, which puts the topmost graphic first in
  // the result.
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    Canvas* canvas = *it;
    if (!hasRaycaster(*canvas)) continue;
    auto items = collectItems(*canvas);
    const Canvas* mapping = canvas->rootCanvas();
    Vec3 world = mapping->screenToWorld(screen);
    for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
      const CanvasItem& item = items[static_cast<std::size_t>(i)];
      Graphic* g = item.graphic;
      if (!g->raycast_target || !item.blocks_raycasts) continue;
      if (item.clipped && !(screen.x >= item.clip.x && screen.x <= item.clip.x + item.clip.w && screen.y >= item.clip.y &&
                            screen.y <= item.clip.y + item.clip.h))
        continue;
      auto* rt = g->rectTransform();
      if (!rt || !rt->containsWorldPoint(world)) continue;
      if (!CoveringView::pointerMayReach(g->gameObject())) continue;
      hits.push_back({g, g->gameObject(), canvas->sorting_order, i});
    }
  }
  return hits;
}

bool pointerOverUI(Vec2 screen) { return !raycastAll(screen).empty(); }
// `captured` keeps its value after the release, so `held` has to be tested too.
bool pointerCapturedByUI() { return R().held && R().captured; }
float dragThreshold() { return R().threshold; }
void setDragThreshold(float pixels) { R().threshold = std::max(0.0f, pixels); }

void resetPointerState() {
  // The threshold is a setting rather than part of a press, so it survives the reset. No handler
  // is told about the dropped press.
  float t = R().threshold;
  R() = RoutingState{};
  R().threshold = t;
}

void routePointerEvents() {
  auto& s = R();
  for (const Input::PointerEvent& ev : Input::pointerEvents()) {
    Vec2 p = ev.position;
    switch (ev.type) {
      case Input::PointerEvent::Type::Down: {
        if (s.held) {
          // A down without an up: end the previous press quietly.
          if (s.dragging)
            if (auto* h = handlerOf(s.drag.get())) h->onEndDrag(eventData(p, nullptr));
          if (auto* h = handlerOf(s.press.get())) h->onPointerUp(eventData(p, nullptr));
        }
        auto hits = raycastAll(p);
        GameObject* hit = hits.empty() ? nullptr : hits.front().object;
        s.held = true;
        s.dragging = false;
        s.captured = hit != nullptr;
        // Both positions are set before the callback, so a down reports a zero delta.
        s.press_position = p;
        s.last_position = p;
        Component* press = findHandler(hit, wantsPress);
        s.press = press;
        s.press_object = press ? press->gameObject() : nullptr;
        s.drag = findHandler(hit, wantsDrag);
        s.eligible_for_click = press != nullptr;
        if (auto* h = handlerOf(press)) h->onPointerDown(eventData(p, hit));
        break;
      }
      case Input::PointerEvent::Type::Move: {
        if (!s.held) {
          s.last_position = p;
          break;
        }
        // Measured from the press point, and strictly: with a threshold of 10, an offset of (6, 8)
        // is exactly 10 and starts nothing, while (6, 9) does.
        if (!s.dragging && s.drag && distance(p, s.press_position) > s.threshold) {
          s.dragging = true;
          // A drag taken by another object ends the press: no click.
          if (s.press.get() != s.drag.get()) {
            // Sent before the handle is cleared; the later Up finds no press and does not repeat
            // it.
            if (auto* h = handlerOf(s.press.get())) h->onPointerUp(eventData(p, nullptr));
            s.press.reset();
            s.eligible_for_click = false;
          }
          if (auto* h = handlerOf(s.drag.get())) h->onBeginDrag(eventData(p, nullptr));
        }
        if (s.dragging)
          if (auto* h = handlerOf(s.drag.get())) h->onDrag(eventData(p, nullptr));
        s.last_position = p;
        break;
      }
      case Input::PointerEvent::Type::Up: {
        if (!s.held) break;
        if (s.dragging) {
          if (auto* h = handlerOf(s.drag.get())) {
            // A last drag step delivers the release position before the drag ends.
            h->onDrag(eventData(p, nullptr));
            h->onEndDrag(eventData(p, nullptr));
          }
        }
        auto hits = raycastAll(p);
        GameObject* hit = hits.empty() ? nullptr : hits.front().object;
        Component* press = s.press.get();
        if (auto* h = handlerOf(press)) h->onPointerUp(eventData(p, hit));
        // The search climbs from the object under the release, so letting go over a child of the
        // pressed object still clicks.
        if (press && s.eligible_for_click && findHandler(hit, wantsClick) == press)
          if (auto* h = handlerOf(press)) h->onPointerClick(eventData(p, hit));
        // Cleared after the callbacks, so pointerCapturedByUI() can still answer true inside them.
        s.held = false;
        s.dragging = false;
        s.press.reset();
        s.drag.reset();
        s.press_object.reset();
        s.last_position = p;
        break;
      }
    }
  }
}

}  // namespace eng::ui
