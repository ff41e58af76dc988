/*
 * Sets up a game with a given screen size and walks the build list, reporting the scenes that stay
 * active.
 */
#include "tests/support/EveryScene.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace fbtest {

eng::testing::HeadlessGame::Options screenOptions(int width, int height) {
  eng::testing::HeadlessGame::Options o;
  // Captured by value, since the tweak is called after this function's parameters are gone.
  o.tweak = [width, height](eng::EngineConfig& c) {
    c.width = width;
    c.height = height;
  };
  return o;
}

int visitEveryScene(eng::testing::HeadlessGame& game, double seconds, const std::function<void(const std::string&)>& visit) {
  int visited = 0;
  for (const std::string& name : eng::SceneManager::buildList()) {
    if (name == "InitScene") continue;
    eng::SceneManager::loadScene(name);
    game.runSeconds(seconds);
    if (eng::SceneManager::activeSceneName() != name) continue;
    ++visited;
    visit(name);
  }
  return visited;
}

}  // namespace fbtest
