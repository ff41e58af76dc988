#pragma once
// Named sorting layers in a fixed order (first drawn first). The order comes from the resource
// "SortingLayers" ({"layers": ["Background", "Default", ...]}) when it exists, otherwise it is
// "Background", "Default", "Layer_1" ... "Layer_5".

#include <string>
#include <string_view>
#include <vector>

namespace eng {

class SortingLayers {
 public:
  // Position of a layer in the drawing order; -1 for an unknown name.
  static int rank(std::string_view name);
  static bool exists(std::string_view name) { return rank(name) >= 0; }
  static const std::vector<std::string>& names();
  static int defaultRank() { return rank("Default"); }

  // Reads the project's layer list (engine start) or sets it (tests).
  static void load();
  static void set(std::vector<std::string> names);
  static void reset();
};

}  // namespace eng
