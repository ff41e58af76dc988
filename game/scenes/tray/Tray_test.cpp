// The breakfast tray, driven as a child plays it: the real scene file, real taps on the things.

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Inject.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"
#include "game/testing/StorySceneTest.h"
#include "game/scenes/tray/Tray.h"

using namespace game;
using game::testing::HeardSound;

namespace {

// Loads the scene before each test and keeps a plain pointer to its script, which is valid only
// while that scene is loaded.
class TrayTest : public game::testing::StorySceneTest {
 public:
  void SetUp() override {
    start("mj_g8_s1");
    s = mj_g8_s1::instance.get();
    ASSERT_NE(s, nullptr);
  }
  // Waits for exactly this stage, so a stage that has already passed runs into the time limit.
  bool reach(int stage, double seconds = 30) {
    return game->runUntil([&] { return s->current_stage == stage; }, seconds);
  }
  // Taps the cup and waits through Papa's two lines.
  void toTheCoffeeStep() {
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(reach(mj_g8_s1::stage_2));
    tap("cup");
    ASSERT_TRUE(reach(mj_g8_s1::stage_4));
  }
  eng::Color water() const { return s->water->color(); }
  // The tolerance of 0.001 is below one step of an 8-bit channel, 1/255 or about 0.0039, so
  // neighbouring colours still count as different.
  static bool same(eng::Color a, eng::Color b) {
    return std::abs(a.r - b.r) < 1e-3f && std::abs(a.g - b.g) < 1e-3f && std::abs(a.b - b.b) < 1e-3f &&
           std::abs(a.a - b.a) < 1e-3f;
  }

