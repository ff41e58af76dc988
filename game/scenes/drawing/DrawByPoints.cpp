// DrawByPoints: joining numbered markers with one line under the finger (see DrawByPoints.h).

#include "game/scenes/drawing/DrawByPoints.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/input/Picking.h"
#include "engine/physics/Physics2D.h"
#include "engine/tween/Tween.h"

namespace game {

namespace tw = eng::tween;

// Puts the line in its first state: two vertices, both on marker 0. The first is fixed and the
// second is the loose end that follows the finger.
void DrawByPoints::start() {
  current_point = 1;
  points.clear();
  for (auto& m : points_obj) {
    // An empty handle still takes a slot, at the origin, so that points and points_obj share the
    // same indices.
    eng::Vec3 p = m ? m->transform().position() : eng::Vec3{};
    points.push_back({p.x, p.y, 0});
  }
  line_rnd = gameObject()->getComponent<eng::LineRenderer>();
  if (!line_rnd) line_rnd = gameObject()->addComponent<eng::LineRenderer>();
  if (points.size() < 2) {
    eng::log::error("DrawByPoints: " + gameObject()->name() + " has " + std::to_string(points.size()) +
                    " markers; a figure needs at least two");
    // The figure counts as finished without `finished` being called, and started_ stays false, so
    // a scene waiting for the callback gets none.
    we_finished = true;
    return;
  }
  line_rnd->setSortingLayerName("Layer_2");
  line_rnd->setSortingOrder(1);
  line_rnd->use_world_space = true;
  line_rnd->setPositionCount(1);
  line_rnd->setPosition(0, points[0]);
  current_line_rnd_point = 2;
  line_rnd->setPositionCount(current_line_rnd_point);
  line_rnd->setPosition(1, points[0]);
  if (image) image->setActive(false);
  BlinkPoint(0);
  // Set last: until then update() and HandlePointer() ignore the finger, so neither can meet a
  // line without vertices.
  started_ = true;
}

void DrawByPoints::update() {
  if (!started_ || we_finished) return;
  const bool pressed = eng::Input::pointerPressed(), held = eng::Input::pointerHeld(),
             released = eng::Input::pointerReleased();
  if (!pressed && !held && !released) return;
  eng::Vec2 screen = eng::Input::pointerPosition();
  // Decided once at the press and kept for the whole touch, even if the finger slides off the
  // interface.
  if (pressed) touch_on_ui_ = eng::picking::uiBlocks(screen);
  // Copied before the reset below, so the frame that lifts an interface touch is ignored as well.
  const bool ui = touch_on_ui_;
  if (released) touch_on_ui_ = false;
  if (ui || !accepting) return;
  eng::Vec3 w = eng::picking::screenToWorld(screen);
  HandlePointer(pressed, held, released, {w.x, w.y});
}

std::vector<eng::Vec3> DrawByPoints::vertices() const {
  return line_rnd ? line_rnd->points : std::vector<eng::Vec3>{};
}

bool DrawByPoints::anyColliderAt(eng::Vec2 world) const { return !eng::Physics2D::overlapPointAll(world).empty(); }

// The name selects the index and the search through points_obj confirms that the object is this
// figure's own, since another figure's markers bear the same names. An index outside the list,
// negative ones included, gives false.
bool DrawByPoints::touches(eng::Vec2 world, int k) const {
  if (k < 0 || k >= static_cast<int>(points_obj.size())) return false;
  const std::string name = markerName(k);
  for (auto* c : eng::Physics2D::overlapPointAll(world)) {
    eng::GameObject* go = c ? c->gameObject() : nullptr;
    if (!go || go->name() != name) continue;
    for (auto& m : points_obj)
      if (m.get() == go) return true;
  }
  return false;
}

void DrawByPoints::setLastVertex(eng::Vec3 v) {
  if (line_rnd && line_rnd->positionCount() > 0) line_rnd->setPosition(line_rnd->positionCount() - 1, v);
}

// The new vertex becomes the loose end, and the one before it is fixed from then on. The counter
// and the renderer's count must grow together, because a lift sets the renderer back to the
// counter.
void DrawByPoints::appendVertex(eng::Vec3 v) {
  if (!line_rnd) return;
  ++current_line_rnd_point;
  line_rnd->setPositionCount(current_line_rnd_point);
  line_rnd->setPosition(current_line_rnd_point - 1, v);
}

void DrawByPoints::BlinkPoint(int k) {
  if (k < 0 || k >= static_cast<int>(points_obj.size()) || !points_obj[k]) return;
  eng::GameObject* m = points_obj[k].get();
  // A marker that is already pulsing starts over from its rest size rather than pulse twice.
  tw::killTarget(m);
  m->transform().setLocalScale({1, 1, 1});
  tw::scale(m, blink_scale, 0.5f).loops(-1, tw::LoopType::Yoyo);
}

void DrawByPoints::StopPoint(int k) {
  if (k < 0 || k >= static_cast<int>(points_obj.size()) || !points_obj[k]) return;
  eng::GameObject* m = points_obj[k].get();
  m->transform().setLocalScale({1, 1, 1});
  tw::killTarget(m);
}

bool DrawByPoints::isBlinking(int k) const {
  if (k < 0 || k >= static_cast<int>(points_obj.size()) || !points_obj[k]) return false;
  // Any tween on the marker counts as blinking, so another animation on a marker would be reported
  // here too.
  return tw::isTweening(points_obj[k].get());
}

// The three flags may be set in the same frame and are handled in the order press, hold, lift.
// Each part draws only with the right colour; the target is current_point and a stroke starts at
// previousPoint().
void DrawByPoints::HandlePointer(bool pressed, bool held, bool released, eng::Vec2 p) {
  if (we_finished || !started_) return;
  const int n = markerCount();
  const eng::Vec3 p3{p.x, p.y, 0};

  if (pressed) {
    // Comes before the colour check, so a press with a wrong pencil moves the blink too.
    if (first_press_moves_blink && current_point == 1 && anyColliderAt(p)) {
      StopPoint(0);
      BlinkPoint(1);
    }
    if (current_point != 0 && touches(p, current_point - 1)) {
      if (!colorIsRight()) {
        if (!(remark_playing && remark_playing()) && wrong_color) wrong_color();
        return;
      }
      start_line = true;
      BlinkPoint(current_point);
      StopPoint(current_point - 1);
    } else if (current_point == 0 && touches(p, n - 1)) {
      if (!colorIsRight()) {
        // Unlike the branch above, this one does not ask remark_playing, so each wrong press on
        // the last marker speaks while the figure waits to be closed.
        if (wrong_color) wrong_color();
        return;
      }
      start_line = true;
    }
    // After a lift the press alone can connect the target, without start_line. The first held
    // frame below clears easy_connect, which limits this to the press.
    if (easy_connect && colorIsRight()) {
      setLastVertex(p3);
      if (!anyColliderAt(p)) return;
      if (touches(p, current_point)) {
        ReachTarget(p);
        // EndDrawLine() has emptied points by now, and the lift part below would index it.
        if (we_finished) return;
      }
    }
  }

  if (held && colorIsRight()) {
    easy_connect = false;
    if (!start_line) {
      if (log_idle_drags) eng::log::info(std::string("start_line= ") + (start_line ? "True" : "False"));
      return;
    }
    setLastVertex(p3);
    if (!anyColliderAt(p)) return;
    if (touches(p, current_point)) {
      ReachTarget(p);
      if (we_finished) return;
    }
  }

  if (released && colorIsRight()) {
    easy_connect = true;
    if (start_line) {
      // Restarts the pulse on the target alone, whichever of the two markers was blinking before
      // the lift.
      StopPoint(previousPoint());
      StopPoint(current_point);
      BlinkPoint(current_point);
    }
    if (clear_stroke_on_release) start_line = false;
    if (line_rnd) {
      line_rnd->setPositionCount(current_line_rnd_point);
      // With target 2 the loose end returns to marker 1; with target 0 it returns to marker n - 1.
      setLastVertex(points[previousPoint()]);
    }
  }
}

// Fixes the loose end on the target, then adds two vertices: one a hundredth of the segment beyond
// the marker, and a new loose end at the finger. From (-2, -2) to (2, -2) the segment is 4 long,
// so the extra vertex lies at (2.04, -2) and the line grows from 2 to 4 vertices.
void DrawByPoints::ReachTarget(eng::Vec2 p) {
  const int n = markerCount();
  const int cp = current_point;
  setLastVertex(points[cp]);
  // Target 0 means that the closing segment has arrived; there is no next marker to prepare.
  if (cp == 0) {
    EndDrawLine();
    return;
  }
  eng::Vec3 d = points[cp] - points[cp - 1];
  appendVertex({points[cp].x + 0.01f * d.x, points[cp].y + 0.01f * d.y, 0});
  appendVertex({p.x, p.y, 0});
  if (cp == n - 1) {
    if (isClosed) {
      StopPoint(cp);
      BlinkPoint(0);
      current_point = 0;
    } else {
      EndDrawLine();
    }
    return;
  }
  current_point = cp + 1;
  BlinkPoint(current_point);
  StopPoint(current_point - 1);
  if (current_point == 2) {
    // Marker 0 may still be pulsing here: after a lift, a tap on marker 1 connects it without any
    // press on marker 0. A figure of two markers does not get this far, as its marker 1 is also
    // the last.
    StopPoint(0);
    if (auto* label = spr_of_point_0_number.get(); label && spr_for_point_0) label->setSprite(spr_for_point_0);
  }
}

void DrawByPoints::EndDrawLine() {
  if (we_finished) return;
  // Set before anything is taken down, so a second call returns at once and `finished` runs only
  // once.
  we_finished = true;
  if (line_rnd) {
    line_rnd->setPositionCount(0);
    line_rnd->setEnabled(false);
  }
  for (auto& m : points_obj)
    if (m) {
      // The pulse loops without end, so it is stopped before its object goes.
      tw::killTarget(m.get());
      eng::GameObject::destroy(m.get());
    }
  points_obj.clear();
  points.clear();
  if (image) image->setActive(true);
  // Last, because the callback may start the next figure, as the card scene does, and should find
  // this one already cleared and its picture shown.
  if (finished) finished(*this);
}

}  // namespace game

FB_COMPONENT(game::DrawByPoints, "DrawByPoints") {
  using D = game::DrawByPoints;
  // The quoted names are the keys in scene files. A loaded current_point has no effect, as start()
  // sets it to 1.
  r.field("right_color", &D::right_color)
      .field("isClosed", &D::isClosed)
      .field("points_obj", &D::points_obj)
      .field("image", &D::image)
      .field("spr_of_point_0_number", &D::spr_of_point_0_number)
      .field("spr_for_point_0", &D::spr_for_point_0)
      .field("blink_scale", &D::blink_scale)
      .field("clear_stroke_on_release", &D::clear_stroke_on_release)
      .field("first_press_moves_blink", &D::first_press_moves_blink)
      .field("log_idle_drags", &D::log_idle_drags)
      .field("accepting", &D::accepting)
      .field("current_point", &D::current_point)
      .field("we_finished", &D::we_finished)
      .field("easy_connect", &D::easy_connect)
      .field("start_line", &D::start_line);
}
