// The quick PNG decoder against the general image loader: the same pixels for every row filter,
// colour type, width and split of the image data; every other kind of file is left to the general
// loader, and a damaged one is never decoded here.
#include "engine/render/PngDecode.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "BuildPaths.h"

namespace {

using eng::png::Status;

void putBe32(std::string& out, std::uint32_t v) {
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void putChunk(std::string& out, const std::string& type, const std::string& body) {
  putBe32(out, static_cast<std::uint32_t>(body.size()));
  const std::string typed = type + body;
  out += typed;
  putBe32(out, static_cast<std::uint32_t>(libdeflate_crc32(0, typed.data(), typed.size())));
}

std::string header(int w, int h, int depth, int colour, int interlace = 0) {
  std::string ihdr;
  putBe32(ihdr, static_cast<std::uint32_t>(w));
  putBe32(ihdr, static_cast<std::uint32_t>(h));
  ihdr += {static_cast<char>(depth), static_cast<char>(colour), 0, 0, static_cast<char>(interlace)};
  return ihdr;
}

std::string zlib(const std::string& raw) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  std::string out(libdeflate_zlib_compress_bound(c, raw.size()), '\0');
  out.resize(libdeflate_zlib_compress(c, raw.data(), raw.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  return out;
}

// The filters as the PNG standard defines them, applied to whole pixel rows.
int paethPredictor(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}
std::string filterRow(int filter, const std::vector<std::uint8_t>& row, const std::vector<std::uint8_t>& up, int bpp) {
  std::string out(1, static_cast<char>(filter));
  for (std::size_t i = 0; i < row.size(); ++i) {
    const int a = i >= static_cast<std::size_t>(bpp) ? row[i - bpp] : 0, b = up[i];
    const int c = i >= static_cast<std::size_t>(bpp) ? up[i - bpp] : 0;
    const int predicted[] = {0, a, b, (a + b) / 2, paethPredictor(a, b, c)};
    out.push_back(static_cast<char>((row[i] - predicted[filter]) & 0xFF));
  }
  return out;
}

struct Image {
  int w = 0, h = 0, bpp = 4;
  std::vector<std::vector<std::uint8_t>> rows;  // RGB or RGBA bytes
};

Image noisyImage(int w, int h, int bpp, bool some_clear, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Image img{w, h, bpp, {}};
  for (int y = 0; y < h; ++y) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w * bpp));
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < bpp; ++k) {
        // Smooth gradients with noise: every filter has something to predict.
        int v = (x * 7 + y * 3 + k * 50) % 256 + static_cast<int>(rng() % 9) - 4;
        if (k == 3) v = some_clear && (x + y) % 5 == 0 ? static_cast<int>(rng() % 255) : 255;
        row[static_cast<std::size_t>(x * bpp + k)] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
      }
    img.rows.push_back(std::move(row));
  }
  return img;
}

// A PNG of the image, row y filtered with filter_of(y), its data in `pieces` IDAT chunks.
std::string encode(const Image& img, const std::function<int(int)>& filter_of, int pieces = 1) {
  std::string raw;
  std::vector<std::uint8_t> zeros(static_cast<std::size_t>(img.w * img.bpp), 0);
  for (int y = 0; y < img.h; ++y)
    raw += filterRow(filter_of(y), img.rows[static_cast<std::size_t>(y)], y ? img.rows[static_cast<std::size_t>(y - 1)] : zeros,
                     img.bpp);
  const std::string data = zlib(raw);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  putChunk(png, "IHDR", header(img.w, img.h, 8, img.bpp == 4 ? 6 : 2));
  putChunk(png, "tEXt", std::string("Comment\0test", 12));
  const std::size_t step = data.size() / static_cast<std::size_t>(pieces) + 1;
  for (std::size_t at = 0; at < data.size(); at += step) putChunk(png, "IDAT", data.substr(at, step));
  putChunk(png, "IEND", "");
  return png;
}

