#include "engine/render/PngDecode.h"

#include <libdeflate.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Workers.h"
#include "engine/render/PngFilter.h"
#include "engine/render/PngSegmentChunk.h"

namespace eng::png {

namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
// Bigger images than this are left to the general loader (which has limits of its own).
constexpr std::uint64_t kMaxPixels = 8192ull * 8192ull;
constexpr std::size_t kMaxInflateRatio = 1032;
// The fuzzing build takes every chunk's check and the segments' checksum as good, so that changed
// bytes reach the code behind them instead of stopping at the check.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool kVerifyChecks = false;
#else
constexpr bool kVerifyChecks = true;
#endif

std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

Decoded notHere(Status status, std::string error) {
  Decoded d;
  d.status = status;
  d.error = std::move(error);
  return d;
}

// Unfilters `rows` inflated lines (filter byte and row bytes each) in place and writes them as
// ARGB8888 into the surface from row `y0` on; `alpha` gets the AND of their alphas. The first line
// is unfiltered against zeros: it is the image's first row, or the first row of a segment, which
// does not lean on the row above. False for an unknown filter.
template <int B>
bool unfilterRows(unsigned char* lines, int w, int rows, int y0, SDL_Surface* surface, std::uint32_t& alpha) {
  const std::size_t n = static_cast<std::size_t>(w) * B;
  std::vector<unsigned char> zeros(n, 0);
  std::uint32_t a = 0xFF;
  for (int y = 0; y < rows; ++y) {
    unsigned char* line = lines + static_cast<std::size_t>(y) * (n + 1);
    unsigned char* row = line + 1;
    const unsigned char* up = y > 0 ? line - n : zeros.data();
    if (!unfilterRow<B>(line[0], row, up, n)) return false;
    auto* out = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(surface->pixels) +
                                                 static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(surface->pitch));
    if constexpr (B == 4) {
      for (int x = 0; x < w; ++x) {
        const unsigned char* p = row + 4 * x;
        a &= p[3];
        out[x] = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      }
    } else {
      for (int x = 0; x < w; ++x) {
        const unsigned char* p = row + 3 * x;
        out[x] = 0xFF000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      }
    }
  }
  alpha = a;
  return true;
}

bool unfilterRows(int bpp, unsigned char* lines, int w, int rows, int y0, SDL_Surface* surface, std::uint32_t& alpha) {
  return bpp == 4 ? unfilterRows<4>(lines, w, rows, y0, surface, alpha) : unfilterRows<3>(lines, w, rows, y0, surface, alpha);
}

struct Deflater {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  ~Deflater() {
    if (d) libdeflate_free_decompressor(d);
  }
};

// One segment of an image written in segments: its bytes in the stream and its rows.
struct SegmentSpan {
  std::size_t begin = 0, end = 0;
  int y0 = 0, y1 = 0;
};

// The segment table checked against the stream it describes; empty, with the reason in `why`, when
// anything in it does not fit.
std::vector<SegmentSpan> readSegmentTable(std::string_view table, const unsigned char* stream, std::size_t stream_size,
                                          int h, std::string& why) {
  if (table.empty() || table.size() % kSegmentEntryBytes != 0) {
    why = "its length is not a whole number of entries";
    return {};
  }
  // A plain zlib header (deflate, no preset dictionary) and room for the checksum after it.
  if (stream_size < kFirstSegmentOffset + 4 || (stream[0] & 0x0F) != 8 || (stream[0] >> 4) > 7 ||
      ((stream[0] << 8) | stream[1]) % 31 != 0 || (stream[1] & 0x20) != 0) {
    why = "the image data does not start as a plain zlib stream";
    return {};
  }
  const std::size_t data_end = stream_size - 4;
  std::vector<SegmentSpan> spans;
  const auto* entry = reinterpret_cast<const unsigned char*>(table.data());
  for (std::size_t k = 0; k < table.size() / kSegmentEntryBytes; ++k, entry += kSegmentEntryBytes) {
    const std::uint32_t offset = be32(entry), row = be32(entry + 4);
    if (k == 0 && (offset != kFirstSegmentOffset || row != 0)) {
      why = "the first segment is not at the start of the image";
      return {};
    }
    if (k > 0 && (offset <= spans.back().begin || row <= static_cast<std::uint32_t>(spans.back().y0))) {
      why = "segment " + std::to_string(k) + " does not follow the one before";
      return {};
    }
    if (offset >= data_end || row >= static_cast<std::uint32_t>(h)) {
      why = "segment " + std::to_string(k) + " lies outside the image";
      return {};
    }
    if (k > 0) {
      spans.back().end = offset;
      spans.back().y1 = static_cast<int>(row);
    }
    spans.push_back({offset, data_end, static_cast<int>(row), h});
  }
  return spans;
}

