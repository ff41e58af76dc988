// The baking scenes, driven as a child plays them: the real scene files, real taps and drags.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Inject.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/tween/Tween.h"
#include "framework/SceneLoader.h"
#include "game/scenes/baking/Baking.h"
#include "game/testing/StorySceneTest.h"
#include "BuildPaths.h"

using namespace game;

namespace {

// The shared story-scene fixture; a drop here settles one frame after the last move.
class BakingTest : public game::testing::StorySceneTest {
 public:
  // Hides the base-class drag, so the tests here pass a path alone and share the same 6 and 1.
  void drag(const std::vector<eng::Vec3>& path) { StorySceneTest::drag(path, 6, 1); }
};
using Sound = game::testing::HeardSound;

// ---------------------------------------------------------------- the dough

template <class S>
S* reachDoughStage(BakingTest& t, int stage) {
  // Stages build on each other: asking for stage_3 also does the taps of stage_2, while asking for
  // stage_1 taps nothing. The result is null if the scene has not appeared within 5 s. ASSERT
  // cannot stand in a function that returns a value, so EXPECT is used and the callers check the
  // pointer.
  S* s = nullptr;
  EXPECT_TRUE(t.game->runUntil([&] { return (s = S::instance.get()) && s->current_stage == S::stage_1; }, 5));
  if (!s) return nullptr;
  if (stage >= S::stage_2)
    for (const char* name : {"Flour", "Milk", "Egg"}) t.tap(name);
  if (stage >= S::stage_3) {
    for (const char* name : {"Sugar", "Butter"}) t.tap(name);
    // Stage 3 comes some time after the second tap, so the game is played on until it is there
    // instead of being checked at once.
    EXPECT_TRUE(t.game->runUntil([&] { return s->current_stage == S::stage_3; }, 3));
  }
  return s;
}

// Taps the stage-2 pair too early and again after Flour, Milk and Egg. An early tap is dropped,
// not remembered: isTaped and both counters stay untouched, and the later tap on Sugar counts as
// the first. A failed ASSERT ends this helper but not the test that called it.
template <class S>
void stageTwoIngredientsWaitForTheThirdStageOneIngredient(BakingTest& t, const char* stage_2_line) {
  auto* s = reachDoughStage<S>(t, S::stage_1);
  ASSERT_NE(s, nullptr);
  auto* sugar = BakingTest::find("Sugar")->getComponent<Ingredient<S>>();
  t.tap("Sugar");
  t.tap("Butter");
  EXPECT_FALSE(sugar->isTaped);
  EXPECT_EQ(s->stage_1_count, 0);
  EXPECT_EQ(s->stage_2_count, 0);
  t.tap("Flour");
  t.tap("Milk");
  EXPECT_EQ(s->current_stage, S::stage_1);
  t.tap("Egg");
  EXPECT_EQ(s->current_stage, S::stage_2);
  EXPECT_EQ(t.count(stage_2_line), 1);
  t.tap("Sugar");
  EXPECT_TRUE(sugar->isTaped);
  EXPECT_EQ(s->stage_2_count, 1);
  // The ingredient flies in and shows in the bowl.
  t.game->runSeconds(1);
  EXPECT_TRUE(BakingTest::find("Bowl/In_Sugar")->activeSelf());
  t.tap("Butter");
  EXPECT_EQ(s->stage_2_count, 2);
  EXPECT_TRUE(t.game->runUntil([&] { return s->current_stage == S::stage_3; }, 1.1));
  EXPECT_TRUE(BakingTest::find("SpoonPlace/Spoon")->getComponent<StirringSpoon<S>>()->activated);
  EXPECT_FALSE(BakingTest::find("Bowl/In_Sugar")->activeSelf()) << "the mixture replaces the ingredients";
  EXPECT_TRUE(BakingTest::find("Bowl/Mix")->activeSelf());
}

TEST_F(BakingTest, StageTwoIngredientsDoNothingUntilTheThirdStageOneIngredientIsIn) {
  start("hp_g2_s2");
  stageTwoIngredientsWaitForTheThirdStageOneIngredient<hp_g2_s2>(*this, "mh-11");
}

TEST_F(BakingTest, StageTwoIngredientsDoNothingUntilTheThirdStageOneIngredientIsInTwin) {
  start("leo17_2");
  stageTwoIngredientsWaitForTheThirdStageOneIngredient<leo17_2>(*this, "mh-57");
  // Story 3's stage-1 ingredients go in silently; its stage-2 ones are heard.
  EXPECT_EQ(count("[||0.6, flour_puff]") + count("[||0.6, milk_pour]") + count("[||0.6, egg_crack]"), 0);
  // A list played in one call is recorded under a single name with its entries in brackets, so the
  // leading pause is part of the string to look for.
  EXPECT_EQ(count("[||0.6, sugar_sprinkle]"), 1);
}

// Holds the spoon three times: dragged far out, lifted over the bowl, then stirred to the end.
// mix_count runs on through all three, so the last hold needs just the strokes still missing.
template <class S>
void stirring(BakingTest& t) {
  auto* s = reachDoughStage<S>(t, S::stage_3);
  ASSERT_NE(s, nullptr);
  auto* spoon = BakingTest::find("SpoonPlace/Spoon")->getComponent<StirringSpoon<S>>();
  auto* bowl = Bowl<S>::instance.get();
  ASSERT_TRUE(spoon && bowl);
  const eng::Vec3 rest = spoon->transform().position();
  const eng::Vec3 grab = BakingTest::centre("SpoonPlace/Spoon");
  const eng::Vec3 in_bowl = BakingTest::centre("Bowl");
  // The spoon keeps the distance it had from the finger when pressed, and finger() undoes it. With
  // the spoon's position at (2, 1) and its picture's centre at (3, 0), off is (-1, 1), so bringing
  // the spoon to (0, 0) takes a finger at (1, -1).
  const eng::Vec3 off{rest.x - grab.x, rest.y - grab.y, 0};
  auto finger = [&](float head_x, float head_y) { return eng::Vec3{head_x - off.x, head_y - off.y, 0}; };

  t.press(grab);
  EXPECT_TRUE(spoon->focus);
  // Into the bowl, then small moves: each stays within 0.5 of the last counted x.
  const float x0 = in_bowl.x - 0.6f;
  t.moveTo(finger(x0, in_bowl.y));
  t.game->step(2);
  EXPECT_TRUE(spoon->inBowl);
  // Entering the bowl may count a stroke of its own, so the count is read here and the next checks
  // are relative to it.
  const int after_entering = bowl->mix_count;
  // The step from -0.3 to 0.45 is 0.75 long, yet both ends are within 0.5 of x0. It would count if
  // strokes were measured from the previous position instead of the last counted one.
  for (float dx : {0.2f, 0.4f, 0.1f, -0.3f, 0.45f, 0.0f}) t.moveTo(finger(x0 + dx, in_bowl.y));
  EXPECT_EQ(bowl->mix_count, after_entering) << "small moves count nothing";
  EXPECT_EQ(t.count("stirring"), after_entering) << "a stroke sounds, a small move does not";
  // Sweeps across count a stroke each, and each sounds.
  t.moveTo(finger(in_bowl.x + 0.6f, in_bowl.y));
  // From 0.6 left of the centre to 0.6 right is 1.2, well over 0.5; the way back is another 1.2.
  EXPECT_EQ(bowl->mix_count, after_entering + 1);
  t.moveTo(finger(in_bowl.x - 0.6f, in_bowl.y));
  EXPECT_EQ(bowl->mix_count, after_entering + 2);
  EXPECT_EQ(t.count("stirring"), after_entering + 2);
  // The tilt follows the spoon's local x in a straight line: 100 degrees at -1.3, 80 at 0 and 60
  // at 1.3.
  EXPECT_NEAR(spoon->Spoon->transform().localEulerAngles().z,
              (spoon->transform().localPosition().x + 1.3f) * -40 / 2.6f + 100, 0.01f);

  // Far out of the bowl: the spoon goes back to its rest place.
  t.moveTo(finger(in_bowl.x + 5, in_bowl.y + 2));
  // Focus is lost while the finger is still down; the release below ends a touch that no longer
  // holds the spoon.
  EXPECT_FALSE(spoon->focus);
  // The way home must be over before the next press, because grab was measured with the spoon at
  // rest.
  t.game->runSeconds(0.25);
  EXPECT_NEAR(spoon->transform().localPosition().x, StirringSpoon<S>::kRest.x, 1e-3);
  EXPECT_NEAR(spoon->transform().localPosition().y, StirringSpoon<S>::kRest.y, 1e-3);
  t.release(finger(in_bowl.x + 5, in_bowl.y + 2));

  // Lifting the finger does the same.
  t.press(grab);
  t.moveTo(finger(in_bowl.x, in_bowl.y));
  t.release(finger(in_bowl.x, in_bowl.y));
  EXPECT_FALSE(spoon->focus);
  t.game->runSeconds(0.25);
  EXPECT_NEAR(spoon->transform().localPosition().y, StirringSpoon<S>::kRest.y, 1e-3);
  EXPECT_NEAR(spoon->Spoon->transform().localEulerAngles().z, 0, 1e-3);

  // Stroke after stroke until the mixture is smooth: one stroke per picture and one more.
  t.press(grab);
  // Alternating between 0.6 and -0.6 makes each move after the first 1.2 long, so it counts as a
  // stroke. The limit of 20 moves keeps the loop from running forever if the stage does not
  // change.
  float side = 0.6f;
  for (int i = 0; i < 20 && s->current_stage == S::stage_3; ++i) {
    t.moveTo(finger(in_bowl.x + side, in_bowl.y));
    side = -side;
  }
  EXPECT_EQ(s->current_stage, S::stage_4);
  // Had a lift reset the count, more strokes would have sounded than strokesNeeded() asks for.
  EXPECT_EQ(bowl->mix_count, bowl->strokesNeeded());
  EXPECT_EQ(t.count("stirring"), bowl->strokesNeeded()) << "every stroke sounded, the finishing one too";
  EXPECT_TRUE(BakingTest::find("Bowl/Bubble")->activeSelf());
  EXPECT_EQ(t.count("mh-13"), 1);
  t.release(finger(in_bowl.x, in_bowl.y));

  // The bowl pours the dough into the form and the scene moves on.
  t.tap("Bowl");
  EXPECT_TRUE(t.game->runUntil([&] { return BakingTest::find("Form/Dough")->activeSelf(); }, 3));
  EXPECT_EQ(s->current_stage, S::stage_5);
  EXPECT_TRUE(t.game->runUntil([&] { return !t.switches.empty(); }, 1.5));
}

TEST_F(BakingTest, SmallSpoonMovesCountNothingSweepsCountStrokesAndTheSpoonGoesBackWhenDraggedOutOrLifted) {
  start("hp_g2_s2");
  stirring<hp_g2_s2>(*this);
  EXPECT_EQ(switches.back(), "hp_g2_s3");
}

TEST_F(BakingTest, TheTwinsSpoonStirsTheSameAndLeavesForItsOwnOven) {
  start("leo17_2");
  stirring<leo17_2>(*this);
  EXPECT_EQ(switches.back(), "leo17_3");
}

TEST_F(BakingTest, TheStageOneHintPulsesOnlyTheFirstThreeIngredientsStillOnTheTable) {
  start("hp_g2_s2");
  auto* s = reachDoughStage<hp_g2_s2>(*this, hp_g2_s2::stage_1);
  ASSERT_NE(s, nullptr);
  tap("Milk");
  // mh-7 may have been heard already as the opening line, so the wait is for one more than the
  // count so far.
  const int heard = count("mh-7");
  ASSERT_TRUE(game->runUntil([&] { return count("mh-7") > heard; }, 30));
  // Flour after 1 s, Milk (in the bowl) never, Egg after 3 s.
  game->runSeconds(1.1);
  // At 1.1 s Flour's turn has come and Egg's has not; at 3.1 s Egg's has. Milk being gone does not
  // bring Egg forward.
  EXPECT_TRUE(eng::tween::isTweening(find("Flour")));
  EXPECT_FALSE(eng::tween::isTweening(find("Egg")));
  game->runSeconds(2.0);
  EXPECT_TRUE(eng::tween::isTweening(find("Egg")));
  EXPECT_FALSE(eng::tween::isTweening(find("Milk")));
  EXPECT_FALSE(eng::tween::isTweening(find("Sugar"))) << "stage-2 ingredients are not part of the hint";
  // This is 4.6 s into the hint, 1.6 s after Egg began, so its pulse is over.
  game->runSeconds(1.5);
  EXPECT_NEAR(find("Egg")->transform().localScale().x, 1, 1e-3) << "it grows and shrinks back";
}

TEST_F(BakingTest, TheStageOneHintWaitsForMamasFirstLineToEnd) {
  start("hp_g2_s2");
  ASSERT_TRUE(game->runUntil([&] { return count("mh-7") >= 2; }, 40));
  const Sound* first = nullptr;
  const Sound* hint = nullptr;
  // The first match fills first and later ones go to hint. The run stopped once two had been
  // counted, so hint is the second.
  for (auto& s : sounds)
    if (s.name == "mh-7") (first ? hint : first) = &s;
  ASSERT_TRUE(first && hint);
  // The hint waits for the longer of 10 s and the line itself: after a line of 12 s it may not
  // come before 11.95 s, after one of 6 s not before 9.95 s.
  EXPECT_GE(hint->at - first->at, std::max(10.0f, first->length) - 0.05);
}

// ---------------------------------------------------------------- the oven

struct OvenCase {
  const char* scene;
  // Must have been heard exactly once by the time the door is open.
  const char* ready_line;
  const char* next;
};

// One test body serves both ovens: they differ in the spoken line and the next scene, not in their
// timing.
class OvenTest : public BakingTest, public ::testing::WithParamInterface<OvenCase> {};

TEST_P(OvenTest, TheCakeBakesForTheClipsLengthThenTheDoorOpensAndTheSceneMovesOn) {
  const OvenCase c = GetParam();
  start(c.scene);
  const Sound* hum = startingWith("plita");
  ASSERT_NE(hum, nullptr) << "the hum starts with the scene";
  // The times below are measured from the first hum, not from the loading of the scene.
  const double began = hum->at;
  ASSERT_NE(sound("flame"), nullptr) << "the gas lights as the oven starts";
  EXPECT_NEAR(sound("flame")->at, began, 2.0 / 60);
  EXPECT_EQ(count("flame"), 1);
  auto* flame = find("Oven/FlameHolder/Flame");
  // Plays up to 4.3 s after the hum began. The 4 s of baking are over but the 0.5 s after them are
  // not, so the flame must still pulse and the door must still be closed.
  game->runSeconds(began + 4.3 - eng::Time::time());
  EXPECT_TRUE(eng::tween::isTweening(flame)) << "the flame pulses while the cake bakes";
  EXPECT_GE(count("plita"), 2) << "the hum repeats back to back";
  EXPECT_TRUE(find("Oven/DoorClosed")->activeSelf());
  // About 1 s is left until the door is due at 5.3 s. The limit of 2 s only bounds the wait; the
  // moment itself is checked next.
  ASSERT_TRUE(game->runUntil([&] { return find("Oven/DoorOpened")->activeSelf(); }, 2));
  // Baking (4 s) + 0.5 s, then 0.8 s of switching off.
  EXPECT_NEAR(eng::Time::time() - began, 4 + 0.5 + 0.8, 0.1);
  EXPECT_FALSE(find("Oven/DoorClosed")->activeSelf());
  EXPECT_FALSE(flame->activeSelf());
  EXPECT_NEAR(find("Oven/Valve")->transform().localEulerAngles().z, 0, 1e-3);
  EXPECT_EQ(count(c.ready_line), 1);
  EXPECT_EQ(count("plita_2"), 1);
  // Counted with the door already open, then compared after the scene change, so a hum that went
  // on repeating would show up as a higher number.
  const int hums = count("plita");
  ASSERT_TRUE(game->runUntil([&] { return !switches.empty(); }, 10));
  EXPECT_TRUE(logged("LoadNextScene"));
  EXPECT_EQ(switches.back(), c.next);
  EXPECT_EQ(count("plita"), hums) << "the hum stops with the oven";
}

INSTANTIATE_TEST_SUITE_P(Twins, OvenTest,
                         ::testing::Values(OvenCase{"hp_g2_s3", "mh-14", "hp_g2_s4"},
                                           OvenCase{"leo17_3", "mh-58", "leo17_4"}));

TEST_F(BakingTest, TheKitchenIntroSaysItsLineAndMovesOnWhenItEnds) {
  for (auto [scene, line, next] : {std::tuple{"hp_g2_s1", "mh-6", "hp_g2_s2"}, std::tuple{"leo17_1", "mh-56", "leo17_2"}}) {
    // Each pass needs a game of its own, so the one from SetUp or from the previous pass is taken
    // down before start().
    TearDown();
    sounds.clear();
    // A switch left over from the first scene would satisfy the wait below at once, before the
    // second scene had said anything.
    switches.clear();
    start(scene);
    ASSERT_TRUE(game->runUntil([&] { return !switches.empty(); }, 15)) << scene;
    ASSERT_EQ(count(line), 1) << scene;
    const Sound* said = nullptr;
    for (auto& s : sounds)
      if (s.name == line) said = &s;
    // A line of 3 s that began at 0.5 s must be over first, so the switch may not come before 3.5
    // s, less the 0.05 s of tolerance.
    EXPECT_GE(eng::Time::time() + 0.05, said->at + said->length) << scene;
    EXPECT_EQ(switches.back(), next);
  }
}

// ---------------------------------------------------------------- the cake

template <class S>
void placeOnCake(BakingTest& t, const std::string& item) {
  // The finger lifts over the cake's centre, so the item takes whichever free spot of its kind is
  // nearest to that point.
  t.drag({BakingTest::centre(item), {1, 2, 0}, BakingTest::centre("Cake")});
}

TEST_F(BakingTest, AnItemReleasedOffTheCakeReturnsToThePlateAndOnTheCakeSnapsToTheNearestSpotOfItsKind) {
  start("hp_g2_s4");
  auto* cake = CakeController::instance.get();
  ASSERT_NE(cake, nullptr);
  auto* candle = find("Candle_1");
  const eng::Vec3 home = candle->transform().position();
  const float home_z = candle->transform().eulerAngles().z;
  ASSERT_GT(std::fabs(home_z), 1) << "the candles lie tilted on the plate";
  // The finger lifts at (-1, 3.5), which has to lie outside the cake's collider for this part to
  // mean anything.
  drag({centre("Candle_1"), {-1, 3, 0}, {-1, 3.5f, 0}});
  EXPECT_FALSE(candle->getComponent<MoveToCake>()->isOnCake);
  // The return takes 0.1 s, so after 0.12 s both position and tilt must be back.
  game->runSeconds(0.12);
  EXPECT_NEAR(candle->transform().position().x, home.x, 1e-3);
  EXPECT_NEAR(candle->transform().position().y, home.y, 1e-3);
  EXPECT_NEAR(candle->transform().eulerAngles().z, home_z, 1e-2);

  // Dropped right on a free decoration spot, the candle still takes the nearest candle spot.
  const eng::Vec2 deco = cake->decorations_positions[1];
  // Relies on the layout in the scene file: candle spot 1 is the candle spot nearest to decoration
  // spot 1. Moving the spots there can break this check without any change in the code.
  const eng::Vec2 nearest_candle = cake->candles_positions[1];
  drag({centre("Candle_1"), {deco.x, deco.y, 0}});
  EXPECT_TRUE(candle->getComponent<MoveToCake>()->isOnCake);
  EXPECT_NEAR(candle->transform().position().x, nearest_candle.x, 1e-4);
  EXPECT_NEAR(candle->transform().position().y, nearest_candle.y, 1e-4);
  EXPECT_NEAR(candle->transform().eulerAngles().z, 0, 1e-2) << "upright";
  EXPECT_EQ(cake->candle_count, 1);
  EXPECT_EQ(cake->banana_count, 0);
  EXPECT_EQ(cake->cake_count, 1);
  EXPECT_EQ(count("sveshi"), 1);
  // The spot is taken: the next candle dropped at the same place takes another one.
  drag({centre("Candle_2"), {deco.x, deco.y, 0}});
  // The same drop point must now give another spot, because the first was overwritten with the
  // taken mark.
  eng::Vec3 second = find("Candle_2")->transform().position();
  EXPECT_FALSE(std::fabs(second.x - nearest_candle.x) < 1e-3 && std::fabs(second.y - nearest_candle.y) < 1e-3);
  // An item on the cake stays there.
  drag({second, {-6, -2, 0}});
  // An item with isOnCake set ignores the touch, so the drag never takes hold of it.
  EXPECT_NEAR(find("Candle_2")->transform().position().x, second.x, 1e-4);
  // A decoration goes to a decoration spot.
  drag({centre("Cherry_1"), {nearest_candle.x, nearest_candle.y, 0}});
  eng::Vec3 cherry = find("Cherry_1")->transform().position();
  bool on_decoration_spot = false;
  for (auto& p : cake->decorations_positions) on_decoration_spot |= p.x == -100;  // one is taken
  EXPECT_TRUE(on_decoration_spot);
  EXPECT_LT(cherry.y, -0.5f);
  EXPECT_EQ(count("yabloki"), 1);
}

// Calls FindPostion directly with made-up spots, so the result does not depend on the scene's
// layout.
TEST_F(BakingTest, TwoSpotsAtTheSameDistanceGiveTheFirstListedAndASpotIsGivenOnce) {
  start("hp_g2_s4");
  auto* cake = CakeController::instance.get();
  ASSERT_NE(cake, nullptr);
  // From the probe at (0, 0) these are 1, 1 and 3 away: a tie between the first two, with the
  // third clearly farther.
  cake->candles_positions = {{-1, 0}, {1, 0}, {0, 3}};
  auto* probe = eng::GameObject::create("probe");
  probe->transform().setPosition({0, 0, 0});
  eng::Vec2 a = cake->FindPostion(*probe, true);
  EXPECT_FLOAT_EQ(a.x, -1);
  // The first spot is marked as taken by now, so the other half of the tie is given.
  eng::Vec2 b = cake->FindPostion(*probe, true);
  EXPECT_FLOAT_EQ(b.x, 1);
  EXPECT_FLOAT_EQ(cake->candles_positions[0].x, cake->zero_postion.x);
  // Spots 100 or more away are never chosen; without a free spot the item stays where it is.
  cake->candles_positions = {{0, 150}};
  probe->transform().setPosition({2, 1, 0});
  // The single spot is about 149 away from (2, 1), beyond the limit of 100, so the probe's own
  // position comes back.
  eng::Vec2 c = cake->FindPostion(*probe, true);
  EXPECT_FLOAT_EQ(c.x, 2);
  EXPECT_FLOAT_EQ(c.y, 1);
  EXPECT_TRUE(logged("CakeController: no free candle spot for probe"));
  // The third call found no spot but is counted all the same.
  EXPECT_EQ(cake->candle_count, 3);
}

// The nozzle's offset from the finger while the bag is held (measured from the live bag).
template <class S>
eng::Vec3 nozzleOffset(BakingTest& t, eng::Vec3 finger) {
  auto* bag = BakingTest::find("BagPlace/Bag")->getComponent<PipingBag<S>>();
  eng::Vec3 n = bag->overlap_point->transform().position();
  (void)t;
  // This holds only once the picture has finished its move to the drawing place, so callers first
  // keep the bag still for a few frames.
  return {n.x - finger.x, n.y - finger.y, 0};
}

// Draws the line in both directions and leaves it unfinished twice, by leaving the area and by
// lifting, before finishing it. The direction is decided by the nozzle but the length by the
// finger, so the expected fills subtract d.x.
template <class S>
void creamDirection(BakingTest& t) {
  auto* bag = BakingTest::find("BagPlace/Bag")->getComponent<PipingBag<S>>();
  auto* line = BakingTest::find("Cake/Cream/Line")->getComponent<eng::ui::Image>();
  const eng::Vec3 area = BakingTest::centre("CreamArea");
  eng::Vec3 grab = BakingTest::centre("BagPlace/Bag");
  t.press(grab);
  ASSERT_TRUE(bag->focus);
  // A point 4 above the area keeps the nozzle out of the cream while its offset is measured;
  // otherwise drawing would start too early.
  eng::Vec3 above{grab.x, area.y + 4, 0};
  t.moveTo(above);
  t.game->step(8);  // the picture settles at its drawing place
  const eng::Vec3 d = nozzleOffset<S>(t, above);
  auto finger = [&](float nozzle_x, float nozzle_y) { return eng::Vec3{nozzle_x - d.x, nozzle_y - d.y, 0}; };

  // Nozzle below x 0.5: left to right.
  t.moveTo(finger(0.3f, area.y));
  EXPECT_TRUE(bag->start_draw_cream);
  EXPECT_TRUE(bag->is_left_to_right);
  EXPECT_EQ(line->fill_origin, 0);
  t.moveTo(finger(1.7f, area.y));
  // With d.x at 0.2, say, a nozzle at 1.7 means a finger at 1.5 and a fill of 1.5 / 4.25, about
  // 0.35.
  EXPECT_NEAR(line->fillAmount(), (1.7f - d.x) / 4.25f, 1e-3);
  // Two moves drew, but the sound is not started again while it is still running.
  EXPECT_EQ(t.count("kpem"), 1);
  // Out of the cream area: the line is cleared.
  t.moveTo(finger(1.7f, area.y + 3));
  EXPECT_FALSE(bag->start_draw_cream);
  EXPECT_FLOAT_EQ(line->fillAmount(), 0);
  // Back in at 0.5 or more: right to left, chosen afresh.
  t.moveTo(finger(3.0f, area.y));
  EXPECT_TRUE(bag->start_draw_cream);
  EXPECT_FALSE(bag->is_left_to_right);
  EXPECT_EQ(line->fill_origin, 1);
  // With the same d.x of 0.2 the finger is at 2.8, which leaves 1 - 2.8 / 4.25, about 0.34.
  EXPECT_NEAR(line->fillAmount(), 1 - (3.0f - d.x) / 4.25f, 1e-3);
  // Lifted before 80 %: cleared, the bag goes back.
  t.release(finger(3.0f, area.y));
  EXPECT_FLOAT_EQ(line->fillAmount(), 0);
  // The bag is put back at once, not moved over time, so no frames need to pass before this check.
  EXPECT_NEAR(bag->transform().localPosition().x, PipingBag<S>::kRest.x, 1e-4);
  EXPECT_FALSE(bag->cream_line_is_full);

  // Drawn past 80 %: full, counted once, and it stays.
  t.press(grab);
  t.moveTo(above);
  t.game->step(8);
  // Small steps from the right let the fill grow until it passes 0.8. With d.x at 0.2 that happens
  // at a nozzle x of 1.0, where the fill is 1 - 0.8 / 4.25, about 0.81.
  for (float x = 3.4f; x >= 0.3f; x -= 0.4f) t.moveTo(finger(x, area.y));
  EXPECT_TRUE(bag->cream_line_is_full);
  EXPECT_FLOAT_EQ(line->fillAmount(), 1);
  EXPECT_EQ(Cake<S>::instance->cake_count, 1);
  // Leaving the area and lifting both cleared the unfinished line above; a full one must survive
  // both and must not be counted again.
  t.moveTo(finger(0.3f, area.y + 3));
  t.release(finger(0.3f, area.y + 3));
  EXPECT_FLOAT_EQ(line->fillAmount(), 1);
  EXPECT_EQ(Cake<S>::instance->cake_count, 1);
}

TEST_F(BakingTest, TheCreamDirectionComesFromTheNozzleAndLeavingTheAreaClearsTheLine) {
  start("hp_g2_s4");
  creamDirection<hp_g2_s4>(*this);
}

TEST_F(BakingTest, TheTwinsCreamLineWorksTheSame) {
  start("leo17_4");
  creamDirection<leo17_4>(*this);
}

TEST_F(BakingTest, TheHintLeavesOutTheFinishedInstructionsAndNeverTheOpeningTwice) {
  start("hp_g2_s4");
  // Four candles are enough: the candle instruction is dropped from the fourth on, although the
  // cake takes five.
  for (const char* c : {"Candle_1", "Candle_2", "Candle_3", "Candle_4"}) placeOnCake<hp_g2_s4>(*this, c);
  ASSERT_EQ(CakeController::instance->candle_count, 4);
  auto hint = [&]() -> const Sound* {
    for (auto& s : sounds)
      if (s.name.rfind("[||0.001, ||0.001", 0) == 0) return &s;
    return nullptr;
  };
  ASSERT_TRUE(game->runUntil([&] { return hint() != nullptr; }, 60));
  // Entries 0 and 1 are the opening and entry 2 is about the candles; those three became the
  // shortest pause. The others keep their text and place, as no decoration or cream is on the
  // cake.
  EXPECT_EQ(hint()->name, "[||0.001, ||0.001, ||0.001, ||0.2, mh-16, ||0.2, mh-20, ||0.1, mh-17, mh-19]");
  EXPECT_EQ(hint()->group, "FX");
  // It came after the opening instructions were over.
  EXPECT_NE(startingWith("[mh-15"), nullptr);
}

struct CakeCase {
  const char* scene;
  // Has to be found in prefs after the last piece of work.
  const char* progress;
  const char* next;
};

class CakeTest : public BakingTest, public ::testing::WithParamInterface<CakeCase> {};

// Does the five candles and four decorations first and the cream last, so the line is the tenth
// piece. No switch may have happened at nine.
template <class S>
void decorateEverything(BakingTest& t) {
  for (int i = 1; i <= 5; ++i) placeOnCake<S>(t, "Candle_" + std::to_string(i));
  for (const char* f : {"Strawberry_1", "Cherry_1", "Strawberry_2", "Cherry_2"}) placeOnCake<S>(t, f);
  EXPECT_EQ(Cake<S>::instance->cake_count, 9);
  EXPECT_TRUE(t.switches.empty());
  const eng::Vec3 area = BakingTest::centre("CreamArea");
  eng::Vec3 grab = BakingTest::centre("BagPlace/Bag");
  t.press(grab);
  eng::Vec3 above{grab.x, area.y + 4, 0};
  t.moveTo(above);
  t.game->step(8);
  const eng::Vec3 d = nozzleOffset<S>(t, above);
  // Starting at a nozzle x of 0, below 0.5, draws from left to right. The line is full once the
  // finger is past 3.4, which is 0.8 of 4.25.
  for (float x = 0.0f; x <= 4.0f; x += 0.4f) t.moveTo({x - d.x, area.y - d.y, 0});
  t.release({4 - d.x, area.y - d.y, 0});
}

TEST_P(CakeTest, TheTenthPieceOfWorkWritesTheProgressAndMovesOn) {
  const CakeCase c = GetParam();
  start(c.scene);
  // The scene is known by name at run time, but the helper needs it as a type, so the name picks
  // the instantiation.
  if (std::string(c.scene) == "hp_g2_s4") decorateEverything<hp_g2_s4>(*this);
  else decorateEverything<leo17_4>(*this);
  // The switch comes 0.5 s after the tenth piece, so a wait of 1 s is enough.
  ASSERT_TRUE(game->runUntil([&] { return !switches.empty(); }, 1));
  EXPECT_EQ(switches.back(), c.next);
  EXPECT_NE(std::find(prefs.begin(), prefs.end(), c.progress), prefs.end());
  EXPECT_TRUE(logged("cake_count= 10"));
}

INSTANTIATE_TEST_SUITE_P(Twins, CakeTest,
                         ::testing::Values(CakeCase{"hp_g2_s4", "Hp_g3", "hp_g3_s1"},
                                           CakeCase{"leo17_4", "Leo_g4", "leo18_0"}));

TEST_F(BakingTest, TheTwinsHintPlaysInTheVoiceGroupWithItsOwnDecorationLine) {
  start("leo17_4");
  ASSERT_TRUE(game->runUntil([&] {
    for (auto& s : sounds)
      if (s.name.rfind("[||0.001", 0) == 0) return true;
    return false;
  }, 60));
  for (auto& s : sounds) {
    // The opening and the other sounds are passed over; what remains are the hints, recognised by
    // their silenced first entry.
    if (s.name.rfind("[||0.001", 0) != 0) continue;
    EXPECT_EQ(s.group, "VOICE");
    EXPECT_NE(s.name.find("mh-18"), std::string::npos);
    EXPECT_EQ(s.name.find("mh-20"), std::string::npos);
  }
  const Sound* opening = startingWith("[mh-15");
  ASSERT_NE(opening, nullptr);
  EXPECT_EQ(opening->group, "FX") << "the opening instructions";
  // Nobody interrupted Mama: the first hint waits for her instructions to end.
  const Sound* hint = startingWith("[||0.001");
  // The hint is due 10 + 5 s into the scene but also waits for the opening: one that starts at 0
  // and lasts 20 s moves it to 20 s.
  EXPECT_GE(hint->at + 0.05, std::max(15.0, opening->at + opening->length));
}

}  // namespace
