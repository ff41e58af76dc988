#pragma once
// The types the whole ad stack shares: ad sizes in density-independent units and the screen
// anchors of a banner. A size that is not given is an empty std::optional<AdSize>.

#include <cstdint>
#include <cstddef>
#include <optional>
#include <string>

#include "ads/AdNetwork.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Math.h"

namespace Zell::ADS {

class AdSize {
 public:
  std::int32_t w = 0;
  std::int32_t h = 0;

  constexpr AdSize() = default;
  constexpr AdSize(std::int32_t width, std::int32_t height) : w(width), h(height) {}

  // (1, 1) marks a banner as wide as the screen.
  static const AdSize Smart_banner;
  static const AdSize Standard_banner_320x50;
  static const AdSize Large_banner_320x100;
  static const AdSize IAB_medium_rectangle_300x250;
  static const AdSize IAB_fullsize_banner_468x60;
  static const AdSize IAB_leaderboard_728x90;
  static const AdSize IAB_SkyScraper_160x600;
  static const AdSize Native_banner_minimal_320x80;

  friend constexpr bool operator==(const AdSize& a, const AdSize& b) { return a.w == b.w && a.h == b.h; }
  bool Equals(const AdSize& other) const { return *this == other; }
  static bool Equals(const std::optional<AdSize>& a, const std::optional<AdSize>& b) { return a == b; }

  // The size in screen pixels: (w, h) × (screen dots per inch ÷ 160).
  eng::Vec2 ConvertToPixels() const;
  static eng::Vec2 ConvertToPixels(const std::optional<AdSize>& size) {
    return size ? size->ConvertToPixels() : eng::Vec2{0, 0};
  }
  // (w, h) as they are.
  eng::Vec2 ToVector2() const { return {static_cast<float>(w), static_cast<float>(h)}; }
  explicit operator eng::Vec2() const { return ToVector2(); }

  // "(320 : 50)".
  std::string ToString() const;
  std::size_t GetHashCode() const;
};

inline constexpr AdSize AdSize::Smart_banner{1, 1};
inline constexpr AdSize AdSize::Standard_banner_320x50{320, 50};
inline constexpr AdSize AdSize::Large_banner_320x100{320, 100};
inline constexpr AdSize AdSize::IAB_medium_rectangle_300x250{300, 250};
inline constexpr AdSize AdSize::IAB_fullsize_banner_468x60{468, 60};
inline constexpr AdSize AdSize::IAB_leaderboard_728x90{728, 90};
inline constexpr AdSize AdSize::IAB_SkyScraper_160x600{160, 600};
inline constexpr AdSize AdSize::Native_banner_minimal_320x80{320, 80};

enum class AdPosition : std::int32_t {
  Top_Centered = 0,
  Top_Left = 1,
  Top_Right = 2,
  Bottom_Centered = 3,
  Bottom_Left = 4,
  Bottom_Right = 5,
  Middle_Centered = 6,
  Middle_Left = 7,
  Middle_Right = 8,
  Undefined = 9,  // keep the current position
};

// The anchor of a position in viewport fractions (x from the left, y from the bottom); Undefined
// gives (0, 0).
eng::Vec2 AnchorOf(AdPosition pos);

// "True" / "False", as the ad stack writes flags in its log lines.
inline const char* BoolText(bool b) { return b ? "True" : "False"; }

}  // namespace Zell::ADS

template <>
struct std::hash<Zell::ADS::AdSize> {
  std::size_t operator()(const Zell::ADS::AdSize& s) const noexcept { return s.GetHashCode(); }
};

FB_ENUM_NAMES(Zell::ADS::AdPosition, {Zell::ADS::AdPosition::Top_Centered, "Top_Centered"},
              {Zell::ADS::AdPosition::Top_Left, "Top_Left"}, {Zell::ADS::AdPosition::Top_Right, "Top_Right"},
              {Zell::ADS::AdPosition::Bottom_Centered, "Bottom_Centered"},
              {Zell::ADS::AdPosition::Bottom_Left, "Bottom_Left"},
              {Zell::ADS::AdPosition::Bottom_Right, "Bottom_Right"},
              {Zell::ADS::AdPosition::Middle_Centered, "Middle_Centered"},
              {Zell::ADS::AdPosition::Middle_Left, "Middle_Left"},
              {Zell::ADS::AdPosition::Middle_Right, "Middle_Right"},
              {Zell::ADS::AdPosition::Undefined, "Undefined"});