// The checksum of two pieces of data joined, from the checksums of each (`second_size` bytes long).
std::uint32_t joinAdler32(std::uint32_t first, std::uint32_t second, std::size_t second_size) {
  constexpr std::uint64_t kBase = 65521;
  const std::uint64_t a1 = first & 0xFFFF, b1 = first >> 16, a2 = second & 0xFFFF, b2 = second >> 16;
  const std::uint64_t a = (a1 + a2 + kBase - 1) % kBase;
  const std::uint64_t b = (b1 + b2 + (second_size % kBase) * ((a1 + kBase - 1) % kBase)) % kBase;
  return static_cast<std::uint32_t>((b << 16) | a);
}

enum class SegmentsDecoded { Ok, AsOneStream, UnknownFilter };

// What a thread keeps between the segments it decodes: the inflater and the inflated lines of one
// segment (small enough to stay in the core's cache between inflating and unfiltering them).
struct SegmentScratch {
  Deflater inflater;
  std::vector<unsigned char> input, lines;
};

// Inflates and unfilters the segments side by side on the workers, straight into the surface. A
// segment is inflated on its own: its bytes end on a flush, so a final empty block (fixed codes: the
// bits 1, 01 and the seven-bit end code, two bytes) is put after a copy of them; it must use up
// exactly its bytes and fill exactly its rows, and its first row must not lean on the row above.
// Anything that does not add up (those, or the stream's checksum) leaves the image to be decoded as
// one stream, the reason in `why`.
SegmentsDecoded decodeSegments(const std::vector<SegmentSpan>& spans, const unsigned char* stream,
                               std::size_t stream_size, int w, int bpp, SDL_Surface* surface, bool& opaque,
                               std::string& why) {
  enum class Outcome : unsigned char { Unfiltered, LeansOnRowAbove, UnknownFilter, DoesNotInflate };
  struct Result {
    Outcome outcome = Outcome::DoesNotInflate;
    std::uint32_t adler = 1, alpha = 0xFF;
  };
  const std::size_t row_bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(bpp) + 1;
  std::vector<Result> results(spans.size());
  Workers::spread(spans.size(), [&](std::size_t k) {
    thread_local SegmentScratch scratch;
    const SegmentSpan& span = spans[k];
    Result& result = results[k];
    result.outcome = [&] {
      const std::size_t size = span.end - span.begin;
      const unsigned char* in = stream + span.begin;
      std::size_t in_size = size;
      if (k + 1 < spans.size()) {
        scratch.input.assign(in, in + size);
        scratch.input.insert(scratch.input.end(), {0x03, 0x00});
        in = scratch.input.data();
        in_size = scratch.input.size();
      }
      const int rows = span.y1 - span.y0;
      const std::size_t out_size = static_cast<std::size_t>(rows) * row_bytes;
      scratch.lines.resize(out_size);
      std::size_t used_in = 0, used_out = 0;
      if (!scratch.inflater.d ||
          libdeflate_deflate_decompress_ex(scratch.inflater.d, in, in_size, scratch.lines.data(), out_size, &used_in,
                                           &used_out) != LIBDEFLATE_SUCCESS ||
          used_in != in_size || used_out != out_size)
        return Outcome::DoesNotInflate;
      result.adler = static_cast<std::uint32_t>(libdeflate_adler32(1, scratch.lines.data(), out_size));
      if (k > 0 && scratch.lines[0] > 1) return Outcome::LeansOnRowAbove;
      return unfilterRows(bpp, scratch.lines.data(), w, rows, span.y0, surface, result.alpha) ? Outcome::Unfiltered
                                                                                             : Outcome::UnknownFilter;
    }();
    // A thread keeps the buffers of a segment of the usual size, not those of an odd big one.
    if (scratch.lines.capacity() > (std::size_t{4} << 20)) scratch.lines = {};
    if (scratch.input.capacity() > (std::size_t{4} << 20)) scratch.input = {};
  });
  std::uint32_t adler = 1, alpha = 0xFF;
  for (std::size_t k = 0; k < spans.size(); ++k) {
    if (results[k].outcome == Outcome::DoesNotInflate) {
      why = "segment " + std::to_string(k) + " does not inflate on its own";
      return SegmentsDecoded::AsOneStream;
    }
    if (results[k].outcome == Outcome::LeansOnRowAbove) {
      why = "the first row of segment " + std::to_string(k) + " leans on the row above";
      return SegmentsDecoded::AsOneStream;
    }
    adler = joinAdler32(adler, results[k].adler, static_cast<std::size_t>(spans[k].y1 - spans[k].y0) * row_bytes);
  }
  if (kVerifyChecks && adler != be32(stream + stream_size - 4)) {
    why = "the segments do not add up to the stream's checksum";
    return SegmentsDecoded::AsOneStream;
  }
  for (const Result& r : results) {
    if (r.outcome == Outcome::UnknownFilter) return SegmentsDecoded::UnknownFilter;
    alpha &= r.alpha;
  }
  opaque = alpha == 0xFF;
  return SegmentsDecoded::Ok;
}

}  // namespace

