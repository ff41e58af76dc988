// The parents' bedroom as shipped: the wardrobe answers a tap with a wiggle and a knock, and
// changes nothing the scene counts. (The sleeping parents lie inside the bed's target: a tap on
// them is a tap on the bed.)

#include "game/flow/TapWiggle.h"
#include "game/scenes/wakeup/WakeUp.h"
#include "game/testing/StorySceneTest.h"

using BedroomProps = game::testing::StorySceneTest;

TEST_F(BedroomProps, TheWardrobeKnocksWithoutChangingTheScene) {
  start("hp_g1_s1");
  ASSERT_TRUE(waitFor([] { return game::hp_g1_s1::instance != nullptr; }, 10));
  auto* script = game::hp_g1_s1::instance.get();
  ASSERT_TRUE(waitFor([&] { return script->current_stage == game::hp_g1_s1::children_jump_to_bed; }, 20));
  ASSERT_TRUE(eng::inject::tap("Wardrobe"));
  game->step(6);
  EXPECT_EQ(count("wood_knock"), 1);
  EXPECT_TRUE(find("Wardrobe")->getComponent<game::TapWiggle>()->wiggling());
  EXPECT_EQ(script->current_stage, game::hp_g1_s1::children_jump_to_bed) << "the children stay where they are";
  EXPECT_FALSE(script->isJumping);
}
