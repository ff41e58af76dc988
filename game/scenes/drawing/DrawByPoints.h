#pragma once
// DrawByPoints: a figure that the child draws by joining numbered markers with one line.
//
// The component sits on the figure's root object, which also carries the LineRenderer of the drawn
// line; the markers are objects with a 2D collider named "point_0", "point_1", ... in drawing order
// (listed in `points_obj`). Marker 0 blinks at first. The child puts the finger on the last reached
// marker and drags: the loose end of the line follows the finger, and touching the target marker
// fixes the segment and makes the next marker the target (it blinks). Lifting the finger between
// markers snaps the loose end back to the last reached marker; right after a lift a single tap on the
// target connects it too. An open figure of n markers is complete at marker n - 1; a closed one then
// targets marker 0 once more and is complete when the line is back there. On completion the markers
// and the line go, `image` (the finished, coloured picture) shows and `finished` is called.
//
// A scene that uses it (the card drawing, the weathervane outline) plugs in what it needs:
//
//   auto* figure = copy->getComponent<game::DrawByPoints>();
//   figure->selected_color = [this] { return pencil_color; };     // empty: any pencil (or none) draws
//   figure->remark_playing = [this] { return is_error; };
//   figure->wrong_color = [this] { TessaSay(); };                  // the remark for a wrong pencil
//   figure->finished = [this](game::DrawByPoints&) { SpawnImage(); };
//   figure->clear_stroke_on_release = true;                        // every stroke starts on a marker
//   figure->accepting = false; ... figure->accepting = true;      // ignore the finger until ready
//
// Settings (scene file or code): `right_color` (the colour number this figure needs when
// `selected_color` is set), `isClosed`, `blink_scale` (1.7), `clear_stroke_on_release` (false: a
// stroke, once started on the last reached marker, may go on after a lift; true: each new stroke
// must start there again), `first_press_moves_blink` (a first press on any collider while marker 1
// is the target makes marker 1 blink instead of marker 0), `log_idle_drags` (a drag that has not
// started on the marker logs "start_line= " and the flag).
//
// The finger is the engine's primary pointer, polled every frame; touches that start on the user
// interface (the pause button and its panel) are ignored for their whole length.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"

namespace game {

class DrawByPoints : public eng::Component {
 public:
  // ---- editor ----
  int right_color = 0;
  bool isClosed = false;
  std::vector<eng::Handle<eng::GameObject>> points_obj;  // the markers, in drawing order
  eng::Handle<eng::GameObject> image;                    // the finished picture, hidden until then
  eng::Handle<eng::SpriteRenderer> spr_of_point_0_number;  // marker 0's label
  eng::SpriteRef spr_for_point_0;                        // the label once the first segment is drawn

  float blink_scale = 1.7f;
  bool clear_stroke_on_release = false;
  bool first_press_moves_blink = false;
  bool log_idle_drags = false;

  // ---- what the scene plugs in (all optional) ----
  std::function<int()> selected_color;    // the pencil in use; without it every stroke is right
  std::function<bool()> remark_playing;   // a wrong-pencil remark is still playing
  std::function<void()> wrong_color;      // say the wrong-pencil remark
  std::function<void(DrawByPoints&)> finished;
  bool accepting = true;                  // false: the finger is ignored

  // ---- state ----
  std::vector<eng::Vec3> points;          // the markers' world positions, taken at start
  eng::Handle<eng::LineRenderer> line_rnd;
  int current_point = 1;                  // the target marker; 0 = back to the first of a closed figure
  int current_line_rnd_point = 0;         // vertices in use
  bool we_finished = false;
  bool easy_connect = false;              // a lift happened: a tap on the target connects it
  bool start_line = false;                // the stroke started on the last reached marker

  int markerCount() const { return static_cast<int>(points.size()); }
  // The marker reached last (the one the loose end snaps back to).
  int previousPoint() const { return current_point == 0 ? markerCount() - 1 : current_point - 1; }
  bool colorIsRight() const { return !selected_color || selected_color() == right_color; }
  // The line's vertices as drawn now.
  std::vector<eng::Vec3> vertices() const;

  // Blinking marker k: a scale pulse to `blink_scale` and back, for ever; stopping it: scale 1.
  void BlinkPoint(int k);
  void StopPoint(int k);
  bool isBlinking(int k) const;
  // The drawn figure is complete: markers and line go, the picture shows, `finished` is called.
  void EndDrawLine();

  // One frame of finger input at a world point (what update() does with the primary pointer).
  void HandlePointer(bool pressed, bool held, bool released, eng::Vec2 world);

 protected:
  void start() override;
  void update() override;

 private:
  static std::string markerName(int k) { return "point_" + std::to_string(k); }
  // Whether a marker of this figure with that index lies under the world point; with k < 0, any
  // collider at all.
  bool touches(eng::Vec2 world, int k) const;
  bool anyColliderAt(eng::Vec2 world) const;
  void setLastVertex(eng::Vec3 v);
  void appendVertex(eng::Vec3 v);
  void ReachTarget(eng::Vec2 world);
  bool started_ = false;
  bool touch_on_ui_ = false;
};

}  // namespace game
