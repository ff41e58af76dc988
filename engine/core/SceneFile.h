#pragma once
// Scene files and templates: JSON object trees that become scene objects.
//
// A scene file is {"objects": [ <object>, ... ]}. An object is
//   { "name": "Bed", "tag": "Untagged", "layer": 0, "active": true,
//     "position": [x, y, z], "rotation": z-degrees or [x, y, z], "scale": s or [x, y] or [x, y, z],
//     "components": [ {"type": "RegisteredName", "enabled": true, "<field>": <value>, ...}, ... ],
//     "children": [ <object>, ... ] }
// or a template instance
//   { "template": "Props/Bed", <any of the keys above, which override or add>,
//     "set": [ {"path": "Head", "type": "SpriteRenderer", "<field>": <value>} ] }
// References to other objects are {"ref": "Root/Child"}; inside a template, paths are relative to
// the template's root first ("." is the root itself).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Resources.h"
#include "engine/core/Scene.h"

namespace eng {

class LoadContext;

class SceneFileLoader {
 public:
  // Folders searched for "<Name>.json" scene files, in order.
  static void setSceneFolders(std::vector<std::filesystem::path> folders);
  static const std::vector<std::filesystem::path>& sceneFolders();
  static std::optional<std::filesystem::path> findSceneFile(const std::string& name);

  // Reads the scene's file into a new scene that is not active yet; with `construct` its objects are
  // built too (asleep until the scene becomes active). nullptr when the file is missing or broken.
  static std::unique_ptr<Scene> buildScene(const std::string& name, bool construct = true);
  static std::unique_ptr<Scene> buildSceneFromJson(const std::string& name, const nlohmann::json& file,
                                                   const std::string& file_label);
  static void constructPrepared(Scene& scene);
  // Builds the objects of a read scene's file a few at a time: whole root objects until `budget_ms`
  // have been spent (at least one; all of them with a negative budget). True once every object is
  // built and the references are resolved.
  static bool constructSome(Scene& scene, double budget_ms);
  // Called with a scene's file when an asynchronous load has read it, a frame before its objects
  // are built: a chance to start decoding what the scene will need; `ready` tells whether that work
  // is done (a load spread over frames builds the objects only then). An empty hook removes the name.
  static void setPrepareHook(const std::string& name, std::function<void(const nlohmann::json&)> hook,
                             std::function<bool()> ready = nullptr);
  static bool prepareReady();

  // Copies a template into the active scene (under `parent` when given); the copy's name gets
  // the suffix "(Clone)". Wakes the copy. nullptr for an empty template.
  static GameObject* instantiate(const Template& tmpl, GameObject* parent = nullptr,
                                 std::optional<Vec3> position = std::nullopt);

 private:
  static GameObject* createObject(const nlohmann::json& tree, GameObject* parent, Scene& scene, LoadContext& ctx,
                                  bool scope_root = false);
  static void addComponentFromSpec(GameObject& go, const nlohmann::json& entry, LoadContext& ctx);
  static void applyFields(Component& c, const nlohmann::json& entry, LoadContext& ctx);
  static void applyPlacement(GameObject& go, const nlohmann::json& tree, LoadContext& ctx);
};

// Shorthand for game code.
inline GameObject* instantiate(const TemplateRef& tmpl, GameObject* parent = nullptr,
                               std::optional<Vec3> position = std::nullopt) {
  return tmpl ? SceneFileLoader::instantiate(*tmpl, parent, position) : nullptr;
}

}  // namespace eng
