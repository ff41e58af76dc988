// leo15_0 played headless: the order of the cut-scene, its timing by the line and Mama's clips, and
// the exit.

#include "engine/render/SpriteRenderer.h"
#include "game/scenes/books/Books.h"
#include "game/testing/StorySceneTest.h"

using namespace game;

using MamaWakesUp = game::testing::StorySceneTest;

// Plays the whole cut-scene once and checks it at its stage changes. Expected times are not fixed
// numbers: they are built up from the recorded start and length of the spoken line, then from the
// lengths of Mama's two clips, so new recordings or clips do not break the test. The checks must
// stay in the order of the scene, because time only runs forward between them.
TEST_F(MamaWakesUp, TheLineThenMamasClipsTimeTheStepsAndTheChildrenFollowHerOut) {
  start("Leo15_0");
  leo15_0* s = leo15_0::instance.get();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(state("Mama", "sleep"));
  ASSERT_TRUE(waitFor([&] { return sound("hp-62") != nullptr; }, 5));
  EXPECT_NEAR(find("Tessa")->transform().position().x, 5.7f, 1e-3);
  EXPECT_NEAR(find("Ririre")->transform().position().x, 3.77f, 1e-3);
  EXPECT_TRUE(state("Tessa", "idle_talk"));
  const double line_end = sound("hp-62")->at + sound("hp-62")->length;

  ASSERT_TRUE(waitFor([&] { return s->current_stage == leo15_0::mama_wakes; }, 20));
  // Two frames at 60 per second are allowed, since a stage change is noticed on a frame and not at
  // the exact moment.
  EXPECT_NEAR(eng::Time::time(), line_end, 2.0 / 60);
  EXPECT_TRUE(state("Mama", "wake_up"));
  const float wake = find("Mama")->getComponent<eng::Animator>()->clipLength("wake_up");
  ASSERT_GT(wake, 0);
  ASSERT_TRUE(waitFor([&] { return s->current_stage == leo15_0::mama_gets_up; }, 20));
  EXPECT_NEAR(eng::Time::time(), line_end + wake, 2.0 / 60);
  EXPECT_TRUE(state("Mama", "get_up"));
  auto* blanket = find("Bed/Blanket")->getComponent<eng::SpriteRenderer>();
  auto* rail = find("Bed/Rail")->getComponent<eng::SpriteRenderer>();
  EXPECT_EQ(blanket->sortingLayerName(), "Default");
  EXPECT_EQ(blanket->sortingOrder(), 18);
  EXPECT_EQ(rail->sortingLayerName(), "Default");
  EXPECT_EQ(rail->sortingOrder(), 19);
  // Just over the 1 s that Mama's move out of bed takes.
  game->runSeconds(1.05);
  EXPECT_NEAR(find("Mama")->transform().position().y, -4.39f, 1e-3) << "down in front of the bed";
  // The blanket starts 2 s after the line and shrinks for 1.6 s; 0.05 s is slack.
  ASSERT_TRUE(waitFor([&] { return eng::Time::time() > line_end + 2 + 1.6 + 0.05; }, 20));
  EXPECT_EQ(countLog("MoveBlanket"), 1);
  EXPECT_NEAR(find("Bed/Blanket")->transform().localScale().x, 0.88f, 1e-3);

  const float get_up = find("Mama")->getComponent<eng::Animator>()->clipLength("get_up");
  const double sneak = line_end + wake + get_up;
  ASSERT_TRUE(waitFor([&] { return s->current_stage == leo15_0::sneaking; }, 20));
  EXPECT_TRUE(state("Mama", "sneak"));
  // The children turn 1.4 s into the sneaking. This stops at 1.35 s, and the 0.1 s run below
  // passes the turn.
  ASSERT_TRUE(waitFor([&] { return eng::Time::time() > sneak + 1.35; }, 20));
  EXPECT_GT(find("Tessa")->transform().localScale().x, 0) << "the children turn only when Mama is on her way";
  game->runSeconds(0.1);
  EXPECT_LT(find("Tessa")->transform().localScale().x, 0);
  EXPECT_LT(find("Ririre")->transform().localScale().x, 0);
  EXPECT_TRUE(state("Tessa", "walk"));
  EXPECT_FALSE(requested("leo15_1"));
  ASSERT_TRUE(waitFor([&] { return requested("leo15_1"); }, 10));
  // Three waits of 1.4 s in SneakOut make 4.2 s.
  EXPECT_NEAR(eng::Time::time() - sneak, 4.2, 2.0 / 60);
  EXPECT_NEAR(find("Mama")->transform().position().x, 4, 1e-3);
  EXPECT_EQ(countLog("LoadNextScene"), 1);
}
