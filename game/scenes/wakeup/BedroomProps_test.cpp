// The parents' bedroom as shipped: the wardrobe answers a tap with a wiggle and a knock, and
// changes nothing the scene counts. (The sleeping parents lie inside the bed's target: a tap on
// them is a tap on the bed.)

#include <gtest/gtest.h>

#include "engine/core/Trace.h"
#include "engine/input/Inject.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"
#include "game/flow/TapWiggle.h"
#include "game/scenes/wakeup/WakeUp.h"

TEST(BedroomProps, TheWardrobeKnocksWithoutChangingTheScene) {
  int knocks = 0;
  const int token = eng::trace::addListener([&](const nlohmann::json& e) {
    if (e["ev"] == "sound" && e.value("name", "") == "wood_knock") ++knocks;
  });
  {
    eng::testing::HeadlessGame::Options o;
    o.start_scene = "hp_g1_s1";
    eng::testing::HeadlessGame game(o);
    ASSERT_TRUE(game.ok());
    ASSERT_TRUE(game.runUntil([] { return game::hp_g1_s1::instance && !Zell::SceneLoader::in_transition(); }, 10));
    auto* script = game::hp_g1_s1::instance.get();
    ASSERT_TRUE(game.runUntil([&] { return script->current_stage == game::hp_g1_s1::children_jump_to_bed; }, 20));
    ASSERT_TRUE(eng::inject::tap("Wardrobe"));
    game.step(6);
    EXPECT_EQ(knocks, 1);
    EXPECT_TRUE(eng::GameObject::findByName("Wardrobe")->getComponent<game::TapWiggle>()->wiggling());
    EXPECT_EQ(script->current_stage, game::hp_g1_s1::children_jump_to_bed) << "the children stay where they are";
    EXPECT_FALSE(script->isJumping);
  }
  eng::trace::removeListener(token);
}
