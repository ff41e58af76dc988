#pragma once
// The asset build's rewrite of a big sprite file into independent segments
// (engine/render/PngSegmentChunk.h): the same pixels, the image data flushed in full every few
// rows and the segments listed in a chunk of their own, so the game can decode one image on several
// workers at once. Every PNG reader reads the rewritten file exactly as the original.
//
// Each row keeps the filter the rasteriser chose, except the first row of each segment after the
// first, which takes None or Sub (whichever predicts it better); the data is deflated again at the
// highest level. Files of other kinds (palette, grey, 16-bit, interlaced) and small images are
// returned as they are.
//
//   auto out = tools::png::segment(bytes, {});
//   if (!out.error.empty()) ... // not a PNG, or a damaged one

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools::png {

struct SegmentOptions {
  // Images of fewer pixels are left as they are: one worker decodes them quickly enough.
  std::uint64_t min_pixels = 256 * 1024;
  // About this many pixels per segment: a full-HD image in 16 segments of 69 rows.
  std::uint32_t segment_pixels = 128 * 1024;
  // When above 0: exactly this many rows per segment (the last one may be shorter), whatever the size.
  int rows_per_segment = 0;
  int level = 9;
};

struct Segmented {
  std::string png;                       // the file to write (the input itself when left as it was)
  std::vector<std::uint32_t> first_rows;  // each segment's first row; empty when left as it was
  std::string error;                     // set when the input could not be read (then `png` is empty)
};

Segmented segment(std::string_view png, const SegmentOptions& options);

// Appends a big-endian 32-bit value, and a whole chunk (length, type, body, CRC), to a PNG being
// written; the tests build their hand-made files with the same two.
void putBe32(std::string& out, std::uint32_t v);
void putChunk(std::string& out, std::string_view type, std::string_view body);

}  // namespace tools::png
