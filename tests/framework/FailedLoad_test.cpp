// A scene of the build whose file is missing or broken: the loader uncovers the scene the child was
// in at once (from the bootstrap scene it goes to the main menu), and the run's exit code says so.

#include "tests/framework/FrameworkFixture.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

using Zell::SceneLoader;
using Zell::Scenes;
using Zell::TransitionMethod;
using fbtest::FrameworkTest;

namespace {

// The framework's scenes, under a build list that also names a broken file and a missing one.
void withBrokenScenes(eng::EngineConfig& c) {
  c.asset_roots = {std::filesystem::path(FB_TEST_FIXTURES) / "reliable" / "brokenload",
                   std::filesystem::path(FB_TEST_FIXTURES) / "framework"};
}

}  // namespace

TEST_F(FrameworkTest, AFailedLoadGoesBackAtOnceAndLaterSwitchesWork) {
  struct Case {
    Scenes target;
    TransitionMethod method;
  };
  for (auto c : {Case{Scenes::hp_g1_s1, TransitionMethod::Tween}, Case{Scenes::hp_g1_s1, TransitionMethod::None},
                 Case{Scenes::Circus, TransitionMethod::Tween}}) {
    std::string name(Zell::sceneName(c.target));
    SCOPED_TRACE(name);
    game.reset();  // one engine at a time
    errors.clear();
    start(withBrokenScenes);
    ASSERT_TRUE(settleOn("MainMenu"));
    EXPECT_EQ(eng::Engine::exitCode(), 0);
    SceneLoader::SwitchToScene(c.target, c.method);
    // Two fades of the configured length at most: never the old ten seconds under a covered screen.
    ASSERT_TRUE(game->runUntil([] { return !SceneLoader::in_transition(); }, 2.5));
    EXPECT_EQ(eng::SceneManager::activeSceneName(), "MainMenu");
    EXPECT_EQ(SceneLoader::target_scene(), Scenes::MainMenu);
    EXPECT_EQ(countErrors("SceneLoader: the scene " + name + " failed to load; back to MainMenu"), 1);
    EXPECT_EQ(eng::SceneManager::failedLoads(), 1);
    EXPECT_EQ(eng::Engine::exitCode(), eng::Engine::kExitSceneLoadFailed);
    SceneLoader::SwitchToScene(Scenes::ChoosBithday);
    EXPECT_TRUE(settleOn("ChoosBithday"));
  }
}

TEST_F(FrameworkTest, AFailedFirstSceneLeadsToTheMainMenuAndTheRunSaysSo) {
  start([](eng::EngineConfig& c) {
    withBrokenScenes(c);
    c.start_scene = "hp_g1_s1";
    c.until_scene = "MainMenu";
  });
  // The run reaches its --until-scene, and still ends with the failure's own code.
  bool quit = false;
  for (int frame = 0; frame < 60 * 10 && !quit; ++frame) quit = !eng::Engine::step();
  ASSERT_TRUE(quit);
  EXPECT_EQ(eng::SceneManager::activeSceneName(), "MainMenu");
  EXPECT_EQ(countErrors("SceneLoader: the scene hp_g1_s1 failed to load; going to the main menu"), 1);
  EXPECT_EQ(eng::Engine::exitCode(), eng::Engine::kExitSceneLoadFailed);
}
