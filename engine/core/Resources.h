#pragma once
// Resources by path, as the game names them: "Sounds/NonLanguage/Button - Click", "ProjectSettings",
// "FadeScreen". A path has no extension; the roots are searched in order (generated assets first,
// then the sources in the repository).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {

// A scene-object tree stored as a resource, copied into scenes at run time.
class Template {
 public:
  Template(std::string path, nlohmann::json tree) : path_(std::move(path)), tree_(std::move(tree)) {}
  const std::string& path() const { return path_; }
  const nlohmann::json& tree() const { return tree_; }
  std::string name() const;

 private:
  std::string path_;
  nlohmann::json tree_;
};
using TemplateRef = std::shared_ptr<const Template>;

class Resources {
 public:
  static void setRoots(std::vector<std::filesystem::path> roots);
  static const std::vector<std::filesystem::path>& roots();

  // The file for a resource path with one of the given extensions (".ogg", ".wav", ...), first root first.
  static std::optional<std::filesystem::path> find(std::string_view path, std::initializer_list<std::string_view> extensions);
  static std::optional<std::string> loadText(std::string_view path);  // tries "", ".txt", ".json", ".xml", ".csv"
  // Parsed and cached; nullptr (logged) when missing or broken.
  static std::shared_ptr<const nlohmann::json> loadJson(std::string_view path);
  // A template is a JSON object tree (see docs/ARCHITECTURE.md); nullptr when missing.
  static TemplateRef loadTemplate(std::string_view path);
  // Resource paths (without extension) of the files directly in `folder` whose extension is listed,
  // sorted by name; a path found in an earlier root hides the same path in a later one.
  static std::vector<std::string> list(std::string_view folder, std::initializer_list<std::string_view> extensions);
  static void clearCache();
};

}  // namespace eng
