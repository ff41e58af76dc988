/*
 * Turns ad sizes into pixels, text and hash values, and banner positions into screen anchors; the
 * results depend only on the input, except that pixels also need the screen's density.
 */
#include "ads/AdTypes.h"

#include "engine/platform/Platform.h"

namespace Zell::ADS {

eng::Vec2 AdSize::ConvertToPixels() const {
  // At 320 dots per inch the scale is 2, so (320, 50) becomes 640 × 100 pixels.
  const float scale = eng::Platform::screenDpi() / 160.0f;
  return {static_cast<float>(w) * scale, static_cast<float>(h) * scale};
}

std::string AdSize::ToString() const { return "(" + std::to_string(w) + " : " + std::to_string(h) + ")"; }

std::size_t AdSize::GetHashCode() const {
  std::size_t seed = std::hash<std::int32_t>{}(w);
  seed ^= std::hash<std::int32_t>{}(h) + 0x9e3779b9 + (seed << 6) + (seed >> 2);
  return seed;
}

eng::Vec2 AnchorOf(AdPosition pos) {
  switch (pos) {
    case AdPosition::Top_Centered: return {0.5f, 1};
    case AdPosition::Top_Left: return {0, 1};
    case AdPosition::Top_Right: return {1, 1};
    case AdPosition::Bottom_Centered: return {0.5f, 0};
    case AdPosition::Bottom_Left: return {0, 0};
    case AdPosition::Bottom_Right: return {1, 0};
    case AdPosition::Middle_Centered: return {0.5f, 0.5f};
    case AdPosition::Middle_Left: return {0, 0.5f};
    case AdPosition::Middle_Right: return {1, 0.5f};
    // The same anchor as Bottom_Left, so a caller that must tell them apart tests for Undefined
    // first.
    case AdPosition::Undefined: return {0, 0};
  }
  return {0, 0};
}

}  // namespace Zell::ADS
