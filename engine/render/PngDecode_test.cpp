// The quick PNG decoder against the general image loader: the same pixels for every row filter,
// colour type, width and split of the image data, and for files written in segments whatever their
// table says; every other kind of file is left to the general loader, and a damaged one is never
// decoded here.
#include "engine/render/PngDecode.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "engine/core/Log.h"
#include "engine/render/PngSegmentChunk.h"
#include "tools/png/SegmentedPng.h"

namespace {

using eng::png::Status;

using tools::png::putBe32;
using tools::png::putChunk;

// Builds the 13-byte IHDR body: two big-endian sizes, then depth, colour type, compression, filter
// method and interlace. Nothing is validated, so the tests can ask for headers the decoder has to
// refuse, such as a zero width or a depth of 16.
std::string header(int w, int h, int depth, int colour, int interlace = 0) {
  std::string ihdr;
  putBe32(ihdr, static_cast<std::uint32_t>(w));
  putBe32(ihdr, static_cast<std::uint32_t>(h));
  // The two zeros are the compression and filter methods; decodeArgb turns away any other value
  // there as Unsupported.
  ihdr += {static_cast<char>(depth), static_cast<char>(colour), 0, 0, static_cast<char>(interlace)};
  return ihdr;
}

std::string zlib(const std::string& raw) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  // The bound is the worst case for this input, so the compress call cannot run out of room; the
  // second resize then trims the string to the bytes written.
  std::string out(libdeflate_zlib_compress_bound(c, raw.size()), '\0');
  out.resize(libdeflate_zlib_compress(c, raw.data(), raw.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  return out;
}

// The filters as the PNG standard defines them, applied to whole pixel rows.
int paethPredictor(int a, int b, int c) {
  // For a=10, b=20, c=12: p=18, the distances are 8, 2 and 6, so b is chosen.
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  // The order of the comparisons settles ties: a before b before c. With a=2, b=14, c=10, p is 6
  // and both a and c are 4 away; the result must be 2, or encoder and decoder would predict
  // differently.
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}
// Gives one line of the raw stream: the filter number, then each byte less its prediction. `row`
// and `up` are both unfiltered pixels, `up` must be as long as `row`, and `filter` must be 0 to 4
// because it indexes the predictions.
std::string filterRow(int filter, const std::vector<std::uint8_t>& row, const std::vector<std::uint8_t>& up, int bpp) {
  std::string out(1, static_cast<char>(filter));
  for (std::size_t i = 0; i < row.size(); ++i) {
    // The left neighbour is the same channel one pixel back, hence `bpp` bytes and not one; the
    // first pixel has none and predicts from 0.
    const int a = i >= static_cast<std::size_t>(bpp) ? row[i - bpp] : 0, b = up[i];
    const int c = i >= static_cast<std::size_t>(bpp) ? up[i - bpp] : 0;
    // The average is taken in int, so the sum keeps its ninth bit: 200 and 100 give 150, where a
    // sum cut to a byte would give 22.
    const int predicted[] = {0, a, b, (a + b) / 2, paethPredictor(a, b, c)};
    // Differences wrap modulo 256: a byte of 3 predicted as 10 is stored as 249, and adding 10
    // back gives 259, which is 3 again in a byte.
    out.push_back(static_cast<char>((row[i] - predicted[filter]) & 0xFF));
  }
  return out;
}

// Unfiltered source pixels: `h` rows of `w * bpp` bytes, with bpp 4 for RGBA and 3 for RGB.
struct Image {
  int w = 0, h = 0, bpp = 4;
  std::vector<std::vector<std::uint8_t>> rows;  // RGB or RGBA bytes
};

Image noisyImage(int w, int h, int bpp, bool some_clear, std::uint32_t seed) {
  // A fixed seed gives the same image on each run, so a failing case can be repeated.
  std::mt19937 rng(seed);
  Image img{w, h, bpp, {}};
  for (int y = 0; y < h; ++y) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w * bpp));
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < bpp; ++k) {
        // Smooth gradients with noise: every filter has something to predict.
        int v = (x * 7 + y * 3 + k * 50) % 256 + static_cast<int>(rng() % 9) - 4;
        // Chosen pixels get an alpha of 0 to 254, never 255, and pixel (0, 0) is always among
        // them. So an RGBA image made with `some_clear` is certain not to be opaque, which the
        // checks of `opaque` lean on.
        if (k == 3) v = some_clear && (x + y) % 5 == 0 ? static_cast<int>(rng() % 255) : 255;
        // The noise takes v from -4 up to 259; without the clamp 259 would wrap to 3 and break the
        // gradient.
        row[static_cast<std::size_t>(x * bpp + k)] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
      }
    img.rows.push_back(std::move(row));
  }
  return img;
}

