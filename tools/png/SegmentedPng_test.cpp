// The asset build's rewrite of big sprite files into segments: every reader sees the same pixels
// as in the original, each segment starts on a full flush with a row that does not lean on the row
// above, and the table lists exactly those places; small files and other kinds are left as they are.
#include "tools/png/SegmentedPng.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "engine/render/PngDecode.h"
#include "engine/render/PngSegmentChunk.h"

namespace {

std::uint32_t be32(const std::string& s, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data() + at);
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

using tools::png::putBe32;
using tools::png::putChunk;

struct Chunk {
  std::string type, body;
};
std::vector<Chunk> chunksOf(const std::string& png) {
  std::vector<Chunk> out;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = be32(png, at);
    out.push_back({png.substr(at + 4, 4), png.substr(at + 8, length)});
    at += 12 + length;
  }
  return out;
}

// A PNG of noisy gradients (every filter has something to predict), rows filtered with the Paeth,
// Up and Average filters in turn, as a rasteriser's adaptive choice would, the data in IDATs of 500 bytes.
std::string noisyPng(int w, int h, int bpp, std::uint32_t seed) {
  std::mt19937 rng(seed);
  const std::size_t n = static_cast<std::size_t>(w * bpp);
  std::vector<unsigned char> up(n, 0), row(n);
  std::string raw;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < bpp; ++k) {
        int v = (x * 5 + y * 3 + k * 60) % 256 + static_cast<int>(rng() % 7) - 3;
        if (k == 3) v = (x + 2 * y) % 7 == 0 ? static_cast<int>(rng() % 256) : 255;
        row[static_cast<std::size_t>(x * bpp + k)] = static_cast<unsigned char>(std::clamp(v, 0, 255));
      }
    const int filter = y % 3 == 0 ? 4 : y % 3 == 1 ? 2 : 3;
    raw.push_back(static_cast<char>(filter));
    for (std::size_t i = 0; i < n; ++i) {
      const int a = i >= static_cast<std::size_t>(bpp) ? row[i - bpp] : 0, b = up[i];
      const int c = i >= static_cast<std::size_t>(bpp) ? up[i - bpp] : 0;
      int predicted = (a + b) / 2;
      if (filter == 2) predicted = b;
      if (filter == 4) {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      raw.push_back(static_cast<char>((row[i] - predicted) & 0xFF));
    }
    up = row;
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string data(size, '\0');
  compress2(reinterpret_cast<Bytef*>(data.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 6);
  data.resize(size);
  std::string png("\x89PNG\r\n\x1a\n", 8), ihdr;
  putBe32(ihdr, static_cast<std::uint32_t>(w));
  putBe32(ihdr, static_cast<std::uint32_t>(h));
  ihdr += {8, static_cast<char>(bpp == 4 ? 6 : 2), 0, 0, 0};
  putChunk(png, "IHDR", ihdr);
  putChunk(png, "bKGD", std::string("\0\xff\0\xff\0\xff", 6));
  for (std::size_t at = 0; at < data.size(); at += 500) putChunk(png, "IDAT", data.substr(at, 500));
  putChunk(png, "tEXt", std::string("Comment\0after the data", 22));
  putChunk(png, "IEND", "");
  return png;
}

// The general loader's reading, as ARGB8888 rows.
std::vector<std::uint32_t> generalPixels(const std::string& png) {
  SDL_Surface* s = IMG_LoadTyped_RW(SDL_RWFromConstMem(png.data(), static_cast<int>(png.size())), 1, "PNG");
  if (!s) return {};
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  std::vector<std::uint32_t> out;
  for (int y = 0; y < argb->h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(argb->pixels) + y * argb->pitch);
    out.insert(out.end(), row, row + argb->w);
  }
  SDL_FreeSurface(argb);
  return out;
}

std::string inflateAll(const std::string& data, std::size_t size) {
  std::string raw(size, '\0');
  uLongf got = static_cast<uLongf>(size);
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &got, reinterpret_cast<const Bytef*>(data.data()),
                       static_cast<uLong>(data.size())),
            Z_OK);
  EXPECT_EQ(got, size);
  return raw;
}

