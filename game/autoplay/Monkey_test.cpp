// The monkey child on the real game: it never confirms leaving through the quit menu (the run lasts
// its whole time) and, as a child who also plays, gets into the story it was given.

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/Scenes.h"
#include "game/autoplay/ScriptedChild.h"
#include "game/flow/StoryChains.h"

TEST(MonkeyChildTest, StaysInTheGameAndGetsIntoTheStory) {
  constexpr double kSeconds = 150;
  for (std::uint32_t seed : {7u, 11u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    eng::testing::HeadlessGame::Options o;
    o.seed = seed;
    o.tweak = [](eng::EngineConfig& c) {
      c.autoplay = "monkey";
      c.story = 0;
      c.max_seconds = kSeconds;
    };
    eng::testing::HeadlessGame game(o);
    ASSERT_TRUE(game.ok());
    bool quit = false;
    for (int frame = 0; frame < static_cast<int>(kSeconds * 60) + 600 && !quit; ++frame) quit = !eng::Engine::step();
    ASSERT_TRUE(quit);
    EXPECT_GE(eng::Time::time() + 0.1, kSeconds) << "the run ended early: the monkey left the game";
    EXPECT_EQ(eng::Engine::exitCode(), 0);
    int story_scenes = 0;
    for (const auto& link : game::storyChain(0).links) story_scenes += game::child::visits(Zell::sceneName(link.scene));
    EXPECT_GT(story_scenes, 0) << "the monkey never entered a scene of its story";
  }
}