// A PNG of the image, row y filtered with filter_of(y), its data in `pieces` IDAT chunks.
std::string encode(const Image& img, const std::function<int(int)>& filter_of, int pieces = 1) {
  std::string raw;
  // The row above the first one counts as zeros, as it does in the decoder.
  std::vector<std::uint8_t> zeros(static_cast<std::size_t>(img.w * img.bpp), 0);
  for (int y = 0; y < img.h; ++y)
    raw += filterRow(filter_of(y), img.rows[static_cast<std::size_t>(y)], y ? img.rows[static_cast<std::size_t>(y - 1)] : zeros,
                     img.bpp);
  // All rows go into one zlib stream before it is cut up, so a chunk boundary may fall anywhere,
  // in the middle of a row or of a deflate code.
  const std::string data = zlib(raw);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  putChunk(png, "IHDR", header(img.w, img.h, 8, img.bpp == 4 ? 6 : 2));
  // A harmless extra chunk that a reader has to step over: the lowercase first letter marks it as
  // optional. The length of 12 is given because the text holds a zero byte, where a plain literal
  // would end.
  putChunk(png, "tEXt", std::string("Comment\0test", 12));
  // Rounding up keeps the step above zero and the count within `pieces`: 100 bytes in 7 pieces
  // make steps of 15, six full chunks and one of 10. Very short data may give fewer chunks than
  // asked for.
  const std::size_t step = data.size() / static_cast<std::size_t>(pieces) + 1;
  for (std::size_t at = 0; at < data.size(); at += step) putChunk(png, "IDAT", data.substr(at, step));
  putChunk(png, "IEND", "");
  return png;
}

// The general loader's reading of the same bytes, as ARGB8888.
SDL_Surface* generalDecode(const std::string& bytes) {
  // The stream only points at `bytes`, which must outlive the load; the argument 1 has the loader
  // close the stream itself.
  SDL_Surface* s = IMG_LoadTyped_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, "PNG");
  if (!s) return nullptr;
  // The loader picks a pixel format by the file, so its surface is converted to the decoder's
  // format and pixels can be compared as whole 32-bit values. A failed conversion gives nullptr,
  // which expectSamePixels reports.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  return argb;
}

// Compares two surfaces and leaves both to the caller to free. A failed ASSERT here leaves only
// this function, not the test that called it.
void expectSamePixels(SDL_Surface* quick, SDL_Surface* general, const std::string& label) {
  ASSERT_NE(quick, nullptr) << label;
  ASSERT_NE(general, nullptr) << label;
  ASSERT_EQ(quick->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888)) << label;
  ASSERT_EQ(quick->w, general->w) << label;
  ASSERT_EQ(quick->h, general->h) << label;
  // Differing pixels are counted and reported once, so a wrong row does not flood the output with
  // a message per pixel.
  int differing = 0;
  for (int y = 0; y < quick->h; ++y) {
    // Rows are stepped by each surface's own pitch in bytes, since the two may pad their rows
    // differently.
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
  // The first five cases hold one filter each, so a failure names the filter at fault; the mixed
  // ones check a filter working on a row that another one restored. One pixel and one column have
  // no left neighbour, one row has only zeros above, and the RGB cases run the 3-byte unfilter.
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
    // Stops the test here, since the checks below need a surface.
    ASSERT_EQ(quick.status, Status::Ok) << c.label << ": " << quick.error;
    SDL_Surface* general = generalDecode(png);
    expectSamePixels(quick.surface, general, c.label);
    // Worked out from the source pixels, not from either decoder. For RGB the inner loop never
    // runs and this stays true, just as the decoder calls each RGB image opaque.
    bool all_opaque = true;
    for (const auto& row : img.rows)
      for (std::size_t i = 3; c.bpp == 4 && i < row.size(); i += 4) all_opaque = all_opaque && row[i] == 255;
    EXPECT_EQ(quick.opaque, all_opaque) << c.label;
    SDL_FreeSurface(quick.surface);
    SDL_FreeSurface(general);
  }
}