// The general loader's reading of the same bytes, as ARGB8888.
SDL_Surface* generalDecode(const std::string& bytes) {
  SDL_Surface* s = IMG_LoadTyped_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, "PNG");
  if (!s) return nullptr;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  return argb;
}

void expectSamePixels(SDL_Surface* quick, SDL_Surface* general, const std::string& label) {
  ASSERT_NE(quick, nullptr) << label;
  ASSERT_NE(general, nullptr) << label;
  ASSERT_EQ(quick->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888)) << label;
  ASSERT_EQ(quick->w, general->w) << label;
  ASSERT_EQ(quick->h, general->h) << label;
  int differing = 0;
  for (int y = 0; y < quick->h; ++y) {
    const auto* a = reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(quick->pixels) + y * quick->pitch);
    const auto* b = reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(general->pixels) + y * general->pitch);
    for (int x = 0; x < quick->w; ++x) differing += a[x] != b[x];
  }
  EXPECT_EQ(differing, 0) << label;
}

TEST(PngDecode, EveryFilterAndLayoutDecodesAsTheGeneralLoaderDoes) {
  struct Case {
    const char* label;
    int w, h, bpp;
    bool some_clear;
    std::function<int(int)> filter_of;
    int pieces;
  };
  const Case cases[] = {
      {"rgba none", 37, 9, 4, true, [](int) { return 0; }, 1},
      {"rgba sub", 37, 9, 4, true, [](int) { return 1; }, 1},
      {"rgba up", 37, 9, 4, true, [](int) { return 2; }, 1},
      {"rgba average", 37, 9, 4, true, [](int) { return 3; }, 1},
      {"rgba paeth", 37, 9, 4, true, [](int) { return 4; }, 1},
      {"rgba every filter in turn, split data", 64, 40, 4, true, [](int y) { return y % 5; }, 7},
      {"rgba fully opaque", 20, 11, 4, false, [](int y) { return (y * 3) % 5; }, 2},
      {"rgb every filter in turn", 33, 25, 3, false, [](int y) { return (y + 2) % 5; }, 1},
      {"rgb paeth, split data", 101, 17, 3, false, [](int) { return 4; }, 3},
      {"one pixel", 1, 1, 4, true, [](int) { return 4; }, 1},
      {"one column", 1, 30, 3, false, [](int y) { return y % 5; }, 1},
      {"one row", 300, 1, 4, true, [](int) { return 3; }, 1},
  };
  std::uint32_t seed = 1;
  for (const auto& c : cases) {
    const Image img = noisyImage(c.w, c.h, c.bpp, c.some_clear, seed++);
    const std::string png = encode(img, c.filter_of, c.pieces);
    auto quick = eng::png::decodeArgb(png);
    ASSERT_EQ(quick.status, Status::Ok) << c.label << ": " << quick.error;
    SDL_Surface* general = generalDecode(png);
    expectSamePixels(quick.surface, general, c.label);
    bool all_opaque = true;
    for (const auto& row : img.rows)
      for (std::size_t i = 3; c.bpp == 4 && i < row.size(); i += 4) all_opaque = all_opaque && row[i] == 255;
    EXPECT_EQ(quick.opaque, all_opaque) << c.label;
    SDL_FreeSurface(quick.surface);
    SDL_FreeSurface(general);
  }
}

