#pragma once
// Scenes: one JSON file per scene under the scenes folder; a build list gives their positions.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"

namespace eng {

class Scene {
 public:
  Scene(std::string name, int build_index) : name_(std::move(name)), build_index_(build_index) {}
  ~Scene();
  const std::string& name() const { return name_; }
  int buildIndex() const { return build_index_; }
  std::size_t rootCount() const { return roots_.size(); }
  GameObject* root(std::size_t i) const { return i < roots_.size() ? roots_[i].get() : nullptr; }
  // Problems met while reading the scene file (also logged).
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  friend class World;
  friend class GameObject;
  friend class SceneFileLoader;
  friend class Engine;
  std::string name_;
  int build_index_;
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<std::string> problems_;
  std::shared_ptr<const nlohmann::json> source_;  // the file, until its objects are built
  std::string file_;
  // A build spread over frames: where it is in the file, its references still to resolve.
  struct PartialBuild;
  std::shared_ptr<PartialBuild> build_;
};

// A scene load in progress (asynchronous loads report progress over several frames).
struct SceneLoadOperation {
  std::string scene;
  float progress = 0;
  bool done = false;
  bool failed = false;
};

class SceneManager {
 public:
  static void setBuildList(std::vector<std::string> scenes);
  static const std::vector<std::string>& buildList();
  static int buildIndexOf(std::string_view name);  // -1 when not in the build
  static std::string sceneNameAt(int build_index);

  static Scene* activeScene();
  static std::string activeSceneName();
  static int activeSceneBuildIndex();

  // Single loads: the scene replaces the active one at the end of this frame. False when the scene
  // is not in the build (logged).
  static bool loadScene(std::string_view name);
  static bool loadScene(int build_index);
  // The same over several frames with progress.
  static std::shared_ptr<SceneLoadOperation> loadSceneAsync(std::string_view name);

  // Raised after a scene has become active and its objects woke: (loaded, previous name).
  static Event<Scene&, const std::string&>& sceneLoaded();
  static double longestLoadSeconds();
  // Spread loads: an asynchronous load builds its objects only once what its file named has been
  // decoded on the workers (at most a second of frames), so that no frame of it waits for them.
  // On with a real clock; off on the fixed step, whose frames never depend on the wall clock.
  static void setSpreadLoads(bool on);
  static bool spreadLoads();
  // Loads of a scene of the build whose file was missing or broken, since the program started.
  static int failedLoads();
};

}  // namespace eng
