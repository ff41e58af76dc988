#pragma once
// The stream groups of the game's sound.

#include <cstdint>
#include <string_view>

#include "engine/core/ComponentRegistry.h"

namespace Zell::Audio {

enum class StreamGroup : std::int32_t { FX = 0, VOICE = 1, MUSIC = 2 };
constexpr int kStreamGroupCount = 3;

constexpr float defaultVolume(StreamGroup g) {
  return g == StreamGroup::FX ? 0.7f : g == StreamGroup::VOICE ? 1.0f : 0.3f;
}
// A solo group plays one sound at a time.
constexpr bool isSolo(StreamGroup g) { return g == StreamGroup::MUSIC; }
std::string_view groupName(StreamGroup g);

}  // namespace Zell::Audio

FB_ENUM_NAMES(Zell::Audio::StreamGroup, {Zell::Audio::StreamGroup::FX, "FX"}, {Zell::Audio::StreamGroup::VOICE, "VOICE"},
              {Zell::Audio::StreamGroup::MUSIC, "MUSIC"});
