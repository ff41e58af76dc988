#pragma once
// The quick decoder of the game's own sprite files: PNGs of 8-bit RGB or RGBA pixels, not
// interlaced (what the asset build writes). The whole compressed stream is inflated in one call and
// the rows are unfiltered straight into an ARGB8888 surface, whether the image is fully opaque found
// on the way; no intermediate surface and no format conversion. Every other kind of PNG (palette,
// grey, 16-bit, interlaced, a transparent colour key) is left to the general image loader.
//
// A big image that the asset build wrote in segments (engine/render/PngSegmentChunk.h) is inflated
// and unfiltered a segment at a time on the calling thread and the free workers side by side
// (eng::Workers::spread), to the same pixels, each segment's rows inflated into a small buffer of
// the thread's own and unfiltered from there. A segment table that does not fit its file (damaged,
// pointing outside the data or the image, segments that do not inflate on their own or whose first
// row leans on the row above) is logged and the image decoded as one stream.
//
//   auto result = eng::png::decodeArgb(bytes);
//   if (result.status == eng::png::Status::Unsupported) ... // load it the general way

#include <SDL.h>

#include <string>
#include <string_view>

namespace eng::png {

enum class Status {
  Ok,           // `surface` (ARGB8888, owned by the caller) and `opaque` are set
  Unsupported,  // a PNG of another kind, or not a PNG at all: nothing was decoded
  Broken,       // a PNG of the kind decoded here that is damaged (reason in `error`)
};

struct Decoded {
  Status status = Status::Unsupported;
  SDL_Surface* surface = nullptr;
  bool opaque = false;  // every pixel's alpha is 255
  int segments = 0;     // the segments decoded side by side; 0 when the data was inflated as one stream
  std::string error;
};

// `name` (the file, say) only goes into log lines.
Decoded decodeArgb(std::string_view bytes, std::string_view name = {});

// Reads a whole file and decodes it; a file that cannot be read is Broken.
Decoded decodeFileArgb(const std::string& file);

}  // namespace eng::png
