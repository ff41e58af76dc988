// Every story scene of the build list carries the pause button with its panel and leaves for the
// selector on the back key. The list is read from the build, so each new scene is covered as it lands.

#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Trace.h"
#include "engine/input/Inject.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/pause/PauseManager.h"
#include "tests/support/SettledIn.h"
#include "BuildPaths.h"

namespace {

// The scenes of the build list that belong to a story: all but the bootstrap, the menus and the circus
// (which has its own back button).
std::vector<std::string> storyScenes() {
  std::ifstream in(std::string(FB_SOURCE_ASSETS) + "/scenes/build.json");
  const auto build = nlohmann::json::parse(in, nullptr, false);
  std::vector<std::string> out;
  if (!build.is_object() || !build.contains("scenes")) return {"missing build list"};
  for (const auto& name : build["scenes"]) {
    const std::string n = name.get<std::string>();
    if (n != "InitScene" && n != "ChoosBithday" && n != "MainMenu" && n != "Circus") out.push_back(n);
  }
  return out;
}

void tapUI(const char* path) {
  auto* go = eng::GameObject::findByPath(path);
  ASSERT_NE(go, nullptr) << path;
  auto* rect = go->getComponent<eng::ui::RectTransform>();
  auto* canvas = go->getComponentInParent<eng::ui::Canvas>();
  ASSERT_TRUE(rect && canvas) << path;
  auto c = rect->worldCorners();
  eng::inject::tapScreen(canvas->rootCanvas()->worldToScreen((c[0] + c[2]) * 0.5f));
}

class StoryScenePauseTest : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(StoryScenePauseTest, ThePauseButtonPausesAndResumesAndTheBackKeyLeavesForTheSelector) {
  const std::string scene = GetParam();
  std::vector<std::string> switches;
  const int token = eng::trace::addListener([&](const nlohmann::json& e) {
    if (e["ev"] == "switch_request") switches.push_back(e.value("target", ""));
  });
  {
    eng::testing::HeadlessGame::Options o;
    o.start_scene = scene;
    eng::testing::HeadlessGame game(o);
    ASSERT_TRUE(game.ok());
    ASSERT_TRUE(game.runUntil(fbtest::settledIn(scene), 10));
    game.runSeconds(0.5);

    tapUI("PauseButton/Pause");
    game.step(3);
    EXPECT_TRUE(Zell::PauseManager::game_paused()) << "the pause button pauses the game";
    auto* panel = eng::GameObject::findByPath("PauseButton/PausePanel/Panel");
    ASSERT_NE(panel, nullptr);
    game.step(40);  // the panel's animation runs in real time
    EXPECT_TRUE(panel->activeInHierarchy());

    tapUI("PauseButton/PausePanel/Panel/Resume");
    game.step(40);
    EXPECT_FALSE(Zell::PauseManager::game_paused()) << "resume goes on with the scene";

    switches.clear();
    eng::inject::key(eng::Key::Back);
    game.step(5);
    EXPECT_NE(std::find(switches.begin(), switches.end(), "ChoosBithday"), switches.end())
        << "the back key leaves for the selector";
  }
  eng::trace::removeListener(token);
}

INSTANTIATE_TEST_SUITE_P(BuiltStoryScenes, StoryScenePauseTest, ::testing::ValuesIn(storyScenes()),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });
