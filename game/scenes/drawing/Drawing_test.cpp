// The card scenes, driven as a child plays them: the real scene files, real taps and drags.

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Inject.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/tween/Tween.h"
#include "framework/SceneLoader.h"
#include "game/scenes/drawing/Drawing.h"
#include "game/testing/StorySceneTest.h"

using namespace game;

namespace {

using CardTest = game::testing::StorySceneTest;

// ---------------------------------------------------------------- paper and pencils

TEST_F(CardTest, TheCleanSheetIsTakenOnceEvenWhenTappedAgainInFlight) {
  start("mj_g6_s1");
  mj_g6_s1* s = nullptr;
  // Sheets react only in stage_1, which opens after two spoken lines, so a tap before this wait
  // would be lost. The lambda also fetches the scene pointer used by the rest of the test.
  ASSERT_TRUE(game->runUntil([&] { return (s = mj_g6_s1::instance.get()) && s->current_stage == mj_g6_s1::stage_1; }, 20));
  const float tessa_y = find("Tessa")->transform().position().y;
  const float ririre_y = find("Ririre")->transform().position().y;
  tap("Sheet_clean");
  game->step(6);  // the sheet is on its way to Tessa's hand
  tap("Sheet_clean");
  ASSERT_TRUE(game->runUntil([&] { return s->current_stage == mj_g6_s1::stage_3; }, 10));
  // By the end of this second the 0.3 s sit-down is over and a second 0.5 s flight would have
  // landed, so a repeated Stage_2 would show in the checks below.
  game->runSeconds(1);
  EXPECT_EQ(s->stage_2_runs, 1);
  EXPECT_EQ(count("hp-24"), 1);
  EXPECT_EQ(count("list_bymagi"), 1);
  // TakePaper logs this line after its checks have passed, so it counts accepted taps, not taps
  // made: two taps, one line.
  EXPECT_EQ(countLogLine("current_stage = stage_1"), 1);
  // Stage_2 lowers her by 0.56 from wherever she stands, so a second run would leave her lower
  // still.
  EXPECT_NEAR(find("Tessa")->transform().position().y, tessa_y - 0.56f, 1e-3) << "she sat down once";
  EXPECT_NEAR(find("Ririre")->transform().position().y, ririre_y - 0.5f, 1e-3);
  eng::GameObject* sheet = find("Sheet_clean");
  // The landing callback parents the sheet to the hand before Stage_2 starts the sit-down, so the
  // 0.5 gap of the flight target must still hold afterwards.
  EXPECT_EQ(sheet->parent(), find("hand"));
  eng::Vec3 hand = find("hand")->transform().position();
  EXPECT_NEAR(sheet->transform().position().x, hand.x, 1e-3);
  EXPECT_NEAR(sheet->transform().position().y, hand.y - 0.5f, 1e-3);
}

TEST_F(CardTest, AWrongSheetIsShownWithARemarkAndGoesBackWhileTapsOnItAreIgnored) {
  start("mj_g6_s1");
  mj_g6_s1* s = nullptr;
  ASSERT_TRUE(game->runUntil([&] { return (s = mj_g6_s1::instance.get()) && s->current_stage == mj_g6_s1::stage_1; }, 20));
  eng::GameObject* spot = find("Sheet_spot");
  const eng::Vec3 home = spot->transform().position();
  tap("Sheet_spot");
  // Long enough for the 0.5 s move and scale to finish, so the sheet is checked at rest in front.
  game->runSeconds(0.6);
  EXPECT_NEAR(spot->transform().position().x, 0, 1e-3);
  EXPECT_NEAR(spot->transform().localScale().x, 2.5f, 1e-3);
  // The remark is picked at random from three clips, so the test counts them together.
  EXPECT_EQ(count({"hp-21", "hp-22", "hp-23"}), 1);
  tap("Sheet_spot");  // presented: ignored
  EXPECT_EQ(countLogLine("current_stage = stage_1"), 1);
  // isMoved is cleared when the return's scale tween ends. The move back starts with it and lasts
  // the same 0.5 s, so position and scale can both be checked right after.
  ASSERT_TRUE(game->runUntil([&] { return !spot->getComponent<TakePaper>()->isMoved; }, 10));
  EXPECT_NEAR(spot->transform().position().x, home.x, 1e-3);
  EXPECT_NEAR(spot->transform().localScale().x, 1, 1e-3);
  EXPECT_EQ(s->current_stage, mj_g6_s1::stage_1) << "a wrong sheet never moves the scene on";
  EXPECT_EQ(count("hp-24"), 0);
}

TEST_F(CardTest, ThreePencilsInQuickSuccessionGiveTwoRemarksThenTheSceneMovesOn) {
  start("mj_g6_s1");
  mj_g6_s1* s = nullptr;
  ASSERT_TRUE(game->runUntil([&] { return (s = mj_g6_s1::instance.get()) && s->current_stage == mj_g6_s1::stage_1; }, 20));
  // Pencils answer in stage_3 alone. This tap in stage_1 must leave is_taped false, or the red
  // pencil could not be taken later.
  tap("Pencil_red");  // not yet: the sheet comes first
  EXPECT_FALSE(find("Pencil_red")->getComponent<TakePencils>()->is_taped);
  tap("Sheet_clean");
  ASSERT_TRUE(game->runUntil([&] { return s->current_stage == mj_g6_s1::stage_3; }, 10));
  // The taps follow each other without waiting for a landing. Remarks are chosen when a pencil
  // lands, so the count goes 0, 1, 2 however quickly the child taps.
  tap("Pencil_red");
  tap("Pencil_yellow");
  tap("Pencil_blue");
  tap("Pencil_blue");  // already taken
  ASSERT_TRUE(game->runUntil([&] { return s->current_stage == mj_g6_s1::stage_4; }, 5));
  EXPECT_EQ(s->pencils_count, 3);
  // This sound plays on an accepted tap, so the second tap on the blue pencil must not add a
  // fourth.
  EXPECT_EQ(count("karandash"), 3);
  // The first landing gives hp-25 and the second hp-26; the third goes to Stage4, which says
  // hp-27.
  EXPECT_EQ(count("hp-25"), 1);
  EXPECT_EQ(count("hp-26"), 1);
  EXPECT_EQ(count("hp-27"), 1);
  // The switch comes only after hp-27 has been spoken and a further 0.4 s has passed.
  ASSERT_TRUE(game->runUntil([&] { return !switches.empty(); }, 15));
  EXPECT_EQ(switches.front(), "mj_g7_s1");
  EXPECT_EQ(prefs, (std::vector<std::string>{"Mg_g1", "Mg_g2"}));
}

// ---------------------------------------------------------------- drawing by points

DrawByPoints* waitForPicture(CardTest& t, int index) {
  // index counts from 0, while current_image_to_draw is already one ahead once a picture is
  // offered: picture 0 is up when the counter reads 1. The wait also needs two markers, since a
  // stroke cannot be built from fewer.
  DrawByPoints* d = nullptr;
  EXPECT_TRUE(t.game->runUntil([&] {
    auto* s = g1_s2_MJ::instance.get();
    d = s && s->current_image_to_draw == index + 1 ? s->current() : nullptr;
    return d && d->markerCount() >= 2;
  }, 5));
  return d;
}

std::vector<eng::Vec3> roundTheFigure(const DrawByPoints& d) {
  std::vector<eng::Vec3> path(d.points.begin(), d.points.end());
  // A closed figure ends where it began: four markers give a path of five points.
  if (d.isClosed) path.push_back(d.points[0]);
  return path;
}

TEST_F(CardTest, ThePulsingPencilDrawsAndAWrongOneGivesOneRemarkForTwoQuickTouches) {
  start("mj_g7_s1");
  ASSERT_TRUE(game->runUntil([&] { return !Zell::SceneLoader::in_transition(); }, 2));
  g1_s2_MJ* s = g1_s2_MJ::instance.get();
  ASSERT_NE(s, nullptr);
  DrawByPoints* d = waitForPicture(*this, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(s->need_color, d->right_color);
  game->step(2);
  eng::GameObject* right = nullptr;
  eng::GameObject* wrong = nullptr;
  // Each pencil goes to one of the two pointers, so wrong ends up as the last one found with
  // another colour.
  for (auto* p : eng::GameObject::findAllWithTag("pencil")) {
    auto* c = p->getComponent<TakeColorPencil>();
    (c->pencil_color == d->right_color ? right : wrong) = p;
  }
  ASSERT_TRUE(right && wrong);
  EXPECT_TRUE(eng::tween::isTweening(right)) << "the needed pencil pulses";
  EXPECT_FALSE(eng::tween::isTweening(wrong));

  tap(wrong->name());
  EXPECT_TRUE(wrong->getComponent<TakeColorPencil>()->pencil_selection->activeSelf());
  // Either of two clips may be the remark, so both are counted, and only the increase after the
  // touches matters.
  const int before = count({"hp-28", "hp-29"});
  // Both touches are queued first and then played by the stepping loop, with a short idle gap
  // between them. Together they may add one remark, not two.
  eng::inject::tapWorld(d->points[0]);
  eng::inject::idle(3);
  eng::inject::tapWorld(d->points[0]);
  while (eng::inject::busy()) game->step();
  game->step(2);
  EXPECT_EQ(count({"hp-28", "hp-29"}), before + 1);
  drag(roundTheFigure(*d));
  // The stroke passed over all the markers, yet the next one to reach is still marker 1.
  EXPECT_EQ(d->current_point, 1) << "the wrong pencil draws nothing";

  tap(right->name());
  EXPECT_FALSE(wrong->getComponent<TakeColorPencil>()->pencil_selection->activeSelf());
  game->runSeconds(0.6);
  EXPECT_NEAR(right->transform().localScale().x, 2.0f, 1e-3) << "the taken pencil settles at its selected size";
  drag(roundTheFigure(*d));
  EXPECT_TRUE(d->we_finished);
  EXPECT_TRUE(d->image->activeSelf());
  // The counter moves on as soon as the first picture is finished, while d still points to that
  // first picture, whose component is now switched off.
  EXPECT_EQ(s->current_image_to_draw, 2) << "the next picture is offered";
  EXPECT_FALSE(d->enabled());
}

TEST_F(CardTest, EveryPictureDrawnLeadsToTheClosingSceneWithItsProgressKey) {
  start("mj_g7_s1");
  ASSERT_TRUE(game->runUntil([&] { return !Zell::SceneLoader::in_transition(); }, 2));
  g1_s2_MJ* s = g1_s2_MJ::instance.get();
  ASSERT_NE(s, nullptr);
  // Without this check a scene file with an empty list would skip the loop below and prove nothing
  // about drawing.
  ASSERT_GE(s->images.size(), 4u) << "at least four pictures";
  for (int i = 0; i < static_cast<int>(s->images.size()); ++i) {
    DrawByPoints* d = waitForPicture(*this, i);
    ASSERT_NE(d, nullptr) << i;
    for (auto* p : eng::GameObject::findAllWithTag("pencil"))
      if (p->getComponent<TakeColorPencil>()->pencil_color == d->right_color) tap(p->name());
    drag(roundTheFigure(*d));
    ASSERT_TRUE(d->we_finished) << i;
  }
  // The last stroke must not switch scenes at once; the switch has to follow within the next 2 s.
  EXPECT_TRUE(switches.empty());
  ASSERT_TRUE(game->runUntil([&] { return !switches.empty(); }, 2));
  EXPECT_EQ(switches.front(), "mj_g7_s2");
  EXPECT_EQ(prefs, (std::vector<std::string>{"Mg_g3"}));
  // The pictures drawn are copies, so the listed originals must still be inactive after the whole
  // run.
  for (auto& tmpl : s->images) EXPECT_FALSE(tmpl->activeSelf()) << "templates stay hidden";
}

TEST_F(CardTest, WithoutPicturesTheDrawingSceneMovesStraightOnOnceTheFadeIsOver) {
  // Replaces the scene files used by the test and so has to be set before start().
  fixture = std::filesystem::path(FB_TEST_FIXTURES) / "drawing/no_pictures";
  start("mj_g7_s1");
  const double loaded = loaded_at;
  ASSERT_TRUE(game->runUntil([&] { return !switches.empty(); }, 2));
  EXPECT_EQ(switches.front(), "mj_g7_s2");
  // Even with nothing to draw, the scene must stay at least 0.4 s after loading.
  EXPECT_GE(eng::Time::time() - loaded, 0.4);
  EXPECT_EQ(prefs, (std::vector<std::string>{"Mg_g3"}));
}

// ---------------------------------------------------------------- the card is ready

TEST_F(CardTest, TheChildrenRunOffLeftAfterTessasLine) {
  start("mj_g7_s2");
  ASSERT_TRUE(game->runUntil([&] { return count("hp-30") == 1; }, 2));
  // Read while he still faces his first way; the last check expects the same size with the
  // opposite sign, which is a mirrored sprite.
  const float rirre_scale = find("Ririre")->transform().localScale().x;
  ASSERT_TRUE(game->runUntil([&] { return !switches.empty(); }, 20));
  EXPECT_EQ(switches.front(), "mj_g8_s1");
  EXPECT_NEAR(find("Tessa")->transform().position().x, -12, 1e-3);
  EXPECT_NEAR(find("Ririre")->transform().position().x, -12, 1e-3);
  EXPECT_FLOAT_EQ(find("Ririre")->transform().localScale().x, -rirre_scale) << "he turned round";
}

}  // namespace
