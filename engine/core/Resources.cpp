/*
 * Turns extensionless resource paths into files under an ordered list of roots, and parses JSON
 * from them. Lookups go through find(), which rejects unsafe paths and takes the first match;
 * list() walks the folders itself under the same path check. loadTemplate() builds on loadJson(),
 * and each keeps its own cache in the shared State. Nothing is found until setRoots() has been
 * called.
 */
#include "engine/core/Resources.h"

#include <fstream>
#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/Log.h"

namespace eng {

namespace fs = std::filesystem;

namespace {
struct State {
  std::vector<fs::path> roots;
  // The transparent comparator lets find() take a string_view without building a string.
  std::map<std::string, std::shared_ptr<const nlohmann::json>, std::less<>> json_cache;
  std::map<std::string, TemplateRef, std::less<>> template_cache;
};
State& S() {
  static State s;
  return s;
}

bool safeRelative(std::string_view path) {
  // Resource paths are relative and never climb out of their root.
  fs::path p(path);
  if (p.is_absolute()) return false;
  // Compares whole path components, so "a/../b" is refused while "a..b" passes.
  for (auto& part : p)
    if (part == "..") return false;
  return true;
}
}  // namespace

// Prefers a string "name" at the top of the tree, else the last part of the path: "UI/Fade" gives
// "Fade".
std::string Template::name() const {
  if (tree_.is_object() && tree_.contains("name") && tree_["name"].is_string()) return tree_["name"].get<std::string>();
  auto slash = path_.find_last_of('/');
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

void Resources::setRoots(std::vector<fs::path> roots) {
  S().roots = std::move(roots);
  // Cached entries may come from files the new roots no longer lead to.
  clearCache();
}

const std::vector<fs::path>& Resources::roots() { return S().roots; }

std::optional<fs::path> Resources::find(std::string_view path, std::initializer_list<std::string_view> extensions) {
  if (path.empty() || !safeRelative(path)) return std::nullopt;
  for (auto& root : S().roots) {
    // Root order outranks extension order: with {".json", ""}, a file "a" in the first root beats
    // "a.json" in the second.
    for (auto ext : extensions) {
      fs::path p = root / (std::string(path) + std::string(ext));
      std::error_code ec;
      if (fs::is_regular_file(p, ec)) return p;
    }
  }
  return std::nullopt;
}

std::optional<std::string> Resources::loadText(std::string_view path) {
  auto file = find(path, {"", ".txt", ".json", ".xml", ".csv"});
  if (!file) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::shared_ptr<const nlohmann::json> Resources::loadJson(std::string_view path) {
  State& s = S();
  if (auto it = s.json_cache.find(path); it != s.json_cache.end()) return it->second;
  auto file = find(path, {".json", ""});
  if (!file) return nullptr;
  std::ifstream in(*file);
  // With exceptions off, a syntax error comes back as a discarded value. Failures are not cached,
  // so a later call tries the file again.
  auto json = nlohmann::json::parse(in, nullptr, false);
  if (json.is_discarded()) {
    log::error("Resources: " + file->string() + " is not valid JSON");
    return nullptr;
  }
  auto shared = std::make_shared<const nlohmann::json>(std::move(json));
  s.json_cache.emplace(std::string(path), shared);
  return shared;
}

TemplateRef Resources::loadTemplate(std::string_view path) {
  State& s = S();
  if (auto it = s.template_cache.find(path); it != s.template_cache.end()) return it->second;
  auto json = loadJson(path);
  if (!json || !json->is_object()) return nullptr;
  // The template holds its own copy of the tree, independent of the JSON cache.
  auto tmpl = std::make_shared<const Template>(std::string(path), *json);
  s.template_cache.emplace(std::string(path), tmpl);
  return tmpl;
}

std::vector<std::string> Resources::list(std::string_view folder, std::initializer_list<std::string_view> extensions) {
  std::set<std::string> seen;
  std::vector<std::string> out;
  if (!safeRelative(folder)) return out;
  for (auto& root : S().roots) {
    fs::path dir = root / std::string(folder);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) continue;
    std::vector<fs::path> files;
    for (auto& entry : fs::directory_iterator(dir, ec))
      if (entry.is_regular_file()) files.push_back(entry.path());
    for (auto& f : files) {
      std::string ext = f.extension().string();
      bool wanted = false;
      for (auto e : extensions) wanted = wanted || ext == e;
      if (!wanted) continue;
      std::string rel = std::string(folder);
      if (!rel.empty() && rel.back() != '/') rel += '/';
      rel += f.stem().string();
      // Also merges files that differ only in a listed extension: "a.ogg" and "a.wav" give one
      // "a".
      if (seen.insert(rel).second) out.push_back(rel);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

void Resources::clearCache() {
  // Only the caches' references go; pointers already handed out keep their data alive.
  S().json_cache.clear();
  S().template_cache.clear();
}

}  // namespace eng
