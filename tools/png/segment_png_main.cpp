// fourbirthdays-segment-png [--rows N] FILE...: rewrites each big sprite file in place with its image
// data in independent segments (tools/png/SegmentedPng.h); small images and other kinds stay as they
// are. --rows N writes segments of N rows into an image of any size (small test files).
// Exit 1 when a file cannot be read, is not a PNG or is damaged.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/png/SegmentedPng.h"

int main(int argc, char** argv) {
  tools::png::SegmentOptions options;
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--rows") {
    options.rows_per_segment = std::atoi(argv[2]);
    first = 3;
  }
  if (argc <= first || options.rows_per_segment < 0 || (first == 3 && options.rows_per_segment == 0)) {
    std::fprintf(stderr, "usage: %s [--rows N] FILE.png...\n", argv[0]);
    return 2;
  }
  int failures = 0;
  for (int i = first; i < argc; ++i) {
    const std::filesystem::path file = argv[i];
    std::string bytes;
    {
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", argv[i]);
        ++failures;
        continue;
      }
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const tools::png::Segmented out = tools::png::segment(bytes, options);
    if (!out.error.empty()) {
      std::fprintf(stderr, "%s: %s\n", argv[i], out.error.c_str());
      ++failures;
      continue;
    }
    if (out.first_rows.empty()) continue;  // left as it was
    // Written beside it and renamed over it, so a build cut off never leaves half a file.
    std::filesystem::path partial = file;
    partial += ".partial";
    {
      std::ofstream o(partial, std::ios::binary | std::ios::trunc);
      o.write(out.png.data(), static_cast<std::streamsize>(out.png.size()));
      if (!o) {
        std::fprintf(stderr, "%s: cannot write\n", partial.c_str());
        ++failures;
        continue;
      }
    }
    std::error_code ec;
    std::filesystem::rename(partial, file, ec);
    if (ec) {
      std::fprintf(stderr, "%s: %s\n", argv[i], ec.message().c_str());
      ++failures;
    }
  }
  return failures ? 1 : 0;
}