Decoded decodeArgb(std::string_view bytes, std::string_view name) {
  if (!bytes.starts_with(kSignature)) return notHere(Status::Unsupported, "not a PNG");
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t at = kSignature.size();
  int w = 0, h = 0, bpp = 0;
  bool header = false, ended = false;
  // The compressed stream: one IDAT is used where it lies, several are joined.
  const unsigned char* stream = nullptr;
  std::size_t stream_size = 0;
  std::string joined;
  bool idat_seen = false, idat_done = false;
  // The segment table, when there is one and its chunk is whole; why it is not used otherwise.
  std::string_view segment_table;
  bool segmented = false;
  std::string segments_unused;
  while (!ended) {
    if (bytes.size() - at < 12) return notHere(Status::Broken, "a chunk runs past the end");
    const std::uint32_t length = be32(data + at);
    if (length > bytes.size() - at - 12) return notHere(Status::Broken, "a chunk runs past the end");
    const std::string_view type = bytes.substr(at + 4, 4);
    const unsigned char* body = data + at + 8;
    const std::uint32_t crc = be32(body + length);
    if (kVerifyChecks && static_cast<std::uint32_t>(libdeflate_crc32(0, data + at + 4, length + 4u)) != crc) {
      // A damaged segment table is only a lost shortcut, as any reader would skip it.
      if (type != kSegmentChunk) return notHere(Status::Broken, "chunk " + std::string(type) + " fails its check");
      segments_unused = "the segment table fails its check";
      at += 12 + std::size_t{length};
      continue;
    }
    if (!header && type != "IHDR") return notHere(Status::Broken, "the header is not first");
    if (idat_seen && type != "IDAT") idat_done = true;
    if (type == "IHDR") {
      if (header || length != 13) return notHere(Status::Broken, "a bad header");
      header = true;
      const std::uint32_t uw = be32(body), uh = be32(body + 4);
      const int depth = body[8], colour = body[9];
      if (uw == 0 || uh == 0 || uw > 0x7FFFFFFFu || uh > 0x7FFFFFFFu) return notHere(Status::Broken, "a bad size");
      if (std::uint64_t{uw} * uh > kMaxPixels) return notHere(Status::Unsupported, "too big for the quick decoder");
      if (depth != 8 || (colour != 2 && colour != 6) || body[10] != 0 || body[11] != 0 || body[12] != 0)
        return notHere(Status::Unsupported, "not 8-bit RGB or RGBA, or interlaced");
      w = static_cast<int>(uw);
      h = static_cast<int>(uh);
      bpp = colour == 6 ? 4 : 3;
    } else if (type == "IDAT") {
      if (idat_done) return notHere(Status::Broken, "image data split by another chunk");
      if (!idat_seen) {
        stream = body;
        stream_size = length;
      } else {
        if (joined.empty()) joined.assign(reinterpret_cast<const char*>(stream), stream_size);
        joined.append(reinterpret_cast<const char*>(body), length);
      }
      idat_seen = true;
    } else if (type == "IEND") {
      ended = true;
    } else if (type == kSegmentChunk) {
      segment_table = std::string_view(reinterpret_cast<const char*>(body), length);
      segmented = true;
    } else if (type == "tRNS") {
      return notHere(Status::Unsupported, "a transparent colour key");
    } else if (type != "PLTE" && (static_cast<unsigned char>(type[0]) & 0x20) == 0) {
      return notHere(Status::Unsupported, "an unknown critical chunk " + std::string(type));
    }
    at += 12 + std::size_t{length};
  }
  if (!idat_seen) return notHere(Status::Broken, "no image data");
  if (!joined.empty()) {
    stream = reinterpret_cast<const unsigned char*>(joined.data());
    stream_size = joined.size();
  }

  const std::size_t row_bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(bpp) + 1;
  const std::size_t raw_size = row_bytes * static_cast<std::size_t>(h);
  // Deflate expands at most about a thousandfold: a header promising more than the data can hold is
  // refused before anything is allocated for it.
  if (raw_size / kMaxInflateRatio > stream_size + 64) return notHere(Status::Broken, "too little image data for its size");
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(nullptr, &SDL_FreeSurface);
  auto newSurface = [&] {
    surface.reset(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    return surface != nullptr;
  };
  Decoded d;
  // A file written in segments is decoded a segment per worker, straight into the surface.
  if (segmented && segments_unused.empty()) {
    const std::vector<SegmentSpan> spans = readSegmentTable(segment_table, stream, stream_size, h, segments_unused);
    if (spans.size() > 1) {
      if (!newSurface()) return notHere(Status::Unsupported, SDL_GetError());
      switch (decodeSegments(spans, stream, stream_size, w, bpp, surface.get(), d.opaque, segments_unused)) {
        case SegmentsDecoded::Ok:
          d.status = Status::Ok;
          d.surface = surface.release();
          d.segments = static_cast<int>(spans.size());
          return d;
        case SegmentsDecoded::UnknownFilter:
          return notHere(Status::Broken, "a row with an unknown filter");
        case SegmentsDecoded::AsOneStream:
          break;
      }
    }
  }
  if (!segments_unused.empty())
    log::warning("PNG " + std::string(name.empty() ? "image" : name) + ": " + segments_unused + "; decoded as one stream");

  std::unique_ptr<unsigned char[]> raw(new (std::nothrow) unsigned char[raw_size]);
  Deflater inflater;
  if (!raw || !inflater.d) return notHere(Status::Unsupported, "out of memory");
  // Exactly the image's bytes: a stream of another length is left to the general loader.
  switch (libdeflate_zlib_decompress(inflater.d, stream, stream_size, raw.get(), raw_size, nullptr)) {
    case LIBDEFLATE_SUCCESS:
      break;
    case LIBDEFLATE_BAD_DATA:
      return notHere(Status::Broken, "the image data does not inflate");
    default:
      return notHere(Status::Unsupported, "the image data is not of the image's length");
  }
  if (!surface && !newSurface()) return notHere(Status::Unsupported, SDL_GetError());
  std::uint32_t alpha = 0xFF;
  if (!unfilterRows(bpp, raw.get(), w, h, 0, surface.get(), alpha)) return notHere(Status::Broken, "a row with an unknown filter");
  d.opaque = alpha == 0xFF;
  d.status = Status::Ok;
  d.surface = surface.release();
  return d;
}

Decoded decodeFileArgb(const std::string& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return notHere(Status::Broken, "cannot open " + file);
  std::string bytes;
  if (std::fseek(f, 0, SEEK_END) == 0)
    if (long size = std::ftell(f); size > 0) bytes.reserve(static_cast<std::size_t>(size));
  std::rewind(f);
  char buf[1 << 16];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return notHere(Status::Broken, "cannot read " + file);
  return decodeArgb(bytes, file);
}

}  // namespace eng::png
