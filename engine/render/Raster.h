#pragma once
// Our own pixel loops for drawing images into an ARGB8888 surface: an image (or a part of it)
// through an affine map onto a parallelogram, sampled bilinearly with alpha-weighted taps (no dark
// fringes around transparent texels), tinted, and blended over what is there or written as it is.
// The presentation uses them when the frame is drawn into an off-screen surface (the software
// path), where they are several times faster than the general triangle path, and to make the
// resampled copies of sprites, so that a copy and a direct draw give the same pixels.

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace eng::raster {

// Where pixels go: a 32-bit ARGB surface and the part of it that may be written.
struct Target {
  std::uint32_t* pixels = nullptr;
  int pitch = 0;  // in pixels
  int width = 0, height = 0;
  SDL_Rect clip{0, 0, 0, 0};
};
Target targetOf(SDL_Surface* surface);

// Pixels of one level of an image (32-bit ARGB, straight alpha), with the span of each row that is
// not clear: first[y] to last[y] inclusive, first > last for a clear row (both null: every pixel
// may show).
struct Level {
  const std::uint32_t* pixels = nullptr;
  int pitch = 0;  // in pixels
  int width = 0, height = 0;
  const std::int32_t* first = nullptr;
  const std::int32_t* last = nullptr;
};

// An image with the smaller copies made for drawing it much reduced (each half the size of the one
// before, averaged by alpha), made when first needed, like the spans of the rows with something in
// them (so that drawing skips what is clear). `opaque`: the caller knows every pixel is opaque.
class Pyramid {
 public:
  explicit Pyramid(SDL_Surface* base, bool opaque = false) : base_(base), opaque_(opaque) {}
  ~Pyramid();
  Pyramid(const Pyramid&) = delete;
  Pyramid& operator=(const Pyramid&) = delete;
  // Level 0 is the image itself; asking beyond the smallest level (1x1) gives the smallest.
  Level level(int n) const;
  std::size_t extraBytes() const;

 private:
  struct Made {
    std::vector<std::uint32_t> pixels;  // empty for level 0 (the surface's own)
    int width = 0, height = 0;
    std::vector<std::int32_t> first, last;
  };
  SDL_Surface* base_;
  bool opaque_;
  mutable std::vector<Made> levels_;  // level 0, 1, 2, ...
};

enum class Mode {
  Blend,    // over what is in the target, as the usual alpha blend does
  Replace,  // written as sampled, into clear pixels (making copies): what the image has clear is skipped
};

// Draws the region `region` (texels of level 0, top-left origin) of an image onto the parallelogram
// with these corners in target pixels (the region's lower-left, upper-left, upper-right and
// lower-right corners; the fourth follows from the other three), tinted by `color`. A pixel is drawn
// when its centre is inside the parallelogram. `samples` 1 or 2 (2x2 samples per pixel, for copies
// that are kept; they also smooth the edges). The level of the pyramid is chosen by the reduction.
void drawQuad(const Target& target, const Pyramid& image, SDL_Rect region, const SDL_FPoint corners[4], SDL_Color color,
              Mode mode, int samples = 1);

// A draw of drawQuad worked out up to its rows (the level chosen and made, the mapping from target
// pixels to texels, the rows and columns it may touch). Each row is drawn from these alone, so
// drawing its rows in any number of pieces gives the same pixels as drawing it at once.
struct QuadPlan {
  Level lv;
  int bx0 = 0, bx1 = 0, by0 = 0, by1 = 0;  // texels of the region in the level (inclusive)
  double w = 0, h = 0;                     // the region's size in texels of level 0
  double au = 0, bu = 0, cu = 0, av = 0, bv = 0, cv = 0;  // target point -> texel of level 0
  double su_x = 0, su_y = 0, su_c = 0, sv_x = 0, sv_y = 0, sv_c = 0;  // the same in the level, less half a texel
  int cx0 = 0, cx1 = 0;            // columns of the target that may be written
  int y_begin = 0, y_end = 0;      // rows that may be touched
  SDL_Color color{255, 255, 255, 255};
  Mode mode = Mode::Blend;
  int samples = 1;
};
// Works out the draw drawQuad would make; false when it touches nothing.
bool planQuad(const Target& target, const Pyramid& image, SDL_Rect region, const SDL_FPoint corners[4],
              SDL_Color color, Mode mode, int samples, QuadPlan& plan);
// Draws the rows [rows_from, rows_to) of a planned draw (rows outside its own are left alone).
void drawQuadRows(const Target& target, const QuadPlan& plan, int rows_from, int rows_to);

// An image kept to be drawn 1:1 at whole-pixel positions (a resampled copy of a sprite), with its
// rows split into runs of clear, opaque and partly transparent pixels: clear runs are skipped and
// opaque ones copied as they are, so drawing costs little more than the pixels that show.
class Stamp {
 public:
  Stamp(int width, int height);  // all clear
  // Where to draw its pixels; call seal() once they are done.
  Target target();
  void seal();
  int width() const { return width_; }
  int height() const { return height_; }
  bool opaque() const { return opaque_; }  // every pixel opaque
  const std::uint32_t* pixels() const { return pixels_.data(); }
  std::size_t bytes() const;
  // Draws it with its upper-left corner at (x, y), tinted by `color`, blended over the target (or
  // copied where it is opaque and the tint is white), within the target's clip rectangle.
  void draw(const Target& target, int x, int y, SDL_Color color) const;

 private:
  enum Kind : std::uint8_t { Clear, Opaque, Mixed };
  struct Run {
    std::int32_t start, end;  // pixels [start, end) of the row
    Kind kind;
  };
  int width_, height_;
  bool opaque_ = false;
  std::vector<std::uint32_t> pixels_;
  std::vector<Run> runs_;               // row by row, clear runs left out
  std::vector<std::uint32_t> row_runs_;  // the first run of each row, and one past the last row's
};

}  // namespace eng::raster
