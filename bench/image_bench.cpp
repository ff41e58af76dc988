// Decoding the biggest sprite files as the game does: the files as the build writes them (in
// segments, decoded side by side on the workers) and the same files with the segment table taken
// out (the image data inflated and unfiltered in one piece, as every file was before).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "BuildPaths.h"
#include "engine/core/Workers.h"
#include "engine/render/PngDecode.h"
#include "engine/render/PngSegmentChunk.h"

namespace {

const char* const kBiggest[] = {"Backgrounds/party_room.png", "Backgrounds/balloon_room.png",
                                "Backgrounds/circus_ring.png"};

std::string readSprite(const char* name) {
  std::ifstream in(std::filesystem::path(FB_GENERATED_ASSETS) / "resources" / "Sprites" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file without its segment table: the same image data, read as one stream.
std::string withoutSegmentTable(const std::string& png) {
  std::string out = png.substr(0, 8);
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
    const std::size_t length = (std::size_t{p[0]} << 24) | (std::size_t{p[1]} << 16) | (std::size_t{p[2]} << 8) | p[3];
    if (png.compare(at + 4, 4, eng::png::kSegmentChunk) != 0) out.append(png, at, 12 + length);
    at += 12 + length;
  }
  return out;
}

void decodeBiggest(benchmark::State& state, bool segments) {
  const char* name = kBiggest[state.range(0)];
  std::string bytes = readSprite(name);
  if (!segments) bytes = withoutSegmentTable(bytes);
  state.SetLabel(std::string(name) + (segments ? "" : ", one stream"));
  int parts = 0;
  for (auto _ : state) {
    eng::png::Decoded d = eng::png::decodeArgb(bytes);
    if (d.status != eng::png::Status::Ok) {
      state.SkipWithError(("not decoded: " + d.error).c_str());
      break;
    }
    parts = d.segments;
    SDL_FreeSurface(d.surface);
  }
  state.counters["segments"] = parts;
  state.counters["workers"] = static_cast<double>(eng::Workers::threadCount());
}

}  // namespace

static void BM_DecodeBiggestSpriteInSegments(benchmark::State& state) { decodeBiggest(state, true); }
BENCHMARK(BM_DecodeBiggestSpriteInSegments)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
static void BM_DecodeBiggestSpriteAsOneStream(benchmark::State& state) { decodeBiggest(state, false); }
BENCHMARK(BM_DecodeBiggestSpriteAsOneStream)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
