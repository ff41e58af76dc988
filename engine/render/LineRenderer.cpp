/*
 * Turns a list of points into quads and discs in output pixels and draws them as one untextured
 * mesh. Points are projected first, so lengths, normals and joins are worked out on screen, while
 * widths are scaled from drawing units. The position methods only edit the list; draw reads it
 * afresh on each call.
 */
#include "engine/render/LineRenderer.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"

namespace eng {

FB_COMPONENT(LineRenderer, "LineRenderer") {
  r.inherit("Renderer")
      .field("positions", &LineRenderer::points)
      .field("startWidth", &LineRenderer::start_width)
      .field("endWidth", &LineRenderer::end_width)
      .field("startColor", &LineRenderer::start_color)
      .field("endColor", &LineRenderer::end_color)
      .field("useWorldSpace", &LineRenderer::use_world_space)
      .field("loop", &LineRenderer::loop)
      .field("capVertices", &LineRenderer::cap_vertices);
}

// A list A, B set to 4 becomes A, B, B, B. Such repeated points lie no distance apart, and draw
// skips the segments between them.
void LineRenderer::setPositionCount(int count) {
  if (count < 0) count = 0;
  Vec3 fill = points.empty() ? Vec3{} : points.back();
  points.resize(static_cast<std::size_t>(count), fill);
}

Vec3 LineRenderer::getPosition(int index) const {
  if (index < 0 || index >= positionCount()) return {};
  return points[static_cast<std::size_t>(index)];
}

void LineRenderer::setPosition(int index, Vec3 position) {
  if (index < 0 || index >= positionCount()) {
    log::warning("LineRenderer: position index " + std::to_string(index) + " is out of range (count " +
                 std::to_string(positionCount()) + ")");
    return;
  }
  points[static_cast<std::size_t>(index)] = position;
}

void LineRenderer::draw(RenderContext& ctx) {
  std::size_t n = points.size();
  if (n == 0) return;
  // Work in output pixels: project every point, then build the strip there.
  std::vector<Vec2> px(n);
  const Affine& m = transform().localToWorld();
  for (std::size_t i = 0; i < n; ++i) {
    Vec3 w = use_world_space ? points[i] : m.apply(points[i]);
    SDL_FPoint p = ctx.project(w);
    px[i] = {p.x, p.y};
  }
  auto& mesh = ctx.scratch;
  mesh.clear();
  float total = 0;
  std::vector<float> along(n, 0);
  // Measured in pixels and without the closing segment of a loop. Points 0, 30 and 100 pixels
  // along get t 0, 0.3 and 1.
  for (std::size_t i = 1; i < n; ++i) along[i] = total += distance(px[i - 1], px[i]);
  auto t_at = [&](std::size_t i) { return total > 0 ? along[i] / total : 0.0f; };
  // A width of 0.16 at 100 pixels per unit gives a half width of 8. The floor of 0.5 keeps a thin
  // line one pixel wide.
  auto half_at = [&](float t) { return std::max(0.5f, lerp(start_width, end_width, t) * ctx.pixels_per_unit * 0.5f); };
  auto color_at = [&](float t) { return draw::toSdlColor(lerp(start_color, end_color, t)); };
  const SDL_FPoint uv{0.5f, 0.5f};

  auto disc = [&](Vec2 c, float r, SDL_Color col) {
    // 6 cap vertices give a disc of 12 triangles; 1 would give only 2, too few to enclose an area,
    // hence the minimum of 3.
    int segs = std::max(3, cap_vertices * 2);
    int ic = mesh.addVertex({c.x, c.y}, col, uv);
    int first = -1, prev = -1;
    for (int k = 0; k < segs; ++k) {
      float a = 2 * kPi * k / segs;
      int iv = mesh.addVertex({c.x + r * std::cos(a), c.y + r * std::sin(a)}, col, uv);
      if (prev >= 0) mesh.addTriangle(ic, prev, iv);
      else first = iv;
      prev = iv;
    }
    mesh.addTriangle(ic, prev, first);
  };

  // Closing a line of two points would only draw its one segment again, so a loop needs three.
  std::size_t segments = loop && n > 2 ? n : n - 1;
  for (std::size_t s = 0; s < segments; ++s) {
    std::size_t i = s, j = (s + 1) % n;
    Vec2 a = px[i], b = px[j];
    Vec2 d = b - a;
    float len = d.length();
    if (len < 1e-4f) continue;
    Vec2 nrm{-d.y / len, d.x / len};
    // j is 0 only on the closing segment, which therefore keeps the end width and end colour over
    // its whole length.
    float ta = t_at(i), tb = j == 0 ? 1.0f : t_at(j);
    float ha = half_at(ta), hb = half_at(tb);
    SDL_Color ca = color_at(ta), cb = color_at(tb);
    // The corners go along one side and back along the other, the order around the quad that
    // addQuad expects.
    int v0 = mesh.addVertex({a.x + nrm.x * ha, a.y + nrm.y * ha}, ca, uv);
    int v1 = mesh.addVertex({b.x + nrm.x * hb, b.y + nrm.y * hb}, cb, uv);
    int v2 = mesh.addVertex({b.x - nrm.x * hb, b.y - nrm.y * hb}, cb, uv);
    int v3 = mesh.addVertex({a.x - nrm.x * ha, a.y - nrm.y * ha}, ca, uv);
    mesh.addQuad(v0, v1, v2, v3);
  }
  if (cap_vertices > 0) {
    for (std::size_t i = 0; i < n; ++i) {
      bool inner = (i > 0 && i + 1 < n) || loop;
      if (!inner && n > 1 && cap_vertices <= 0) continue;
      float t = t_at(i);
      disc(px[i], half_at(t), color_at(t));
    }
  }
  mesh.draw(ctx.renderer, nullptr);
}

}  // namespace eng