TEST(PngDecode, TheGamesOwnSpritesDecodeAsTheGeneralLoaderDoes) {
  const std::filesystem::path sprites = std::filesystem::path(FB_GENERATED_ASSETS) / "resources" / "Sprites";
  // A full-screen opaque background and props with clear parts.
  for (const char* name : {"Backgrounds/circus_ring.png", "Backgrounds/balloon_room.png", "UI/fade_screen.png",
                           "Props/Circus/curtains.png"}) {
    std::ifstream in(sprites / name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto quick = eng::png::decodeArgb(bytes);
    ASSERT_EQ(quick.status, Status::Ok) << name << ": " << quick.error;
    SDL_Surface* general = generalDecode(bytes);
    expectSamePixels(quick.surface, general, name);
    SDL_FreeSurface(quick.surface);
    SDL_FreeSurface(general);
  }
}

TEST(PngDecode, OtherKindsAreLeftToTheGeneralLoaderAndDamageIsNeverDecoded) {
  const Image img = noisyImage(16, 8, 4, true, 99);
  const std::string good = encode(img, [](int y) { return y % 5; });
  auto withChunkAfterHeader = [&](const std::string& type, const std::string& body) {
    std::string png = good.substr(0, 8 + 25);
    putChunk(png, type, body);
    return png + good.substr(8 + 25);
  };
  auto withHeader = [&](const std::string& ihdr) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    putChunk(png, "IHDR", ihdr);
    return png + good.substr(8 + 25);
  };
  std::string bad_crc = good;
  bad_crc[8 + 25 - 1] ^= 0x01;  // the header's check
  // Files whose chunks are whole and checked, around image data of the right size.
  std::string raw;
  for (int y = 0; y < img.h; ++y) raw += filterRow(1, img.rows[static_cast<std::size_t>(y)], img.rows[0], 4);
  auto withData = [](const std::string& data) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    putChunk(png, "IHDR", header(16, 8, 8, 6));
    putChunk(png, "IDAT", data);
    putChunk(png, "IEND", "");
    return png;
  };
  std::string bad_sum = zlib(raw);
  bad_sum.back() = static_cast<char>(bad_sum.back() ^ 0x01);  // the stream's own checksum
  std::string unknown_filter = raw;
  unknown_filter[static_cast<std::size_t>(3 * (16 * 4 + 1))] = 7;
  std::string short_data = std::string("\x89PNG\r\n\x1a\n", 8);
  putChunk(short_data, "IHDR", header(16, 9, 8, 6));  // one row more than the data holds
  short_data += good.substr(8 + 25);

  struct Case {
    const char* label;
    std::string bytes;
    Status status;
  };
  const Case cases[] = {
      {"no bytes", "", Status::Unsupported},
      {"a JPEG", "\xff\xd8\xff\xe0 rest", Status::Unsupported},
      {"16-bit", withHeader(header(16, 8, 16, 6)), Status::Unsupported},
      {"palette", withHeader(header(16, 8, 8, 3)), Status::Unsupported},
      {"grey", withHeader(header(16, 8, 8, 0)), Status::Unsupported},
      {"interlaced", withHeader(header(16, 8, 8, 6, 1)), Status::Unsupported},
      {"colour key", withChunkAfterHeader("tRNS", std::string(6, '\0')), Status::Unsupported},
      {"unknown critical chunk", withChunkAfterHeader("ZZZZ", "x"), Status::Unsupported},
      {"data of another length", short_data, Status::Unsupported},
      {"cut short", good.substr(0, good.size() - 20), Status::Broken},
      {"signature only", good.substr(0, 8), Status::Broken},
      {"failed check", bad_crc, Status::Broken},
      {"data that does not inflate", withData(bad_sum), Status::Broken},
      {"unknown row filter", withData(zlib(unknown_filter)), Status::Broken},
      {"zero width", withHeader(header(0, 8, 8, 6)), Status::Broken},
      {"a size the data cannot hold", withHeader(header(8000, 8000, 8, 6)), Status::Broken},
  };
  for (const auto& c : cases) {
    auto d = eng::png::decodeArgb(c.bytes);
    EXPECT_EQ(d.status, c.status) << c.label << ": " << d.error;
    EXPECT_EQ(d.surface, nullptr) << c.label;
    EXPECT_FALSE(d.error.empty()) << c.label;
  }
  // The damaged files differ from good ones only where said.
  for (const std::string& fine : {good, withData(zlib(raw))}) {
    auto d = eng::png::decodeArgb(fine);
    EXPECT_EQ(d.status, Status::Ok) << d.error;
    SDL_FreeSurface(d.surface);
  }
  EXPECT_EQ(eng::png::decodeFileArgb("/nonexistent/sprite.png").status, Status::Broken);
}

}  // namespace
