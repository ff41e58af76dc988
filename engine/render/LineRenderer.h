#pragma once
// A polyline through a list of positions (world space, or the object's local space), with a width
// that goes from the start width to the end width, a colour from start to end, and round joins.

#include <vector>

#include "engine/render/Renderer.h"

namespace eng {

class LineRenderer : public Renderer {
 public:
  int positionCount() const { return static_cast<int>(points.size()); }
  // Growing keeps the existing points and adds copies of the last one (or the origin).
  void setPositionCount(int count);
  Vec3 getPosition(int index) const;
  // Ignored (logged) for an index out of range.
  void setPosition(int index, Vec3 position);
  void setPositions(std::vector<Vec3> positions) { points = std::move(positions); }
  float width() const { return start_width; }
  void setWidth(float w) { start_width = end_width = w; }
  void setColor(Color c) { start_color = end_color = c; }

  void draw(RenderContext& ctx) override;

  // Editor fields.
  std::vector<Vec3> points;
  float start_width = 0.1f, end_width = 0.1f;
  Color start_color = Color::white(), end_color = Color::white();
  bool use_world_space = true;
  bool loop = false;
  int cap_vertices = 6;  // vertices per round join and end (0: square joins)
};

}  // namespace eng