// Real files must come out Ok, not merely match: a sprite written as a palette or interlaced PNG
// would be Unsupported and fail here. The generated assets have to exist before the test runs.
TEST(PngDecode, TheGamesOwnSpritesDecodeAsTheGeneralLoaderDoes) {
  const std::filesystem::path sprites = std::filesystem::path(FB_GENERATED_ASSETS) / "resources" / "Sprites";
  // A full-screen opaque background and props with clear parts.
  for (const char* name : {"Backgrounds/circus_ring.png", "Backgrounds/balloon_room.png", "UI/fade_screen.png",
                           "Props/Circus/curtains.png"}) {
    std::ifstream in(sprites / name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    // Stream buffer iterators, with the binary mode above, take the bytes as they are; formatted
    // reading would skip those that look like white space.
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
  // Each raw line of this image is 16 * 4 + 1 = 65 bytes, the number behind the offsets and
  // lengths below.
  const Image img = noisyImage(16, 8, 4, true, 99);
  const std::string good = encode(img, [](int y) { return y % 5; });
  auto withChunkAfterHeader = [&](const std::string& type, const std::string& body) {
    // The signature is 8 bytes and the header chunk 25 (length 4, type 4, body 13, check 4), so
    // the cut falls between whole chunks.
    std::string png = good.substr(0, 8 + 25);
    putChunk(png, type, body);
    return png + good.substr(8 + 25);
  };
  auto withHeader = [&](const std::string& ihdr) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    // putChunk writes a check that fits the new body, so the decoder gets past it and judges the
    // header's fields.
    putChunk(png, "IHDR", ihdr);
    return png + good.substr(8 + 25);
  };
  std::string bad_crc = good;
  bad_crc[8 + 25 - 1] ^= 0x01;  // the header's check
  // Files whose chunks are whole and checked, around image data of the right size.
  std::string raw;
  // Sub predicts from the left only, so the row passed as the one above has no effect on the
  // bytes.
  for (int y = 0; y < img.h; ++y) raw += filterRow(1, img.rows[static_cast<std::size_t>(y)], img.rows[0], 4);
  auto withData = [](const std::string& data) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    putChunk(png, "IHDR", header(16, 8, 8, 6));
    putChunk(png, "IDAT", data);
    putChunk(png, "IEND", "");
    return png;
  };
  std::string bad_sum = zlib(raw);
  // The deflate data stays whole; only the Adler-32 at the end of the zlib stream no longer
  // matches, and the chunk's own check is made afterwards and fits.
  bad_sum.back() = static_cast<char>(bad_sum.back() ^ 0x01);  // the stream's own checksum
  std::string unknown_filter = raw;
  // The filter byte of row 3, at 3 * 65 = 195. It is changed before compressing, so both checksums
  // fit and only unfiltering can notice.
  unknown_filter[static_cast<std::size_t>(3 * (16 * 4 + 1))] = 7;
  std::string short_data = std::string("\x89PNG\r\n\x1a\n", 8);
  // The header promises 9 * 65 = 585 bytes and the data inflates to 520. The inflater reports a
  // short output, not bad data, which the decoder maps to Unsupported.
  putChunk(short_data, "IHDR", header(16, 9, 8, 6));  // one row more than the data holds
  short_data += good.substr(8 + 25);

  struct Case {
    const char* label;
    std::string bytes;
    Status status;
  };
  // Status follows the first rule a file trips. Taking 20 bytes off the end removes the 12-byte
  // IEND and 8 bytes of the IDAT chunk, which then runs past the end. 8000 x 8000 RGBA is under
  // the pixel limit but needs 256008000 raw bytes, and at 1032 to 1 that takes about 248000
  // compressed ones, so it is refused before any allocation.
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
  // A file that cannot be opened is Broken, not Unsupported.
  EXPECT_EQ(eng::png::decodeFileArgb("/nonexistent/sprite.png").status, Status::Broken);
}

