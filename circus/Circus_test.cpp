// The circus driven as a child plays it: the real scene, presses resolved by the real camera rays.

#include <gtest/gtest.h>

#include <cmath>

#include "audio/AudioController.h"
#include "circus/CircusTestFixture.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Inject.h"
#include "engine/input/Picking.h"
#include "engine/physics/Physics3D.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"
#include "game/autoplay/ScriptedChild.h"

using namespace circus;
using Zell::Audio::AudioController;

namespace {

using namespace circus_testing;

// ---------------------------------------------------------------- the back button

TEST_F(CircusTest, TheBackButtonDoesNothingDuringTheIntroductionAndThenLeavesTheWarmUpForTheSelector) {
  // SetUp may return before this button exists, and tap fails on an object that is missing or
  // inactive, so the test waits for it first.
  ASSERT_TRUE(game->runUntil([] { return eng::GameObject::findByName("BackButton1") != nullptr; }, 2));
  // The first tap proves nothing unless the introduction is still running at this point.
  ASSERT_TRUE(g1->m_isAnim);
  tap("BackButton1");
  game->runSeconds(1);
  EXPECT_EQ(count("switch_request"), 1) << "only the circus itself was requested";
  EXPECT_EQ(C_Menu::m_typeLocation, me_typeLocation::Game1);
  EXPECT_TRUE(g1->isSequenceRunning("walk_box")) << "Grandpa walks on";

  waitForDressing();
  tap("BackButton1");
  // tap has already stepped three frames, so the two checks fall a little after 0.4 s and 0.6 s,
  // one on each side of the 0.5 s delay.
  game->runSeconds(0.4);
  EXPECT_EQ(count("switch_request", "target", "ChoosBithday"), 0) << "the click waits 0.5 s";
  game->runSeconds(0.2);
  EXPECT_EQ(count("switch_request", "target", "ChoosBithday"), 1);
  EXPECT_EQ(count("circus_location", "location", "Game2"), 0) << "straight out, not through the hub";
  EXPECT_FALSE(g1->isSequenceRunning("ShowHint"));
}

TEST_F(CircusTest, BackFromAGameStopsItsLinesAndReopensTheHubWithItsMusicAndGreeting) {
  openHub();
  // Opening the hub may already have played its greeting, so the test compares against this count
  // instead of expecting a fixed total.
  const int greetings = soundCount("nr - 12");
  C_Menu::instance->f_Click(me_ButtonType::Game5);
  game->step(2);
  ASSERT_EQ(C_Menu::m_typeLocation, me_typeLocation::Game5);
  ASSERT_TRUE(AudioController::IsSoundPlaying("nr - 6")) << "the photo game's greeting";
  const int hub_music = soundCount("Loc2_wait_for_select_loop_00");

  tap("CircusCanvas/Back");
  game->runSeconds(0.6);
  EXPECT_EQ(C_Menu::m_typeLocation, me_typeLocation::Game2);
  // All three lines are checked, because a line queued behind the greeting would also talk over
  // the hub if it went on.
  for (const char* line : {"nr - 6", "nr - 2", "nr - 11"}) EXPECT_FALSE(AudioController::IsSoundPlaying(line)) << line;
  EXPECT_EQ(soundCount("nr - 12"), greetings + 1);
  EXPECT_EQ(soundCount("Loc2_wait_for_select_loop_00"), hub_music + 1);
  EXPECT_TRUE(C_Menu::instance->mh_Game2->activeSelf());
  EXPECT_FALSE(C_Menu::instance->mh_Game5->activeSelf());
  EXPECT_FALSE(game::child::find("CircusCanvas/Back")->activeSelf()) << "the canvas back button is only for the games";

  // The greeting of the photo game is not repeated on the next visit.
  const int first_lines = soundCount("nr - 6");
  // The second visit goes through the same click as the first, so an unchanged count shows that
  // the line was held back on purpose.
  C_Menu::instance->f_Click(me_ButtonType::Game5);
  game->step(2);
  EXPECT_EQ(soundCount("nr - 6"), first_lines);
}

// ---------------------------------------------------------------- the location input

TEST_F(CircusTest, OnlyTheCurrentLocationReactsToAPress) {
  openHub();
  // The hub is shown, but the manager says another location is current: a press on a performer is ignored.
  C_Menu::m_typeLocation = me_typeLocation::Game5;
  // Writing the static alone leaves the hub's objects active, so tap still finds HubPedro and the
  // press really reaches the scene. Only the location can make it fail.
  tap("HubPedro");
  game->runSeconds(0.5);
  EXPECT_EQ(C_Menu::m_typeLocation, me_typeLocation::Game5);
  EXPECT_EQ(count("circus_location", "location", "Game6"), 0);

  // The same tap with the location restored is the control: it shows that the earlier press was
  // ignored for its location and did not simply miss.
  C_Menu::m_typeLocation = me_typeLocation::Game2;
  tap("HubPedro");
  EXPECT_EQ(C_Menu::m_typeLocation, me_typeLocation::Game6);
  EXPECT_FALSE(C_Menu::instance->mh_Game2->activeSelf()) << "hidden, so its colliders take no rays";
}

TEST_F(CircusTest, APressBesideThePerformersOpensNothing) {
  openHub();
  eng::inject::tapWorld({0, 3, 0});
  game->runSeconds(1);
  EXPECT_EQ(C_Menu::m_typeLocation, me_typeLocation::Game2);
}

// ---------------------------------------------------------------- costume pieces

TEST_F(CircusTest, APieceReleasedNearerThanPointSixSnapsHomeAndFartherFliesBackToTheBox) {
  waitForDressing();
  C_Item* piece = item("crown");
  ASSERT_NE(piece, nullptr);
  struct Case {
    float dx, dy;
    bool fits;
  };
  // The limit applies to the straight-line distance: {0.3, 0.3} is about 0.42 away and fits, while
  // 0.59 and 0.61 lie just inside and just outside 0.6.
  const Case cases[] = {{0, 0, true}, {0.3f, 0.3f, true}, {0.59f, 0, true}, {0, -0.61f, false}, {2, 1, false}};
  for (const Case& c : cases) {
    // Each case starts from the box, because a fit in the case before leaves the piece set and
    // hanging from its performer.
    piece->f_Init(g1->m_poinItem->child(0));
    // Read after f_Init, which is what writes m_boxPos.
    const eng::Vec3 box = piece->m_boxPos;
    // The piece is placed directly instead of dragged, so that the offset is exact; a pointer drag
    // could blur the 0.01 margins around the limit.
    piece->transform().setPosition(piece->m_startPos + eng::Vec3{c.dx, c.dy, 0});
    EXPECT_EQ(piece->f_SetOnPers(), c.fits) << c.dx << ", " << c.dy;
    EXPECT_EQ(piece->m_isSet, c.fits);
    if (c.fits) {
      EXPECT_LT(dist(piece->transform().position(), piece->m_startPos), 0.02f) << "on its place on the performer";
      EXPECT_EQ(piece->gameObject()->parent(), piece->m_startParent.get());
    } else {
      // The flight lasts its distance divided by the speed; the extra 0.2 s covers the rounding to
      // whole frames.
      game->runSeconds(dist(piece->transform().position(), box) / C_Item::kBackSpeed + 0.2);
      EXPECT_LT(dist(piece->transform().position(), box), 1e-3f) << "back in the box";
      EXPECT_EQ(piece->gameObject()->parent(), g1->m_poinItem->child(0));
    }
    game->runSeconds(1.1);  // the performer's reaction is over
  }
}

TEST_F(CircusTest, DraggingAPieceOntoItsPerformerFitsAndOntoAnotherSendsItBack) {
  waitForDressing();
  // The pieces lie in the box; a press takes the nearest under the pointer.
  const eng::Vec3 from = item("clown_hat")->transform().position();
  // The ray may hit a piece lying over the hat, so the rest of the test follows whichever piece
  // the press would really take.
  C_Item* piece = under(from);
  ASSERT_NE(piece, nullptr);
  C_Item* other = nullptr;
  // There is no early exit: `other` ends as the last piece in the list that belongs to a different
  // performer.
  for (auto& it : g1->ml_items)
    if (it->mc_pers.get() != piece->mc_pers.get()) other = it.get();
  drag(from, other->m_startPos);
  EXPECT_FALSE(piece->m_isSet);
  // drag steps just two frames after the release, so the flight back has begun but has not yet
  // reached the box.
  EXPECT_TRUE(piece->f_IsFlyingBack());
  EXPECT_EQ(soundCount("Loc2_sad_01"), 1);
  game->runSeconds(5);
  EXPECT_LT(dist(piece->transform().position(), piece->m_boxPos), 1e-3f);

  // Back in the box it may lie under another piece: the child takes the top one home.
  C_Item* top = dragTop(piece);
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(top->m_isSet);
  // There are eight pieces, so one fit leaves seven missing and the sound is expected seven times.
  EXPECT_EQ(soundCount("Loc2_joy_01"), 7) << "one for every piece still missing";
}

TEST_F(CircusTest, GrabbingAPieceOnItsPerformerDoesNotMoveItAndReleasingCountsAsAFitAgain) {
  waitForDressing();
  // dragTop returns the piece it really took, which need not be the champion belt if another one
  // lies over it.
  C_Item* belt = dragTop(item("champion_belt"));
  ASSERT_TRUE(belt && belt->m_isSet);
  const eng::Vec3 home = belt->transform().position();
  const int fits = count("circus_fit");

  drag(home, home + eng::Vec3{3, 2, 0});
  EXPECT_TRUE(belt->m_isSet);
  EXPECT_LT(dist(belt->transform().position(), home), 1e-3f);
  EXPECT_EQ(count("circus_fit"), fits + 1);
  bool last_fit = false;
  // The loop keeps the value of the latest circus_fit event; the default of false makes an event
  // without the field fail the check.
  for (auto& e : events)
    if (e.value("ev", "") == "circus_fit") last_fit = e.value("fits", false);
  EXPECT_TRUE(last_fit);
}

TEST_F(CircusTest, GrabbingAPieceOnItsWayBackStopsItAndItStaysWhereItIsPut) {
  waitForDressing();
  // Dropped far from its performer: it starts back to the box.
  const eng::Vec3 far{0, 3, 0};
  C_Item* star = dragTop(item("star_badge"), &far);
  ASSERT_TRUE(star && star->f_IsFlyingBack());
  // Ten frames let the piece leave the drop point while it is still short of the box.
  game->step(10);
  // Caught on the way and put on its performer.
  const eng::Vec3 caught = star->transform().position();
  // The steps of the drag are injected one by one, because drag would run to the release and leave
  // no moment to check that the press alone stops the flight.
  eng::inject::pressWorld(caught);
  game->step(2);
  EXPECT_FALSE(star->f_IsFlyingBack());
  eng::inject::moveWorld((caught + star->m_startPos) * 0.5f);
  eng::inject::moveWorld(star->m_startPos);
  eng::inject::releaseWorld(star->m_startPos);
  while (eng::inject::busy()) game->step(1);
  game->step(2);
  ASSERT_TRUE(star->m_isSet);
  // Long enough for a flight that was not stopped to show itself by pulling the piece away from
  // the performer.
  game->runSeconds(3);
  EXPECT_TRUE(star->m_isSet);
  EXPECT_EQ(star->gameObject()->parent(), star->m_startParent.get()) << "nothing pulls it off again";
  // Compared in local coordinates, since the part it hangs from may move with the performer's
  // animation.
  EXPECT_LT(dist(star->transform().localPosition(), star->m_startLocalPos), 1e-3f);
}

// ---------------------------------------------------------------- the thought cloud

TEST_F(CircusTest, TheCloudCyclesThroughTheMissingPiecesInListOrderAndKeepsShowingTheLastOne) {
  waitForDressing();
  // Set every second piece: the cloud skips them.
  std::vector<C_Item*> missing;
  // With eight pieces, those at 1, 3, 5 and 7 are set and those at 0, 2, 4 and 6 stay missing, in
  // list order.
  for (std::size_t i = 0; i < g1->ml_items.size(); ++i) {
    C_Item* it = g1->ml_items[i].get();
    if (i % 2 == 1) {
      it->transform().setPosition(it->m_startPos);
      it->f_SetOnPers();
    } else {
      missing.push_back(it);
    }
  }
  // Each new cloud from now on, and the piece it shows.
  std::vector<C_Item*> shown;
  // A new cloud is recognised by the counter and not by its piece, which would miss a cloud that
  // shows the same piece again.
  int seen = g1->f_CloudCount();
  auto watch = [&](std::size_t until) {
    return game->runUntil([&] {
      if (g1->f_CloudCount() != seen) {
        seen = g1->f_CloudCount();
        shown.push_back(g1->f_HintedItem());
      }
      return shown.size() >= until;
    }, 60);
  };
  // Two clouds more than there are missing pieces, so that the wrap from the last piece to the
  // first is covered too.
  ASSERT_TRUE(watch(missing.size() + 2));
  // The first cloud may come from anywhere in the list; from then on it follows the order.
  auto first = std::find(missing.begin(), missing.end(), shown[0]);
  ASSERT_NE(first, missing.end());
  std::size_t k = static_cast<std::size_t>(first - missing.begin());
  // If the first cloud shows missing[2] of four, the expected order is 2, 3, 0, 1, 2, 3.
  for (C_Item* s : shown) {
    EXPECT_EQ(s, missing[k % missing.size()]);
    ++k;
  }
  ASSERT_TRUE(game->runUntil([&] { return g1->m_itemHint.get() != nullptr; }, 3));
  EXPECT_FALSE(g1->m_itemHint->compareTag("item")) << "the copy in the cloud cannot be taken";

  // One piece left: the cloud shows it again and again.
  for (std::size_t i = 1; i < missing.size(); ++i) {
    missing[i]->transform().setPosition(missing[i]->m_startPos);
    missing[i]->f_SetOnPers();
  }
  shown.clear();
  // The counter is read again, so that clouds shown while the other pieces were being set do not
  // count.
  seen = g1->f_CloudCount();
  ASSERT_TRUE(watch(3));
  for (C_Item* s : shown) EXPECT_EQ(s, missing[0]);
}

TEST_F(CircusTest, TheLastPieceEndsTheWarmUpWithTheNarratorAndOpensTheHub) {
  waitForDressing();
  for (int n = 0; n < 8; ++n) {
    C_Item* next = nullptr;
    // Picks the last unset piece in the list. dragTop may take another one lying over it, but each
    // pass still sets one piece, so eight passes finish the costumes.
    for (auto& it : g1->ml_items)
      if (!it->m_isSet) next = it.get();
    ASSERT_NE(next, nullptr);
    dragTop(next);
  }
  for (auto& it : g1->ml_items) EXPECT_TRUE(it->m_isSet) << it->name();
  EXPECT_TRUE(g1->_nextScene);
  EXPECT_EQ(g1->m_oblakoHint.get(), nullptr) << "the cloud is gone";
  EXPECT_EQ(soundCount("nr - 1"), 1);
  ASSERT_TRUE(game->runUntil([] { return C_Menu::m_typeLocation == me_typeLocation::Game2; }, 20));
  EXPECT_EQ(soundCount("nr - 12"), 1);
}

// ---------------------------------------------------------------- the photo game

TEST_F(CircusTest, DraggingStopsWhileAPictureIsTakenAndAfterItTheChildChoosesAgain) {
  openHub();
  tap("HubRebecka");
  ASSERT_EQ(C_Menu::m_typeLocation, me_typeLocation::Game5);
  C_Game5* g5 = C_Game5::instance.get();
  ASSERT_NE(g5, nullptr);
  tap("PickDog");
  ASSERT_TRUE(g5->mh_DressScene->activeSelf());
  EXPECT_TRUE(eng::GameObject::findByName("DressDog")) << "the chosen performer is shown";

  eng::GameObject* hat = eng::GameObject::findByName("Photo_top_hat");
  ASSERT_NE(hat, nullptr);
  drag(hat->transform().position(), {0.5f, 0.5f, 0});
  EXPECT_LT(dist(hat->transform().position(), {0.5f, 0.5f, 0}), 0.05f) << "dressing is free";

  tap("Camera");
  ASSERT_TRUE(g5->_win);
  // Read anew, because the drop is only known to within 0.05 and the next check allows no more
  // than 0.001.
  const eng::Vec3 before = hat->transform().position();
  drag(before, {-3, -2, 0});
  EXPECT_LT(dist(hat->transform().position(), before), 1e-3f) << "no dragging during the picture";

  // The frame is checked while it is still up: the picture is counted first, and `_win` falls
  // later, when the choice of performers returns.
  ASSERT_TRUE(game->runUntil([&] { return g5->pictures == 1; }, 3));
  EXPECT_TRUE(g5->mh_ramka->activeSelf());
  EXPECT_EQ(soundCount("take_a_picture"), 1);
  ASSERT_TRUE(game->runUntil([&] { return !g5->_win; }, 3));
  EXPECT_TRUE(g5->mh_StartScene->activeSelf());
  EXPECT_FALSE(g5->mh_DressScene->activeSelf());
  EXPECT_FALSE(g5->mh_ramka->activeSelf());

  // Choosing again puts every piece back on its shelf.
  tap("PickSlon");
  EXPECT_TRUE(eng::GameObject::findByName("DressSlon"));
  EXPECT_FALSE(eng::GameObject::findByName("DressDog"));
  auto* piece = hat->getComponent<C_Item>();
  // The hat was left near {0.5, 0.5}, so being at m_startPos again means that the new choice moved
  // it.
  EXPECT_LT(dist(hat->transform().position(), piece->m_startPos), 1e-3f);
}

}  // namespace
