#pragma once
// Low-level drawing shared by the world renderers and the user interface: textured and plain
// triangles through SDL's geometry call, with a mapping from drawing space to output pixels.

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Raster.h"

namespace eng {

class Sprite;

namespace draw {

// Bumped whenever the renderer that textures belong to goes away; a texture made under an older
// generation must not be used or destroyed.
std::uint64_t rendererGeneration();
void bumpRendererGeneration();
// Frames drawn so far (the frame drawing counts them; caches use it to see what stays on screen).
std::uint64_t frameNumber();
void beginFrame();
// Resampled copies of sprites: Off (always drawn directly), Steady (made once a sprite keeps its
// on-screen shape for two frames in a row; the default) or Eager (made at the first request, for
// headless runs that draw only the frames they capture).
enum class Caching { Off, Steady, Eager };
void setCaching(Caching mode);
Caching caching();

// The surface a renderer draws into when the frame is drawn off-screen (set before each frame; null
// when there is none): images are then drawn by our own pixel loops instead of the renderer's.
void setPixelTarget(SDL_Renderer* renderer, SDL_Surface* surface);
// Whether frames use a pixel target at all (on by default; off draws everything through the renderer).
void setPixelLoops(bool enabled);
bool pixelLoops();
// Pixel draws wait in a queue and are drawn in bands of rows by this many threads (this one and
// helpers), giving the same pixels for any number; 0 draws each at once on this thread, with no
// queue. The default is the number of processors, at most 4.
void setDrawThreads(int threads);
int drawThreads();
// Draws what the queue holds now: before anything else reads or writes the pixel target's pixels
// (the frame drawing does it at its end).
void finishPixels();
// Called before the renderer itself draws into a pixel target: what is queued goes first.
// Everything in this file that draws through the renderer calls it.
void rendererDraws(SDL_Renderer* renderer);
// The pixel target of `renderer` (ARGB8888 or RGB888) with its clip rectangle, everything queued for
// it drawn, to draw into at once; false when it has none.
bool pixelTarget(SDL_Renderer* renderer, raster::Target& out);
bool hasPixelTarget(SDL_Renderer* renderer);
// Draws a region of an image onto a quad (output pixels; the region's lower-left, upper-left,
// upper-right and lower-right corners) into the pixel target, blended and tinted. False (nothing
// drawn) when the renderer has no pixel target or the quad is not a parallelogram.
bool drawPixels(SDL_Renderer* renderer, const raster::Pyramid& image, SDL_Rect region, const SDL_FPoint corners[4],
                SDL_Color color);
// Makes a resampled copy for drawing into the pixel target of `renderer`: the region of an image on
// the quad `corners` (the stamp's pixels) drawn into the clear stamp, which is then sealed; with the
// queue's draws (before any of them is drawn), or at once when there is no queue.
void makeStamp(SDL_Renderer* renderer, std::shared_ptr<raster::Stamp> stamp, const raster::Pyramid& image,
               SDL_Rect region, const SDL_FPoint corners[4]);
// Draws a stamp with its upper-left corner at (x, y) into the pixel target (kept alive until drawn).
bool drawStamp(SDL_Renderer* renderer, std::shared_ptr<const raster::Stamp> stamp, int x, int y, SDL_Color color);
// Writes `color` as it is over a rectangle of the pixel target (the clip applies); false, with
// nothing done, where the renderer is to fill it itself (no queue, or no ARGB8888 pixel target).
bool fillPixels(SDL_Renderer* renderer, SDL_Rect rect, SDL_Color color);
// A rectangle filled by the renderer, blended or (`blend` false) written as it is.
void fillRect(SDL_Renderer* renderer, const SDL_FRect& rect, SDL_Color color, bool blend);

// Maps a point of drawing space (world units, or canvas pixels) to output pixels, top-left origin.
using Projector = std::function<Vec2(Vec3)>;

// Output pixels with a lower-left origin -> SDL's top-left origin.
inline SDL_FPoint toSdl(Vec2 screen, int output_height) {
  return {screen.x, static_cast<float>(output_height) - screen.y};
}

inline SDL_Color toSdlColor(Color c) {
  auto ch = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// A batch of triangles with one texture (or none), drawn in one call.
class Mesh {
 public:
  void clear() {
    vertices_.clear();
    indices_.clear();
  }
  bool empty() const { return indices_.empty(); }
  // A vertex in output pixels (top-left origin) with texture coordinates in 0..1.
  int addVertex(SDL_FPoint pos, SDL_Color color, SDL_FPoint uv) {
    vertices_.push_back({pos, color, uv});
    return static_cast<int>(vertices_.size()) - 1;
  }
  // Large triangles are split (SDL's software rasteriser fails on very large textured triangles).
  void addTriangle(int a, int b, int c);
  // A quad a-b-c-d (in order around it); large ones become a grid of smaller quads.
  void addQuad(int a, int b, int c, int d);
  void draw(SDL_Renderer* renderer, SDL_Texture* texture) const;
  const std::vector<SDL_Vertex>& vertices() const { return vertices_; }

 private:
  static constexpr float kMaxTrianglePixels = 256;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
};

// Draws a texture (or a part of it) onto a quad given by its corners in output pixels (top-left
// origin; lower-left, upper-left, upper-right, lower-right of the image) when the quad is an
// upright rectangle, possibly mirrored: a plain copy, much faster in the software renderer than
// triangles. False (nothing drawn) for a turned or sheared quad.
bool blitUpright(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source, const SDL_FPoint corners[4],
                 SDL_Color color, bool flip_x = false, bool flip_y = false, bool opaque = false);
// The corners as an upright rectangle, with the mirroring they imply; false when turned or sheared.
bool uprightRect(const SDL_FPoint corners[4], SDL_FRect& out, bool& mirrored_x, bool& mirrored_y);

// How an image is filled (images of the user interface, progress meters).
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

// Local rectangle corners and texture rectangle of a quad to draw.
struct QuadSpec {
  Rect local;      // in drawing-space units, before the transform
  Rect uv{0, 0, 1, 1};  // texture coordinates, lower-left origin in 0..1 of the texture
  Color color = Color::white();
};

// Adds a filled rectangle: `amount` 0..1 of `q` is kept, growing from `origin`
// (Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; Radial90: corner 0 lower-left, 1 upper-left,
// 2 upper-right, 3 lower-right; Radial180: 0 bottom, 1 left, 2 top, 3 right; Radial360: 0 bottom,
// 1 right, 2 top, 3 left), clockwise or not for radial fills.
// `map` turns a local point into output pixels (top-left origin).
void addFilledQuad(Mesh& mesh, const QuadSpec& q, FillMethod method, float amount, int origin, bool clockwise,
                   const std::function<SDL_FPoint(Vec2)>& map);
// A plain quad (all of it).
void addQuad(Mesh& mesh, const QuadSpec& q, const std::function<SDL_FPoint(Vec2)>& map);
// A nine-slice quad: borders in local units (l, b, r, t) and in uv units.
void addSlicedQuad(Mesh& mesh, const QuadSpec& q, const float border_local[4], const float border_uv[4],
                   const std::function<SDL_FPoint(Vec2)>& map);

// The same drawn by our own pixel loops into the renderer's pixel target, from the region of an
// image with its borders in texels (l, b, r, t). False (nothing drawn) when there is no pixel target.
bool drawSlicedPixels(SDL_Renderer* renderer, const raster::Pyramid& image, SDL_Rect region, const float border_px[4],
                      const QuadSpec& q, const float border_local[4], const std::function<SDL_FPoint(Vec2)>& map);

}  // namespace draw
}  // namespace eng
