#pragma once
// Undoing a PNG row's filter, shared by the game's decoder (engine/render/PngDecode) and the asset
// build's segment writer (tools/png/SegmentedPng), so both read a row the same way.

#include <cstddef>
#include <cstdlib>

namespace eng::png {

inline int paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes one row's filter in place for pixels of B bytes; `up` is the row above, already
// unfiltered (zeros for the first). False for a filter type PNG does not have.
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

// The same for RGB (3) or RGBA (4) pixels chosen at run time.
inline bool unfilterRow(std::size_t bpp, unsigned char filter, unsigned char* row, const unsigned char* up,
                        std::size_t n) {
  return bpp == 4 ? unfilterRow<4>(filter, row, up, n) : unfilterRow<3>(filter, row, up, n);
}

}  // namespace eng::png
