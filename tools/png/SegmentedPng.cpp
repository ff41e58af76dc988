/*
 * Turns a PNG into one whose image data can be inflated from several places. `segment` checks and
 * splits the chunks, inflates the joined image data, undoes the row filters to get the pixels, and
 * regroups the rows into segments. These go through `deflateSegments`, whose offsets are paired
 * with the first rows to form the table, and `putChunk` writes the result. The filtered rows and
 * the plain pixels are both kept: most rows are copied still filtered, and the pixels serve only
 * the rows that open a later segment.
 */
#include "tools/png/SegmentedPng.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/render/PngFilter.h"
#include "engine/render/PngSegmentChunk.h"

namespace tools::png {

void putBe32(std::string& out, std::uint32_t v) {
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The checksum covers the type and body but not the length, so its start is noted after the length
// is written.
void putChunk(std::string& out, std::string_view type, std::string_view body) {
  putBe32(out, static_cast<std::uint32_t>(body.size()));
  const std::size_t typed_at = out.size();
  out.append(type);
  out.append(body);
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + typed_at), static_cast<uInt>(out.size() - typed_at));
  putBe32(out, static_cast<std::uint32_t>(crc));
}

namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);

std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

// Both are views into the input PNG and hold only as long as its bytes do.
struct Chunk {
  std::string_view type, body;
};

Segmented failed(std::string error) {
  Segmented s;
  s.error = std::move(error);
  return s;
}

Segmented unchanged(std::string_view png) {
  Segmented s;
  s.png.assign(png);
  return s;
}

// A row that starts a segment, filtered without the row above: None or Sub, whichever leaves the
// smaller sum of bytes read as signed (the usual measure of how well a filter predicts a row).
std::string independentRow(const unsigned char* row, std::size_t n, std::size_t bpp) {
  std::string none(1, '\0'), sub(1, '\1');
  long long none_cost = 0, sub_cost = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // The first pixel has no left neighbour and is predicted from 0; the subtraction wraps modulo
    // 256, as the filter requires.
    const auto s = static_cast<unsigned char>(row[i] - (i >= bpp ? row[i - bpp] : 0));
    none.push_back(static_cast<char>(row[i]));
    sub.push_back(static_cast<char>(s));
    // The distance from 0 as a signed byte: 250 stands for -6 and costs 6. On a tie None wins.
    none_cost += row[i] < 128 ? row[i] : 256 - row[i];
    sub_cost += s < 128 ? s : 256 - s;
  }
  return sub_cost < none_cost ? sub : none;
}

// Deflates the segments into one zlib stream, flushed in full before each segment after the first;
// `offsets` gets where each segment starts in the stream.
bool deflateSegments(const std::vector<std::string>& segments, int level, std::string& stream,
                     std::vector<std::uint32_t>& offsets) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  unsigned char buffer[1 << 16];
  bool ok = true;
  for (std::size_t k = 0; k < segments.size() && ok; ++k) {
    // A full flush ends on a byte boundary and forgets the window, so the bytes written so far
    // mark where the next segment can be inflated alone. For the first segment the count is still
    // 0, before zlib's own header, hence the constant.
    offsets.push_back(k == 0 ? eng::png::kFirstSegmentOffset : static_cast<std::uint32_t>(z.total_out));
    const bool last = k + 1 == segments.size();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(segments[k].data()));
    z.avail_in = static_cast<uInt>(segments[k].size());
    for (;;) {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      const int r = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
      if (r == Z_STREAM_ERROR) {
        ok = false;
        break;
      }
      stream.append(reinterpret_cast<const char*>(buffer), sizeof buffer - z.avail_out);
      // A full buffer may mean that more output is waiting, so a flush counts as done only once
      // the input is used up and room is left over. The last segment runs until the stream's end,
      // checksum included.
      if (last ? r == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) break;
    }
  }
  deflateEnd(&z);
  // A PNG chunk's length must stay below 2^31, and the whole stream goes into a single chunk; the
  // limit also keeps the offsets within 32 bits.
  return ok && stream.size() == z.total_out && stream.size() < 0x7FFFFFFFu;
}

}  // namespace

