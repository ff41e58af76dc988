/*
 * Holds the process-wide list of layer names, where a name's index is its drawing rank. Loading
 * starts from the built-in names and replaces them only with a usable list, and a list that is set
 * always ends up containing "Default".
 */
#include "engine/render/SortingLayers.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace eng {

namespace {
std::vector<std::string> defaults() {
  return {"Background", "Default", "Layer_1", "Layer_2", "Layer_3", "Layer_4", "Layer_5"};
}
std::vector<std::string>& layers() {
  static std::vector<std::string> l = defaults();
  return l;
}
}  // namespace

int SortingLayers::rank(std::string_view name) {
  const auto& l = layers();
  // The first match wins, so a repeated name keeps its earliest rank.
  for (std::size_t i = 0; i < l.size(); ++i)
    if (l[i] == name) return static_cast<int>(i);
  return -1;
}

const std::vector<std::string>& SortingLayers::names() { return layers(); }

void SortingLayers::set(std::vector<std::string> names) {
  bool has_default = false;
  for (auto& n : names) has_default = has_default || n == "Default";
  // Keeps defaultRank from returning -1. A list of A and B becomes Default, A, B, with ranks 0, 1
  // and 2.
  if (!has_default) names.insert(names.begin(), "Default");
  layers() = std::move(names);
}

void SortingLayers::reset() { layers() = defaults(); }

void SortingLayers::load() {
  // Done first, so that each early return below leaves the built-in layers in place.
  reset();
  if (!Resources::find("SortingLayers", {".json"})) return;
  auto json = Resources::loadJson("SortingLayers");
  if (!json || !json->is_object() || !json->contains("layers") || !(*json)["layers"].is_array()) {
    log::error("SortingLayers: the resource \"SortingLayers\" has no \"layers\" list; using the default layers");
    return;
  }
  std::vector<std::string> names;
  // Entries that are not strings are skipped without a message.
  for (auto& v : (*json)["layers"])
    if (v.is_string()) names.push_back(v.get<std::string>());
  if (names.empty()) {
    log::error("SortingLayers: the layer list is empty; using the default layers");
    return;
  }
  set(std::move(names));
}

}  // namespace eng
