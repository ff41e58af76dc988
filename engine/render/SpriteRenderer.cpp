#include "engine/render/SpriteRenderer.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/render/Camera.h"

namespace eng {

FB_COMPONENT(SpriteRenderer, "SpriteRenderer") {
  r.inherit("Renderer")
      .field("sprite", &SpriteRenderer::sprite_ref)
      .field("color", &SpriteRenderer::tint)
      .field("flipX", &SpriteRenderer::flip_x)
      .field("flipY", &SpriteRenderer::flip_y);
}

bool SpriteRenderer::setSprite(std::string_view path) {
  SpriteRef s = Sprite::load(path);
  if (!s) return false;
  sprite_ref = std::move(s);
  return true;
}

std::array<Vec3, 4> SpriteRenderer::worldCorners() const {
  if (!sprite_ref) return {};
  Vec2 size = sprite_ref->size();
  Vec2 pivot = sprite_ref->pivot();
  float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y;
  float x1 = x0 + size.x, y1 = y0 + size.y;
  const Affine& m = transform().localToWorld();
  return {m.apply({x0, y0, 0}), m.apply({x0, y1, 0}), m.apply({x1, y1, 0}), m.apply({x1, y0, 0})};
}

void SpriteRenderer::draw(RenderContext& ctx) {
  if (!sprite_ref || tint.a <= 0 || !sprite_ref->image()->surface()) return;
  auto corners = worldCorners();
  SDL_FPoint p[4];
  float minx = 1e30f, maxx = -1e30f, miny = 1e30f, maxy = -1e30f;
  for (int i = 0; i < 4; ++i) {
    p[i] = ctx.project(corners[i]);
    minx = std::min(minx, p[i].x);
    maxx = std::max(maxx, p[i].x);
    miny = std::min(miny, p[i].y);
    maxy = std::max(maxy, p[i].y);
  }
  // Off-screen sprites cost nothing.
  if (maxx < 0 || maxy < 0 || minx > ctx.output_width || miny > ctx.output_height) return;
  SDL_Color c = draw::toSdlColor(tint);
  // Flips swap the corners the image's edges go to.
  SDL_FPoint q[4] = {p[0], p[1], p[2], p[3]};
  if (flip_x) {
    std::swap(q[0], q[3]);
    std::swap(q[1], q[2]);
  }
  if (flip_y) {
    std::swap(q[0], q[1]);
    std::swap(q[3], q[2]);
  }
  // A sprite that keeps its look is copied from a resampled texture; meanwhile it is drawn by our
  // own pixel loops when the frame goes into a surface, else by a scaled copy (upright) or triangles.
  if (sprite_ref->drawResampled(ctx.renderer, q, c)) return;
  if (draw::drawPixels(ctx.renderer, sprite_ref->image()->pyramid(), sprite_ref->region(), q, c)) return;
  // Only the renderer's own drawing needs a texture of the image.
  SDL_Texture* tex = sprite_ref->image()->texture(ctx.renderer);
  if (!tex) return;
  {
    SDL_Rect src = sprite_ref->region();
    if (draw::blitUpright(ctx.renderer, tex, &src, q, c, false, false, sprite_ref->image()->opaque())) return;
  }
  const SpriteImage& img = *sprite_ref->image();
  SDL_Rect reg = sprite_ref->region();
  float u0 = static_cast<float>(reg.x) / img.width(), u1 = static_cast<float>(reg.x + reg.w) / img.width();
  float v0 = static_cast<float>(reg.y) / img.height(), v1 = static_cast<float>(reg.y + reg.h) / img.height();
  if (flip_x) std::swap(u0, u1);
  if (flip_y) std::swap(v0, v1);
  // Texture v grows downwards: the lower corners take v1.
  SDL_FPoint uv[4] = {{u0, v1}, {u0, v0}, {u1, v0}, {u1, v1}};
  auto& mesh = ctx.scratch;
  mesh.clear();
  int idx[4];
  for (int i = 0; i < 4; ++i) idx[i] = mesh.addVertex(p[i], c, uv[i]);
  mesh.addQuad(idx[0], idx[1], idx[2], idx[3]);
  mesh.draw(ctx.renderer, tex);
}

}  // namespace eng
