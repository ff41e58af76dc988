// --storyboard without the scripted child: a tour of every scene of the build list. Each scene is
// opened through the scene loader (as a child's tap would), pictured once it has shown itself (the
// engine takes the shot a moment after the load), and then the next scene that has not been pictured
// is opened. The run ends when every scene of the build has been pictured; the engine writes the
// index at the end of the run.

#include <set>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "framework/SceneLoader.h"
#include "framework/Scenes.h"

namespace Zell {

namespace {

// A scene that neither shows itself nor lets the tour go on within this much real time ends the run.
constexpr double kStuckSeconds = 30;
constexpr const char* kSystem = "StoryboardTour";

struct Tour {
  std::set<std::string> visited;
  std::size_t shots_at_load = 0;
  bool loaded = false;  // a scene became active and its shot is not taken yet
  double last_progress = 0;
  eng::EventToken token = 0;
};

Tour& T() {
  static Tour t;
  return t;
}

bool tourWanted(const eng::EngineConfig& c) {
  return !c.storyboard.empty() && c.autoplay.empty() && c.start_scene.empty() && c.run_startup_routines;
}

void step() {
  auto& t = T();
  const double now = eng::Time::unscaledTime();
  if (SceneLoader::in_transition() || eng::SceneManager::activeSceneName() == "InitScene") {
    if (now - t.last_progress > kStuckSeconds) {
      eng::log::error("StoryboardTour: no scene showed itself for " + std::to_string(static_cast<int>(kStuckSeconds)) +
                      " s (at " + eng::SceneManager::activeSceneName() + "); the tour ends");
      eng::Engine::requestQuit(4);
    }
    return;
  }
  // The shot of the scene is taken a moment after it became active.
  if (t.loaded && eng::Engine::storyboardShotsPending()) return;
  t.loaded = false;
  for (const std::string& name : eng::SceneManager::buildList()) {
    if (name == "InitScene" || t.visited.count(name)) continue;
    t.visited.insert(name);
    t.last_progress = now;
    if (auto scene = sceneFromName(name); scene && *scene != Scenes::None) {
      eng::log::info("StoryboardTour: opening " + name);
      SceneLoader::SwitchToScene(*scene);
    } else {
      // A scene of the build that the game's scene list does not know: opened directly.
      eng::log::warning("StoryboardTour: " + name + " is not a value of Scenes; loading it directly");
      eng::SceneManager::loadScene(name);
    }
    return;
  }
  eng::log::info("StoryboardTour: every scene of the build is pictured (" +
                 std::to_string(eng::Engine::storyboardShotCount()) + " shots)");
  eng::Engine::requestQuit(0);
}

FB_ENGINE_MODULE(eng::EngineModule{
    "StoryboardTour", 100,
    [](const eng::EngineConfig& config) {
      T() = Tour{};
      if (!tourWanted(config)) return;
      T().token = eng::SceneManager::sceneLoaded().add([](eng::Scene& scene, const std::string&) {
        if (scene.name() == "InitScene") return;
        T().visited.insert(scene.name());
        T().loaded = true;
        T().last_progress = eng::Time::unscaledTime();
      });
      eng::Engine::addSystem(eng::Phase::EndOfFrame, kSystem, &step);
    },
    [] {
      if (T().token) eng::SceneManager::sceneLoaded().remove(T().token);
      T() = Tour{};
    }});

}  // namespace

}  // namespace Zell