// Inflates `data` from `at` with an empty window, as a segment must inflate: what it gives before
// the next flush point (or the end), and whether it got there without error.
std::string inflateFrom(const std::string& data, std::size_t at, std::size_t end, bool& ok) {
  z_stream z{};
  inflateInit2(&z, -15);
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + at));
  z.avail_in = static_cast<uInt>(end - at);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int r = inflate(&z, Z_SYNC_FLUSH);
  ok = (r == Z_OK || r == Z_STREAM_END) && z.avail_in == 0;
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

TEST(SegmentedPng, EveryReaderSeesTheOriginalPixelsAndEachSegmentStandsAlone) {
  struct Case {
    const char* label;
    int w, h, bpp;
    int rows_per_segment;  // 0: by the size, at 128 K pixels a segment
    std::vector<std::uint32_t> first_rows;
  };
  const Case cases[] = {
      {"rgba, segments of 8 rows, the last short", 40, 30, 4, 8, {0, 8, 16, 24}},
      {"rgb, segments of 7 rows", 33, 21, 3, 7, {0, 7, 14}},
      {"a segment a row", 16, 5, 4, 1, {0, 1, 2, 3, 4}},
      {"one segment taller than the image", 16, 5, 4, 9, {0}},
      {"one row", 50, 1, 4, 3, {0}},
      {"by the size: 512 x 600 in segments of 256 rows", 512, 600, 4, 0, {0, 256, 512}},
  };
  std::uint32_t seed = 7;
  for (const auto& c : cases) {
    const std::string original = noisyPng(c.w, c.h, c.bpp, seed++);
    tools::png::SegmentOptions options;
    options.rows_per_segment = c.rows_per_segment;
    const tools::png::Segmented out = tools::png::segment(original, options);
    ASSERT_TRUE(out.error.empty()) << c.label << ": " << out.error;
    EXPECT_EQ(out.first_rows, c.first_rows) << c.label;

    const std::vector<std::uint32_t> pixels = generalPixels(original);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(c.w * c.h)) << c.label;
    EXPECT_EQ(generalPixels(out.png), pixels) << c.label << ": the general loader reads it otherwise";

    // The chunks around the data stay, in their order; the table comes right before the one data chunk.
    std::vector<std::string> types;
    std::string table, data;
    for (const auto& chunk : chunksOf(out.png)) {
      types.push_back(chunk.type);
      if (chunk.type == eng::png::kSegmentChunk) table = chunk.body;
      if (chunk.type == "IDAT") data = chunk.body;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "bKGD", "sgMT", "IDAT", "tEXt", "IEND"})) << c.label;
    ASSERT_EQ(table.size(), c.first_rows.size() * eng::png::kSegmentEntryBytes) << c.label;

    const std::size_t row_bytes = static_cast<std::size_t>(c.w * c.bpp + 1);
    const std::string raw = inflateAll(data, row_bytes * static_cast<std::size_t>(c.h));
    for (std::size_t k = 0; k < c.first_rows.size(); ++k) {
      const std::uint32_t offset = be32(table, 8 * k), row = be32(table, 8 * k + 4);
      EXPECT_EQ(row, c.first_rows[k]) << c.label;
      const std::size_t end = k + 1 < c.first_rows.size() ? be32(table, 8 * (k + 1)) : data.size() - 4;
      if (k == 0) {
        EXPECT_EQ(offset, eng::png::kFirstSegmentOffset) << c.label;
      } else {
        // A full flush ends the segment before: an empty stored block, the window forgotten.
        EXPECT_EQ(data.substr(offset - 4, 4), std::string("\0\0\xff\xff", 4)) << c.label << ", segment " << k;
        const char filter = raw[row * row_bytes];
        EXPECT_TRUE(filter == 0 || filter == 1) << c.label << ", segment " << k << " leans on the row above";
      }
      const std::uint32_t row_end = k + 1 < c.first_rows.size() ? c.first_rows[k + 1] : static_cast<std::uint32_t>(c.h);
      bool ok = false;
      const std::string alone = inflateFrom(data, offset, end, ok);
      EXPECT_TRUE(ok) << c.label << ", segment " << k;
      EXPECT_EQ(alone, raw.substr(row * row_bytes, (row_end - row) * row_bytes)) << c.label << ", segment " << k;
    }

    // Our own decoder takes the segments side by side, to the same pixels.
    auto quick = eng::png::decodeArgb(out.png);
    ASSERT_EQ(quick.status, eng::png::Status::Ok) << c.label << ": " << quick.error;
    EXPECT_EQ(quick.segments, c.first_rows.size() > 1 ? static_cast<int>(c.first_rows.size()) : 0) << c.label;
    std::vector<std::uint32_t> ours;
    for (int y = 0; y < quick.surface->h; ++y) {
      const auto* r = reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(quick.surface->pixels) + y * quick.surface->pitch);
      ours.insert(ours.end(), r, r + quick.surface->w);
    }
    SDL_FreeSurface(quick.surface);
    EXPECT_EQ(ours, pixels) << c.label;

    // Written again, a segmented file gets one fresh table, not a second one.
    const tools::png::Segmented again = tools::png::segment(out.png, options);
    ASSERT_TRUE(again.error.empty()) << c.label;
    EXPECT_EQ(again.png, out.png) << c.label;
  }
}

