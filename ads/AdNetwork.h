#pragma once
// Ad network numbers; stored in the settings asset, so the numbers are fixed.

#include <cstdint>

#include "engine/core/ComponentRegistry.h"

namespace Zell::ADS {

enum class AdNetwork : std::int32_t {
  AdmobPlugin = 0,
  GoogleAds = 1,
  HomeAds = 2,
  MobFox = 3,
  Kidoz = 4,
  MidGAD = 5,
  HighGAD = 6,
  Appodeal = 7,
};

}  // namespace Zell::ADS

FB_ENUM_NAMES(Zell::ADS::AdNetwork, {Zell::ADS::AdNetwork::AdmobPlugin, "AdmobPlugin"},
              {Zell::ADS::AdNetwork::GoogleAds, "GoogleAds"}, {Zell::ADS::AdNetwork::HomeAds, "HomeAds"},
              {Zell::ADS::AdNetwork::MobFox, "MobFox"}, {Zell::ADS::AdNetwork::Kidoz, "Kidoz"},
              {Zell::ADS::AdNetwork::MidGAD, "MidGAD"}, {Zell::ADS::AdNetwork::HighGAD, "HighGAD"},
              {Zell::ADS::AdNetwork::Appodeal, "Appodeal"});
