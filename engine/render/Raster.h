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

// Pixels of one level of an image (32-bit ARGB, straight alpha).
struct Level {
  const std::uint32_t* pixels = nullptr;
  int pitch = 0;  // in pixels
  int width = 0, height = 0;
};

// An image with the smaller copies made for drawing it much reduced (each half the size of the one
// before, averaged by alpha), made when first needed.
class Pyramid {
 public:
  explicit Pyramid(SDL_Surface* base) : base_(base) {}
  ~Pyramid();
  Pyramid(const Pyramid&) = delete;
  Pyramid& operator=(const Pyramid&) = delete;
  // Level 0 is the image itself; asking beyond the smallest level (1x1) gives the smallest.
  Level level(int n) const;
  std::size_t extraBytes() const;

 private:
  SDL_Surface* base_;
  mutable std::vector<std::vector<std::uint32_t>> levels_;  // level 1, 2, ...
  mutable std::vector<std::pair<int, int>> sizes_;
};

enum class Mode {
  Blend,    // over what is in the target, as the usual alpha blend does
  Replace,  // written as sampled (making copies)
};

// Draws the region `region` (texels of level 0, top-left origin) of an image onto the parallelogram
// with these corners in target pixels (the region's lower-left, upper-left, upper-right and
// lower-right corners; the fourth follows from the other three), tinted by `color`. A pixel is drawn
// when its centre is inside the parallelogram. `samples` 1 or 2 (2x2 samples per pixel, for copies
// that are kept; they also smooth the edges). The level of the pyramid is chosen by the reduction.
void drawQuad(const Target& target, const Pyramid& image, SDL_Rect region, const SDL_FPoint corners[4], SDL_Color color,
              Mode mode, int samples = 1);

}  // namespace eng::raster