TEST(SegmentedPng, SmallImagesAndOtherKindsStayAsTheyAreAndDamageIsReported) {
  // Under the size that pays for segments, and other kinds of PNG the game's decoder leaves alone.
  const std::string small = noisyPng(300, 200, 4, 1);
  const tools::png::Segmented kept = tools::png::segment(small, {});
  EXPECT_TRUE(kept.error.empty());
  EXPECT_TRUE(kept.first_rows.empty());
  EXPECT_EQ(kept.png, small);

  std::string grey = small;
  grey[8 + 8 + 9] = 0;  // the colour type: grey
  const std::size_t crc_at = 8 + 8 + 13;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(grey.data() + 12), 17);
  for (int i = 0; i < 4; ++i) grey[crc_at + static_cast<std::size_t>(i)] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
  tools::png::SegmentOptions every_size;
  every_size.rows_per_segment = 10;
  const tools::png::Segmented other = tools::png::segment(grey, every_size);
  EXPECT_TRUE(other.error.empty()) << other.error;
  EXPECT_TRUE(other.first_rows.empty());
  EXPECT_EQ(other.png, grey);

  std::string damaged = small;
  damaged[damaged.size() / 2] ^= 0x10;
  for (const std::string& bad : {std::string("not a png"), small.substr(0, small.size() - 30), damaged}) {
    const tools::png::Segmented out = tools::png::segment(bad, every_size);
    EXPECT_FALSE(out.error.empty());
    EXPECT_TRUE(out.png.empty());
  }
}

TEST(SegmentedPng, EveryBigShippedSpriteIsInSegmentsAndReadsAsTheGeneralLoaderReadsIt) {
  // The build rewrites every big image it rasterises: a full-HD background is in 16 segments.
  const std::filesystem::path sprites = std::filesystem::path(FB_GENERATED_ASSETS) / "resources" / "Sprites";
  int big = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sprites)) {
    if (entry.path().extension() != ".png") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::uint64_t w = be32(bytes, 16), h = be32(bytes, 20);
    if (w * h < tools::png::SegmentOptions{}.min_pixels) continue;
    ++big;
    const std::string name = std::filesystem::relative(entry.path(), sprites).string();
    const std::uint64_t rows = (128 * 1024 + w - 1) / w;
    std::size_t entries = 0;
    for (const auto& chunk : chunksOf(bytes))
      if (chunk.type == eng::png::kSegmentChunk) entries = chunk.body.size() / eng::png::kSegmentEntryBytes;
    EXPECT_EQ(entries, (h + rows - 1) / rows) << name;
    auto quick = eng::png::decodeArgb(bytes);
    ASSERT_EQ(quick.status, eng::png::Status::Ok) << name << ": " << quick.error;
    EXPECT_EQ(quick.segments, static_cast<int>(entries)) << name;
    std::vector<std::uint32_t> ours;
    for (int y = 0; y < quick.surface->h; ++y) {
      const auto* r = reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(quick.surface->pixels) + y * quick.surface->pitch);
      ours.insert(ours.end(), r, r + quick.surface->w);
    }
    SDL_FreeSurface(quick.surface);
    EXPECT_TRUE(ours == generalPixels(bytes)) << name << ": not the general loader's pixels";
    if (name == "Backgrounds/circus_ring.png") {
      EXPECT_EQ(entries, 16u);
    }
  }
  EXPECT_GT(big, 0) << "no big sprites in " << sprites;
}

}  // namespace
