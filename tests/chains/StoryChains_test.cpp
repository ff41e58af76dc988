// Every story walked by the scripted child from the frame scene to its closing line, checking each
// switch and each progress key against the chain table. A scene that is not built yet ends the walk
// with a skip that names it, never a pass.

#include <gtest/gtest.h>

#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Trace.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"
#include "game/flow/GlobalVariables.h"
#include "game/flow/StoryChains.h"

namespace {

bool built(Zell::Scenes scene) {
  std::string name(Zell::sceneName(scene));
  return eng::SceneManager::buildIndexOf(name) >= 0 && eng::SceneFileLoader::findSceneFile(name).has_value();
}

class StoryChainTest : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(StoryChainTest, TheScriptedChildWalksTheChainToTheClosingLine) {
  const int story = GetParam();
  const game::StoryChain& chain = game::storyChain(story);
  std::vector<std::string> switches;
  std::vector<std::string> keys;
  bool closing_heard = false;
  int token = eng::trace::addListener([&](const nlohmann::json& e) {
    if (e["ev"] == "switch_request" && e["result"] == "accepted") switches.push_back(e["target"]);
    if (e["ev"] == "pref" && e["value"] == 1) keys.push_back(e["key"]);
    if (e["ev"] == "sound" && e["name"] == chain.closing) closing_heard = true;
  });
  eng::testing::HeadlessGame::Options o;
  o.start_scene = "CharacterSelection";
  o.tweak = [story](eng::EngineConfig& c) {
    c.autoplay = "normal";
    c.story = story;
  };
  eng::testing::HeadlessGame game(o);
  ASSERT_TRUE(game.ok());
  game::GlobalVariables::birthday_id = story;
  ASSERT_TRUE(game.runUntil([] { return Zell::SceneLoader::IsSceneActive("CharacterSelection"); }, 5));
  game::GlobalVariables::birthday_id = story;  // as the selector left it

  std::string skip;
  Zell::Scenes first = chain.links.front().scene;
  for (const auto& link : chain.links) {
    std::string scene(Zell::sceneName(link.scene));
    if (!built(link.scene)) {
      skip = scene;
      break;
    }
    ASSERT_TRUE(game.runUntil([&] { return Zell::SceneLoader::IsSceneActive(scene); }, 60)) << "never reached " << scene;
    switches.clear();
    keys.clear();
    std::string next(Zell::sceneName(link.next));
    ASSERT_TRUE(game.runUntil([&] { return !switches.empty(); }, 240)) << scene << " never left";
    EXPECT_EQ(switches.front(), next) << scene << " went elsewhere";
    for (const char* key : link.progress) {
      EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << scene << " did not write " << key;
      EXPECT_EQ(eng::Prefs::getInt(key), 1) << key;
    }
  }
  if (skip.empty()) {
    // Back in the frame scene: the closing line, then the selector.
    switches.clear();
    ASSERT_TRUE(game.runUntil([] { return Zell::SceneLoader::IsSceneActive("ChoosBithday"); }, 60));
    EXPECT_TRUE(closing_heard) << "story " << story << " closed without " << chain.closing;
    game.step(2);  // the selector resets the story when it starts, the frame after it became active
    EXPECT_EQ(game::GlobalVariables::birthday_id, 0);
  }
  eng::trace::removeListener(token);
  if (!skip.empty()) {
    GTEST_SKIP() << "story " << story << ": scene " << skip << " is not built yet (the walk began at "
                 << Zell::sceneName(first) << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Stories, StoryChainTest, ::testing::Values(0, 1, 2, 3));

TEST(StoryChainTableTest, EveryChainEndsInTheFrameSceneAndLinksUp) {
  for (const auto& chain : game::storyChains()) {
    ASSERT_FALSE(chain.links.empty());
    EXPECT_EQ(chain.links.back().next, Zell::Scenes::CharacterSelection) << chain.story;
    for (std::size_t i = 0; i + 1 < chain.links.size(); ++i)
      EXPECT_EQ(chain.links[i].next, chain.links[i + 1].scene) << "story " << chain.story << " link " << i;
  }
}