Segmented segment(std::string_view png, const SegmentOptions& options) {
  if (!png.starts_with(kSignature)) return failed("not a PNG");
  const auto* data = reinterpret_cast<const unsigned char*>(png.data());
  std::vector<Chunk> chunks;
  std::string idat;
  for (std::size_t at = kSignature.size();;) {
    // 12 bytes are the least a chunk takes: length, type and checksum. `at` never passes the end,
    // so the subtraction can't wrap.
    if (png.size() - at < 12) return failed("a chunk runs past the end");
    const std::uint32_t length = be32(data + at);
    if (length > png.size() - at - 12) return failed("a chunk runs past the end");
    const Chunk c{png.substr(at + 4, 4), png.substr(at + 8, length)};
    if (crc32(0, data + at + 4, length + 4u) != be32(data + at + 8 + length))
      return failed("chunk " + std::string(c.type) + " fails its check");
    // The data chunks are pieces of one zlib stream, cut at arbitrary places, so they are joined
    // before inflating.
    if (c.type == "IDAT") idat.append(c.body);
    chunks.push_back(c);
    at += 12 + std::size_t{length};
    // The only way out without an error; bytes after this chunk are not carried into a rewritten
    // file.
    if (c.type == "IEND") break;
  }
  if (chunks.front().type != "IHDR" || chunks.front().body.size() != 13) return failed("the header is not first");
  const auto* ihdr = reinterpret_cast<const unsigned char*>(chunks.front().body.data());
  const std::uint32_t w = be32(ihdr), h = be32(ihdr + 4);
  if (w == 0 || h == 0) return failed("a bad size");
  // Goes on only with 8 bits a channel, RGB (2) or RGBA (6), not interlaced.
  if (ihdr[8] != 8 || (ihdr[9] != 2 && ihdr[9] != 6) || ihdr[12] != 0) return unchanged(png);
  if (options.rows_per_segment <= 0 && std::uint64_t{w} * h < options.min_pixels) return unchanged(png);

  const std::size_t bpp = ihdr[9] == 6 ? 4 : 3;
  const std::size_t n = std::size_t{w} * bpp;
  // Each row is preceded by its filter byte.
  const std::size_t raw_size = (n + 1) * h;
  std::string filtered(raw_size, '\0');
  uLongf inflated = static_cast<uLongf>(raw_size);
  if (uncompress(reinterpret_cast<Bytef*>(filtered.data()), &inflated, reinterpret_cast<const Bytef*>(idat.data()),
                 static_cast<uLong>(idat.size())) != Z_OK ||
      inflated != raw_size)
    return failed("the image data does not inflate to the image's size");

  // Every row unfiltered: a segment's first row is filtered again from its pixels.
  std::vector<unsigned char> pixels(n * h);
  const std::vector<unsigned char> zeros(n, 0);
  for (std::size_t y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const unsigned char*>(filtered.data()) + y * (n + 1);
    std::memcpy(&pixels[y * n], line + 1, n);
    // Works from the top down, because a row's filter may refer to the finished pixels of the row
    // above; the top row sees zeros there.
    if (!eng::png::unfilterRow(bpp, line[0], &pixels[y * n], y ? &pixels[(y - 1) * n] : zeros.data(), n))
      return failed("a row with an unknown filter");
  }

  // Rounded up to whole rows: at 1920 pixels wide, (131072 + 1919) / 1920 gives 69 rows, so 1080
  // rows make 15 full segments and a last one of 45.
  const std::uint32_t rows =
      options.rows_per_segment > 0
          ? static_cast<std::uint32_t>(options.rows_per_segment)
          : std::max<std::uint32_t>(1, (std::max<std::uint32_t>(options.segment_pixels, 1) + w - 1) / w);
  Segmented out;
  std::vector<std::string> segments;
  for (std::uint32_t y0 = 0; y0 < h; y0 += rows) {
    const std::uint32_t y1 = std::min(h, y0 + rows);
    out.first_rows.push_back(y0);
    std::string seg;
    seg.reserve((y1 - y0) * (n + 1));
    for (std::uint32_t y = y0; y < y1; ++y) {
      // The image's top row already leans on nothing above it. The other rows can keep their
      // filtered bytes, since the pixels they were predicted from are unchanged.
      if (y == y0 && y > 0) seg += independentRow(&pixels[y * n], n, bpp);
      else seg.append(filtered, y * (n + 1), n + 1);
    }
    segments.push_back(std::move(seg));
  }
  std::string stream;
  std::vector<std::uint32_t> offsets;
  if (!deflateSegments(segments, options.level, stream, offsets)) return failed("the image data does not deflate");
  std::string table;
  // One entry a segment, 8 bytes: the offset in the stream, then the first row.
  for (std::size_t k = 0; k < offsets.size(); ++k) {
    putBe32(table, offsets[k]);
    putBe32(table, out.first_rows[k]);
  }

  // The other chunks stay where they were; the table and the one new data chunk take the place of
  // the first data chunk, and a table of an earlier rewrite goes.
  out.png.assign(kSignature);
  bool data_written = false;
  for (const Chunk& c : chunks) {
    if (c.type == eng::png::kSegmentChunk) continue;
    if (c.type == "IDAT") {
      if (!data_written) {
        putChunk(out.png, eng::png::kSegmentChunk, table);
        putChunk(out.png, "IDAT", stream);
        data_written = true;
      }
      continue;
    }
    putChunk(out.png, c.type, c.body);
  }
  if (!data_written) return failed("no image data");
  return out;
}

}  // namespace tools::png
