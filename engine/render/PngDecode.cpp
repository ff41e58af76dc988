#include "engine/render/PngDecode.h"

#include <libdeflate.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace eng::png {

namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
// Bigger images than this are left to the general loader (which has limits of its own).
constexpr std::uint64_t kMaxPixels = 8192ull * 8192ull;
constexpr std::size_t kMaxInflateRatio = 1032;

std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

Decoded notHere(Status status, std::string error) {
  Decoded d;
  d.status = status;
  d.error = std::move(error);
  return d;
}

int paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes one row's filter in place; `up` is the row above, already unfiltered (zeros for the first).
template <int B>
bool unfilterRow(unsigned char filter, unsigned char* row, const unsigned char* up, std::size_t n) {
  switch (filter) {
    case 0:
      return true;
    case 1:
      for (std::size_t i = B; i < n; ++i) row[i] = static_cast<unsigned char>(row[i] + row[i - B]);
      return true;
    case 2:
      for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<unsigned char>(row[i] + up[i]);
      return true;
    case 3:
      for (std::size_t i = 0; i < B; ++i) row[i] = static_cast<unsigned char>(row[i] + (up[i] >> 1));
      for (std::size_t i = B; i < n; ++i) row[i] = static_cast<unsigned char>(row[i] + ((row[i - B] + up[i]) >> 1));
      return true;
    case 4:
      for (std::size_t i = 0; i < B; ++i) row[i] = static_cast<unsigned char>(row[i] + up[i]);
      for (std::size_t i = B; i < n; ++i) row[i] = static_cast<unsigned char>(row[i] + paeth(row[i - B], up[i], up[i - B]));
      return true;
    default:
      return false;
  }
}

// Unfilters every row of the inflated stream and writes it as ARGB8888; false for an unknown filter.
template <int B>
bool unfilterInto(unsigned char* raw, int w, int h, SDL_Surface* surface, bool& opaque) {
  const std::size_t n = static_cast<std::size_t>(w) * B;
  std::vector<unsigned char> zeros(n, 0);
  std::uint32_t alpha = 0xFF;
  for (int y = 0; y < h; ++y) {
    unsigned char* line = raw + static_cast<std::size_t>(y) * (n + 1);
    unsigned char* row = line + 1;
    const unsigned char* up = y > 0 ? line - n : zeros.data();
    if (!unfilterRow<B>(line[0], row, up, n)) return false;
    auto* out = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(surface->pixels) +
                                                 static_cast<std::size_t>(y) * static_cast<std::size_t>(surface->pitch));
    if constexpr (B == 4) {
      for (int x = 0; x < w; ++x) {
        const unsigned char* p = row + 4 * x;
        alpha &= p[3];
        out[x] = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      }
    } else {
      for (int x = 0; x < w; ++x) {
        const unsigned char* p = row + 3 * x;
        out[x] = 0xFF000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      }
    }
  }
  opaque = alpha == 0xFF;
  return true;
}

struct Deflater {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  ~Deflater() {
    if (d) libdeflate_free_decompressor(d);
  }
};

}  // namespace

Decoded decodeArgb(std::string_view bytes) {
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
  while (!ended) {
    if (bytes.size() - at < 12) return notHere(Status::Broken, "a chunk runs past the end");
    const std::uint32_t length = be32(data + at);
    if (length > bytes.size() - at - 12) return notHere(Status::Broken, "a chunk runs past the end");
    const std::string_view type = bytes.substr(at + 4, 4);
    const unsigned char* body = data + at + 8;
    const std::uint32_t crc = be32(body + length);
    if (static_cast<std::uint32_t>(libdeflate_crc32(0, data + at + 4, length + 4u)) != crc)
      return notHere(Status::Broken, "chunk " + std::string(type) + " fails its check");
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
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return notHere(Status::Unsupported, SDL_GetError());
  Decoded d;
  const bool unfiltered = bpp == 4 ? unfilterInto<4>(raw.get(), w, h, surface, d.opaque)
                                   : unfilterInto<3>(raw.get(), w, h, surface, d.opaque);
  if (!unfiltered) {
    SDL_FreeSurface(surface);
    return notHere(Status::Broken, "a row with an unknown filter");
  }
  d.status = Status::Ok;
  d.surface = surface;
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
  return decodeArgb(bytes);
}

}  // namespace eng::png
