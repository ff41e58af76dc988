#pragma once
// Laying out and drawing text: UTF-8 in, bidirectional paragraphs (FriBidi), runs split by font
// (the fallback chain) and script, each run shaped by HarfBuzz through SDL_ttf, word wrapping
// (any character may break in Chinese, Japanese and Thai), nine-point alignment, and a best-fit
// size between a minimum and a maximum. Pixels are white with alpha; the caller tints them.

#include <SDL.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ComponentRegistry.h"

namespace eng::text {

enum class Align { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

struct Style {
  std::string font = "Arial.ttf";
  int size = 14;  // pixels
  bool bold = false;
  Align align = Align::UpperLeft;
  bool wrap = true;         // break lines at the box width
  bool truncate = false;    // drop lines that do not fit the box height
  bool best_fit = false;    // the largest size in [min_size, max_size] at which the text fits
  int min_size = 10, max_size = 40;
  float line_spacing = 1;
};

struct Run {
  std::string utf8;      // logical order
  int first = 0, count = 0;  // characters of the source text (code points)
  bool rtl = false;
  int font = 0;          // position in the chain
  std::string script;    // ISO 15924 tag, "Latn", "Arab", ...
  float x = 0, width = 0;  // within the line, visual position from the line's left
};

struct Line {
  std::vector<Run> runs;  // visual order, left to right
  float x = 0, y = 0;     // top-left inside the box
  float width = 0, height = 0;
};

struct Layout {
  std::vector<Line> lines;
  int size = 0;            // the pixel size used (after best fit)
  float box_width = 0, box_height = 0;
  float content_width = 0, content_height = 0;
  bool fits = true;
  bool paragraph_rtl = false;  // of the first paragraph
  std::vector<std::string> fonts;  // files of the chain used
};

// Lays out `utf8` in a box of the given size in pixels.
Layout layout(std::string_view utf8, const Style& style, float box_width, float box_height);
// Draws a layout into a new surface of the box size (ARGB, white with alpha); the caller frees it.
// Text outside the box is cut. nullptr when the box is empty. With `origin`, the surface holds only
// the part of the box that the lines cover, and `origin` is its top-left corner inside the box.
// `rgb` (0xRRGGBB) colours the pixels (white by default).
SDL_Surface* render(const Layout& layout, const Style& style, SDL_Point* origin = nullptr, Uint32 rgb = 0xFFFFFF);

}  // namespace eng::text

FB_ENUM_NAMES(eng::text::Align, {eng::text::Align::UpperLeft, "UpperLeft"},
              {eng::text::Align::UpperCenter, "UpperCenter"}, {eng::text::Align::UpperRight, "UpperRight"},
              {eng::text::Align::MiddleLeft, "MiddleLeft"}, {eng::text::Align::MiddleCenter, "MiddleCenter"},
              {eng::text::Align::MiddleRight, "MiddleRight"}, {eng::text::Align::LowerLeft, "LowerLeft"},
              {eng::text::Align::LowerCenter, "LowerCenter"}, {eng::text::Align::LowerRight, "LowerRight"});
