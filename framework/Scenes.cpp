/*
 * Looks scenes up by value and by name through the enum's name table, the second by a linear scan.
 */
#include "framework/Scenes.h"

#include <algorithm>
#include <cctype>

namespace Zell {

std::string_view sceneName(Scenes scene) { return eng::enumName(scene); }

std::optional<Scenes> sceneFromName(std::string_view name) {
  auto lower = [](unsigned char c) { return std::tolower(c); };
  for (auto& [value, text] : eng::EnumNames<Scenes>::table()) {
    std::string_view t(text);
    // Sizes are compared first because std::equal reads as many characters of name as t has.
    if (t.size() == name.size() &&
        std::equal(t.begin(), t.end(), name.begin(), [&](char a, char b) { return lower(a) == lower(b); }))
      return value;
  }
  return std::nullopt;
}

}  // namespace Zell