  mj_g8_s1* s = nullptr;
};

// One order of the two taps, with the water colour expected after each.
struct WaterCase {
  const char* name;
  const char* first;
  const char* second;
  eng::Color after_first;
  eng::Color after_second;
};

class TrayWater : public TrayTest, public ::testing::WithParamInterface<WaterCase> {};

TEST_P(TrayWater, TheWaterColourFollowsTheOrderOfTeapotAndCoffee) {
  const WaterCase& c = GetParam();
  toTheCoffeeStep();
  const eng::Color empty = water();
  EXPECT_FLOAT_EQ(empty.a, 0) << "the cup starts empty";
  tap(c.first);
  // Checked at 0.9 s, just before the 1 s delay ends, and again at 2.1 s, well after the change is
  // complete at 1.5 s.
  game->runSeconds(0.9);
  EXPECT_TRUE(same(water(), empty)) << "the colour waits a second";
  game->runSeconds(1.2);
  EXPECT_TRUE(same(water(), c.after_first));
  game->runSeconds(0.5);
  tap(c.second);
  game->runSeconds(2.1);
  EXPECT_TRUE(same(water(), c.after_second));
  EXPECT_TRUE(s->is_water_on_cup);
  EXPECT_TRUE(s->is_coffe_on_cup);
}

// With coffee first, the expected colour is still the transparent one, because coffee without
// water only sets a flag.
INSTANTIATE_TEST_SUITE_P(
    Orders, TrayWater,
    ::testing::Values(
        WaterCase{"TeapotThenCoffee", "teapot", "coffe", mj_g8_s1::kWaterColor, mj_g8_s1::kCoffeeColor},
        WaterCase{"CoffeeThenTeapot", "coffe", "teapot", eng::Color{1, 1, 1, 0}, mj_g8_s1::kCoffeeColor}),
    [](const auto& info) { return std::string(info.param.name); });

// Counts arrivals rather than taps: the milk and the second sugar are refused, so sugar, teapot
// and coffee bring the count to 3, and the spoon brings it to 4.
TEST_F(TrayTest, TessaSpeaksOnlyAfterTheFourthThingOfTheCoffeeStep) {
  toTheCoffeeStep();
  tap("milk");  // a later step: ignored
  tap("sugar");
  tap("sugar");  // once only
  tap("teapot");
  game->runSeconds(2.5);
  EXPECT_EQ(s->current_stage, mj_g8_s1::stage_5);
  tap("coffe");
  game->runSeconds(2.5);
  EXPECT_EQ(s->stage_5_count, 3);
  EXPECT_EQ(count("hp-31"), 0);
  EXPECT_EQ(s->current_stage, mj_g8_s1::stage_5);
  tap("spoon");
  // Long enough for the spoon to arrive, but too short for Tessa's line to end, which is why the
  // count is 4 while the stage is still 5.
  game->runSeconds(1.2);
  EXPECT_EQ(s->stage_5_count, 4);
  EXPECT_EQ(count("hp-31"), 1);
  EXPECT_EQ(s->current_stage, mj_g8_s1::stage_5) << "the stage moves on after Tessa's line";
  ASSERT_TRUE(reach(mj_g8_s1::stage_6, 10));
  EXPECT_EQ(s->stage_5_count, 4);
  // The early tap must not use up the milk's single start, or it could not be taken in stage 6.
  EXPECT_EQ(eng::GameObject::findByName("milk")->getComponent<MoveOnTray>()->number_of_starts, 0);
}

TEST_F(TrayTest, TheWholeTrayLeadsToBreakfastInBedWithItsProgressKey) {
  toTheCoffeeStep();
  for (const char* thing : {"teapot", "coffe", "sugar", "spoon"}) {
    tap(thing);
    // Longer than the 2 s of an animated thing, so each one has arrived before the next tap.
    game->runSeconds(2.2);
  }
  ASSERT_TRUE(reach(mj_g8_s1::stage_6));
  tap("milk");
  ASSERT_TRUE(reach(mj_g8_s1::stage_7));
  EXPECT_EQ(count("dh-18"), 1);
  tap("bun");
  // Refused, since the bun has already started; a second arrival must not disturb the ending.
  tap("bun");
  ASSERT_TRUE(game->runUntil([&] { return !switches.empty(); }, 20));
  EXPECT_EQ(switches, (std::vector<std::string>{"mj_g8_s2"}));
  EXPECT_EQ(prefs, (std::vector<std::string>{"Mg_g4"}));
  EXPECT_EQ(count("dh-20"), 1);
  EXPECT_FALSE(eng::GameObject::findByName("Tray")) << "Papa has taken the tray";
  // Entries 0 to 2 appear at the start, 5 after the four things, 3 after the milk and 4 after the
  // bun, so by now all six must be opaque.
  auto* list = s->paper.get();
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_FLOAT_EQ(list->child(i)->getComponent<eng::SpriteRenderer>()->color().a, 1) << "entry " << i;
}

TEST_F(TrayTest, WithoutActionTheHintRepeatsEveryTenSecondsAfterItsEndAndNotDuringPapasLines) {
  ASSERT_TRUE(reach(mj_g8_s1::stage_2));
  const HeardSound intro = heard({"dh-13"}).front();
  // Three hearings are the intro and two hints, which is why the hint counter below is expected to
  // be 2.
  ASSERT_TRUE(game->runUntil([&] { return count("dh-13") >= 3; }, 60));
  auto lines = heard({"dh-13"});
  const double frame = 1.0 / 60;
  // The first hint: 10 s after the intro began; when the intro is longer than that, the check
  // comes while the list is still being read (stage 1, no hint) and the next one 10 s later.
  const double first = intro.length < 10 ? 10.0 : intro.length + 10.0;
  EXPECT_NEAR(lines[1].at - intro.at, first, 3 * frame);
  // The wait starts when a hint ends, so a hint of 3 s would put the next one 13 s after its
  // start. The tolerance of three frames is 0.05 s.
  EXPECT_NEAR(lines[2].at - lines[1].at, 10.0 + lines[1].length, 3 * frame);
  EXPECT_EQ(s->hints, 2);

  tap("cup");
  ASSERT_TRUE(reach(mj_g8_s1::stage_4));
  // Stage 4 is set in the same call that restarts the hint wait, so this is the time the 10 s are
  // counted from.
  const double asked = eng::Time::time();
  EXPECT_EQ(heard({"dh-16", "dh-17"}).size(), 0u) << "no hint while Papa explains";
  ASSERT_TRUE(game->runUntil([&] { return !heard({"dh-16", "dh-17"}).empty(); }, 20));
  EXPECT_NEAR(heard({"dh-16", "dh-17"}).front().at - asked, 10.0, 3 * frame);
}

}  // namespace