// ---------------------------------------------------------------- files written in segments

std::uint32_t be32At(const std::string& s, std::size_t at) {
  // Read as unsigned char, since a plain char of 0x80 or more could turn negative and spoil the
  // shifts. Four bytes must be there from `at` on.
  const auto* p = reinterpret_cast<const unsigned char*>(s.data() + at);
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Where a chunk's body starts (0 when there is none).
std::size_t bodyOf(const std::string& png, const std::string& type, std::size_t& length) {
  // Walks from the end of the signature, each step being the body's length plus 12 for length,
  // type and check: an IHDR at 8 leads to 33. The first chunk of the type wins, and `length` is
  // left alone when there is none.
  for (std::size_t at = 8; at + 12 <= png.size(); at += 12 + be32At(png, at))
    if (png.compare(at + 4, 4, type) == 0) {
      length = be32At(png, at);
      return at + 8;
    }
  // No body can start at 0, as a signature and a chunk's first 8 bytes come before it.
  return 0;
}

// The file with another segment table, its check made to fit unless `keep_check`.
std::string withTable(const std::string& png, const std::string& table, bool keep_check = false) {
  std::size_t length = 0;
  // The file must already hold a segment table; with a body position of 0 the cut below would make
  // no sense.
  const std::size_t body = bodyOf(png, std::string(eng::png::kSegmentChunk), length);
  std::string out = png.substr(0, body - 8);
  if (keep_check) {
    putBe32(out, static_cast<std::uint32_t>(table.size()));
    // The old table's check is put after the new bytes, so the chunk fails its check and the table
    // is dropped unread.
    out += std::string(eng::png::kSegmentChunk) + table + png.substr(body + length, 4);
  } else {
    // With a fitting check the table gets as far as readSegmentTable, so its contents are what is
    // judged.
    putChunk(out, std::string(eng::png::kSegmentChunk), table);
  }
  return out + png.substr(body + length + 4);
}

std::string tableOf(const std::string& png) {
  std::size_t length = 0;
  const std::size_t body = bodyOf(png, std::string(eng::png::kSegmentChunk), length);
  return body ? png.substr(body, length) : std::string();
}

// Entry k's offset (field 0) or first row (field 1) changed by `delta`.
std::string nudged(std::string table, std::size_t k, int field, int delta) {
  std::string v;
  // An entry is two 4-byte numbers, so entry 2's row lies at 8 * 2 + 4 = 20. A negative delta
  // works too, as unsigned addition wraps around.
  putBe32(v, be32At(table, 8 * k + 4 * static_cast<std::size_t>(field)) + static_cast<std::uint32_t>(delta));
  table.replace(8 * k + 4 * static_cast<std::size_t>(field), 4, v);
  return table;
}

// A file in segments of `rows` rows made here, with whatever filters `filter_of` gives (a segment
// whose first row leans on the row above does not stand alone: the asset build never writes one).
std::string segmentedByHand(const Image& img, const std::function<int(int)>& filter_of, int rows) {
  std::vector<std::uint8_t> zeros(static_cast<std::size_t>(img.w * img.bpp), 0);
  // One zlib stream runs through all the segments, so the result is also a valid PNG for a reader
  // that ignores the table.
  z_stream z{};
  deflateInit(&z, 6);
  std::string data, table;
  unsigned char buffer[1 << 14];
  for (int y0 = 0; y0 < img.h; y0 += rows) {
    // `total_out` counts the bytes written so far, zlib header included, which is where the next
    // segment starts. Before the first call it is still 0, while the first segment starts after
    // the header, so that offset is given outright.
    putBe32(table, y0 == 0 ? eng::png::kFirstSegmentOffset : static_cast<std::uint32_t>(z.total_out));
    putBe32(table, static_cast<std::uint32_t>(y0));
    std::string raw;
    for (int y = y0; y < std::min(img.h, y0 + rows); ++y) {
      // A filter number past the standard's five: the row's bytes as they are, under that number.
      const int filter = filter_of(y);
      // The true row above is used even at the start of a segment. That is how a first row with
      // Up, Average or Paeth comes to depend on the segment before.
      std::string line = filterRow(filter < 5 ? filter : 0, img.rows[static_cast<std::size_t>(y)],
                                   y ? img.rows[static_cast<std::size_t>(y - 1)] : zeros, img.bpp);
      // Puts the asked-for number back, so that a 7 really reaches the decoder.
      line[0] = static_cast<char>(filter);
      raw += line;
    }
    const bool last = y0 + rows >= img.h;
    z.next_in = reinterpret_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    int r = Z_OK;
    do {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      // A full flush ends the segment on a byte boundary and forgets the earlier data, so the next
      // one inflates without it; the last call finishes the stream and writes its checksum. A
      // flush is complete once it leaves room in the buffer, a finish only at Z_STREAM_END, hence
      // the two loop conditions.
      r = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
      data.append(reinterpret_cast<const char*>(buffer), sizeof buffer - z.avail_out);
    } while (last ? r != Z_STREAM_END : z.avail_out == 0);
  }
  deflateEnd(&z);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  putChunk(png, "IHDR", header(img.w, img.h, 8, img.bpp == 4 ? 6 : 2));
  putChunk(png, std::string(eng::png::kSegmentChunk), table);
  putChunk(png, "IDAT", data);
  putChunk(png, "IEND", "");
  return png;
}

std::string segmentedByTheBuild(const std::string& png, int rows) {
  tools::png::SegmentOptions options;
  options.rows_per_segment = rows;
  return tools::png::segment(png, options).png;
}

// Warnings logged while the object lives.
struct Warnings {
  // Declared before `token`, so the list exists before the sink that fills it is registered.
  std::vector<std::string> lines;
  // The sink holds `this`, so the object must stay where it was made: a copy or a move would leave
  // the sink writing to the old place.
  int token = eng::log::addSink([this](eng::LogLevel level, std::string_view text) {
    if (level == eng::LogLevel::Warning) lines.emplace_back(text);
  });
  // Unregistering comes before the members are destroyed, so no log line can reach a dead list.
  ~Warnings() { eng::log::removeSink(token); }
};

// A table may change how a file is decoded but never its pixels. Each case therefore expects Ok
// and tells a used table from a refused one by `segments` and the log.
TEST(PngDecode, FilesInSegmentsDecodeAsTheGeneralLoaderDoesWhateverTheirTableSays) {
  const Image tall = noisyImage(64, 40, 4, true, 21), rgb = noisyImage(33, 25, 3, false, 22),
              row = noisyImage(300, 1, 4, true, 23);
  auto every_filter = [](int y) { return y % 5; };
  const std::string tall_png = encode(tall, every_filter), in_eights = segmentedByTheBuild(tall_png, 8);
  const std::string eights = tableOf(in_eights);
  // 40 rows in eights make 5 entries; the byte positions used below depend on this.
  ASSERT_EQ(eights.size(), 5 * eng::png::kSegmentEntryBytes);
  std::string swapped = eights;
  // Exchanges entries 1 and 2, so the offset and row of the third entry fall back behind those of
  // the second.
  std::swap_ranges(swapped.begin() + 8, swapped.begin() + 16, swapped.begin() + 16);
  std::size_t data_length = 0;
  // Called only to fill in `data_length`.
  bodyOf(in_eights, "IDAT", data_length);

  struct Case {
    const char* label;
    std::string png;
    const Image* img;
    int segments;   // decoded side by side; 0: as one stream
    bool warned;    // a log line says why the table was not used
  };
  // Segment counts round up: 40 rows by 7 give 6, by 6 give 7. A one-row image has a sound table
  // with a single entry, which gains nothing from the workers, so it is decoded as one stream
  // without a warning. The nudges sit on the limits: row 32 + 8 is 40, the image's height, and an
  // offset at the checksum is the first one past the data. Row 17 for 16 passes the table checks,
  // but segment 1 then has to fill 9 rows from the data of 8 and does not inflate to size.
  const Case cases[] = {
      {"segments of 8 rows", in_eights, &tall, 5, false},
      {"segments of 7 rows, the last of 5", segmentedByTheBuild(tall_png, 7), &tall, 6, false},
      {"a segment a row", segmentedByTheBuild(tall_png, 1), &tall, 40, false},
      {"rgb, segments of 13 rows, the last of 12", segmentedByTheBuild(encode(rgb, every_filter), 13), &rgb, 2, false},
      {"a one-row image: one segment", segmentedByTheBuild(encode(row, every_filter), 4), &row, 0, false},
      {"made elsewhere, first rows of Sub", segmentedByHand(tall, [](int y) { return y % 6 == 0 ? 1 : 4; }, 6), &tall, 7,
       false},
      {"first rows leaning on the row above", segmentedByHand(tall, [](int) { return 4; }, 6), &tall, 0, true},
      {"one first row leaning", segmentedByHand(tall, [](int y) { return y == 24 ? 2 : y % 6 == 0 ? 0 : 3; }, 6), &tall,
       0, true},
      {"a damaged table", withTable(in_eights, nudged(eights, 2, 0, 1), true), &tall, 0, true},
      {"a table pointing past the data", withTable(in_eights, nudged(eights, 4, 0, static_cast<int>(data_length))),
       &tall, 0, true},
      {"a table pointing at the checksum", withTable(in_eights, nudged(eights, 4, 0, static_cast<int>(data_length) - 4 -
                                                                                    static_cast<int>(be32At(eights, 32)))),
       &tall, 0, true},
      {"a row past the image", withTable(in_eights, nudged(eights, 4, 1, 8)), &tall, 0, true},
      {"segments out of order", withTable(in_eights, swapped), &tall, 0, true},
      {"a first segment after the start", withTable(in_eights, nudged(eights, 0, 0, 1)), &tall, 0, true},
      {"a first segment after the first row", withTable(in_eights, nudged(eights, 0, 1, 1)), &tall, 0, true},
      {"half an entry", withTable(in_eights, eights.substr(0, 36)), &tall, 0, true},
      {"an empty table", withTable(in_eights, ""), &tall, 0, true},
      {"an offset inside a segment", withTable(in_eights, nudged(eights, 2, 0, 3)), &tall, 0, true},
      {"a row off by one", withTable(in_eights, nudged(eights, 2, 1, 1)), &tall, 0, true},
      {"a table on a file of one stream", [&] {
         // Inserted right after the header. The offsets belong to another stream, so they do not
         // mark places where this one can be entered.
         std::string png = tall_png.substr(0, 8 + 25);
         putChunk(png, std::string(eng::png::kSegmentChunk), eights);
         return png + tall_png.substr(8 + 25);
       }(), &tall, 0, true},
  };
  for (const auto& c : cases) {
    Warnings warnings;
    auto quick = eng::png::decodeArgb(c.png, "case.png");
    ASSERT_EQ(quick.status, Status::Ok) << c.label << ": " << quick.error;
    EXPECT_EQ(quick.segments, c.segments) << c.label;
    SDL_Surface* general = generalDecode(c.png);
    expectSamePixels(quick.surface, general, c.label);
    // The same image encoded without segments. Comparing the general loader's two readings shows
    // that the segmented file itself holds the right pixels, so that both decoders cannot agree on
    // a wrong one unnoticed.
    SDL_Surface* original = generalDecode(encode(*c.img, every_filter));
    expectSamePixels(general, original, std::string(c.label) + ": the general loader");
    bool all_opaque = true;
    for (const auto& r : c.img->rows)
      for (std::size_t i = 3; c.img->bpp == 4 && i < r.size(); i += 4) all_opaque = all_opaque && r[i] == 255;
    EXPECT_EQ(quick.opaque, all_opaque) << c.label;
    // Must stop the case on a mismatch, since lines[0] is read next.
    ASSERT_EQ(warnings.lines.size(), c.warned ? 1u : 0u) << c.label;
    if (c.warned) {
      EXPECT_NE(warnings.lines[0].find("case.png"), std::string::npos) << warnings.lines[0];
      EXPECT_NE(warnings.lines[0].find("decoded as one stream"), std::string::npos) << warnings.lines[0];
    }
    SDL_FreeSurface(quick.surface);
    SDL_FreeSurface(general);
    SDL_FreeSurface(original);
  }
}

TEST(PngDecode, DamageInsideSegmentsIsNeverDecoded) {
  const Image img = noisyImage(40, 30, 4, false, 31);
  const std::string good = segmentedByTheBuild(encode(img, [](int y) { return y % 5; }), 8);
  std::size_t length = 0;
  const std::size_t data = bodyOf(good, "IDAT", length);
  // Damage inside the image data with the chunk's check made to fit: only the stream's own checksum,
  // or the data itself, tell. Segments that do not add up leave it to the one-stream decode, which
  // refuses it as before.
  auto withData = [&](const std::function<void(std::string&)>& change) {
    // The change is made to a copy of the IDAT body; the rest of the file is kept as it was.
    std::string body = good.substr(data, length);
    change(body);
    std::string png = good.substr(0, data - 8);
    putChunk(png, "IDAT", body);
    return png + good.substr(data + length + 4);
  };
  // A row of the third segment with an unknown filter: that segment is deflated again by hand.
  const std::string unknown_filter = segmentedByHand(img, [](int y) { return y == 19 ? 7 : y % 8 == 0 ? 1 : y % 5; }, 8);
  struct Case {
    const char* label;
    std::string png;
  };
  const Case cases[] = {
      {"the stream's checksum", withData([](std::string& b) { b.back() = static_cast<char>(b.back() ^ 0x01); })},
      {"a byte of the second segment", withData([&](std::string& b) {
         // The table's second entry begins at byte 8 with its offset, so this hits the 21st byte
         // of segment 1, inside its compressed data.
         const std::size_t at = be32At(tableOf(good), 8) + 20;
         b[at] = static_cast<char>(b[at] ^ 0x5A);
       })},
      {"an unknown filter in a segment", unknown_filter},
  };
  for (const auto& c : cases) {
    auto d = eng::png::decodeArgb(c.png);
    // Only "not Ok" is asked for: a changed byte may make the data invalid or merely give it
    // another length, which are different statuses.
    EXPECT_NE(d.status, Status::Ok) << c.label;
    EXPECT_EQ(d.surface, nullptr) << c.label;
    EXPECT_FALSE(d.error.empty()) << c.label;
  }
  // Here the status is certain: the segments inflate and their joined checksum fits, so the
  // unknown filter is reported directly, without a second try as one stream.
  EXPECT_EQ(eng::png::decodeArgb(unknown_filter).status, Status::Broken);
  auto fine = eng::png::decodeArgb(good);
  EXPECT_EQ(fine.status, Status::Ok) << fine.error;
  // The undamaged file really takes the segment path: 30 rows by 8 give segments of 8, 8, 8 and 6.
  // Without this the cases above could pass without touching it.
  EXPECT_EQ(fine.segments, 4);
  SDL_FreeSurface(fine.surface);
}

}  // namespace
