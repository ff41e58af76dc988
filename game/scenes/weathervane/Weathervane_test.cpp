// The weathervane scenes played headless: the roof camera, and Papa's homecoming whose dialogue
// starts once however it is reached.

#include "engine/core/Prefs.h"
#include "game/flow/GlobalVariables.h"
#include "game/testing/StorySceneTest.h"
#include "game/scenes/weathervane/Weathervane.h"

using namespace game;
using game::testing::HeardSound;

using BrokenWeathervane = game::testing::StorySceneTest;

TEST_F(BrokenWeathervane, TheRoofCameraShowsForOneSecondBetweenMamasLines) {
  start("leo18_0");
  leo18_0* s = leo18_0::instance.get();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(find("cam1")->activeSelf());
  EXPECT_FALSE(find("cam2")->activeSelf());
  ASSERT_TRUE(waitFor([&] { return s->current_stage == leo18_0::roof_shown; }, 30));
  const HeardSound* mh60 = sound("mh-60");
  ASSERT_NE(mh60, nullptr);
  ASSERT_NE(sound("hp-75"), nullptr);
  EXPECT_NEAR(mh60->at, sound("hp-75")->at + sound("hp-75")->length, 2.0 / 60);
  EXPECT_NEAR(eng::Time::time(), mh60->at + mh60->length, 2.0 / 60);
  EXPECT_FALSE(find("cam1")->activeSelf());
  EXPECT_TRUE(find("cam2")->activeSelf());
  EXPECT_EQ(sound("mh-61"), nullptr);

  ASSERT_TRUE(waitFor([&] { return sound("mh-61") != nullptr; }, 3));
  EXPECT_NEAR(sound("mh-61")->at - (mh60->at + mh60->length), 1.0, 2.0 / 60);
  EXPECT_TRUE(find("cam1")->activeSelf());
  EXPECT_FALSE(find("cam2")->activeSelf());
  EXPECT_TRUE(state("Mama", "idle_talk"));
  ASSERT_TRUE(waitFor([&] { return requested("leo18_1"); }, 20));
  EXPECT_NEAR(eng::Time::time(), sound("mh-61")->at + sound("mh-61")->length, 2.0 / 60);
}

using PapaComesHome = game::testing::StorySceneTest;

// Papa's eating animation and the 1 s step both lead to the dialogue: it starts once, at the first.
TEST_F(PapaComesHome, TheDialogueStartsOnceWhicheverOfTheStepAndPapasAnimationComesFirst) {
  start("leo18_2");
  leo18_2* s = leo18_2::instance.get();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(waitFor([&] { return state("Papa", "eat"); }, 30));
  const double eating = eng::Time::time();
  EXPECT_NEAR(find("Papa")->transform().position().x, 1.664f, 1e-3);
  EXPECT_NEAR(find("Main Camera")->getComponent<eng::Camera>()->orthographicSize(), 4.5f, 1e-3);
  ASSERT_TRUE(waitFor([&] { return sound("dh-39") != nullptr; }, 3));
  EXPECT_LE(sound("dh-39")->at - eating, 1.0 + 1.0 / 60);
  game->runSeconds(2);
  EXPECT_EQ(s->leo_say_1_calls, 2) << "both the animation and the step arrived";
  EXPECT_EQ(count("dh-39"), 1);
  // The animation keeps calling while Papa eats: still one dialogue.
  s->LeoSay_1();
  ASSERT_TRUE(waitFor([&] { return requested("CharacterSelection"); }, 90));
  EXPECT_EQ(count("dh-39"), 1);
  EXPECT_EQ(count("mh-65"), 1);
  EXPECT_EQ(count("dh-42"), 1);
  EXPECT_EQ(count("mh-29"), 3) << "Mama laughs three times";
  EXPECT_EQ(GlobalVariables::birthday_id, 7);
}

TEST_F(PapaComesHome, TheLaughsComeOnTimeAndTheStoryEndsWithBirthdaySeven) {
  start("leo18_2");
  ASSERT_TRUE(waitFor([&] { return requested("CharacterSelection"); }, 120));
  const HeardSound* mh65 = sound("mh-65");
  ASSERT_NE(mh65, nullptr);
  // The children laugh when Mama's line ends; Papa goes on a second later.
  EXPECT_NEAR(sound("mh-30", 0)->at, mh65->at + mh65->length, 2.0 / 60);
  EXPECT_NEAR(sound("dh-40")->at - sound("mh-30", 0)->at, 1.0, 2.0 / 60);
  // One second after Papa's last bite, everybody laughs; two seconds later his last line.
  const HeardSound* dh41 = sound("dh-41");
  EXPECT_NEAR(sound("mh-31", 0)->at - (dh41->at + dh41->length), 1.0, 2.0 / 60);
  EXPECT_NEAR(sound("dh-42")->at - sound("mh-31", 0)->at, 2.0, 2.0 / 60);
  const HeardSound* dh42 = sound("dh-42");
  EXPECT_NEAR(sound("mh-31", 1)->at, dh42->at + dh42->length, 2.0 / 60);
  EXPECT_NEAR(eng::Time::time() - sound("mh-31", 1)->at, 1.4, 2.0 / 60);
  EXPECT_EQ(GlobalVariables::birthday_id, 7);
}
