// The strongman, the clown and the juggler driven as a child plays them: the real scene, taps
// resolved by the real camera rays, the seeded random source.

#include <gtest/gtest.h>

#include <functional>

#include "audio/AudioController.h"
#include "circus/CircusTestFixture.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"

using namespace circus;
using Zell::Audio::AudioController;

namespace {

using namespace circus_testing;

// Shared base of the tests below. A test enters a game through the hub, plays it with injected
// taps and game time, and then checks scene objects, sounds and the events the game recorded. The
// strongman and the juggler get fixtures of their own on top; the clown tests use this one
// directly.
class TricksTest : public CircusTest {
 public:
  // From the hub into a game, as its performer's button does.
  void enter(int button) {
    openHub();
    C_Menu::instance->f_Click(button);
    game->step(2);
  }
  void back() {
    // The click does not change the location at once, so kBackDelay and a little more has to pass
    // before the check. An ASSERT returns from this helper only, so after a failure here the test
    // body still goes on.
    C_Menu::instance->f_Click(me_ButtonType::Back);
    game->runSeconds(C_Menu::kBackDelay + 0.1);
    ASSERT_EQ(C_Menu::m_typeLocation, me_typeLocation::Game2);
  }
  // A path that finds nothing reads as inactive, just like a hidden object or one under a hidden
  // parent.
  bool active(const std::string& path) const {
    eng::GameObject* g = game::child::find(path);
    return g && g->activeInHierarchy();
  }
  bool playing(const std::string& clip) const { return AudioController::IsSoundPlaying(clip); }
  // Keeps the order in which the events were recorded. Strings come back bare and other values as
  // their JSON text; events without the key are left out, so the list can be shorter than the
  // count of that event. It may also be empty, so make sure an event has come before calling
  // back() on it.
  std::vector<std::string> values(const std::string& ev, const std::string& key) const {
    std::vector<std::string> out;
    for (auto& e : events)
      if (e.value("ev", "") == ev && e.contains(key)) out.push_back(e[key].is_string() ? e[key].get<std::string>() : e[key].dump());
    return out;
  }
};

// ---------------------------------------------------------------- the strongman

class StrongmanTest : public TricksTest {
 public:
  // A fatal failure in here keeps the test body from running, so the tests can use g3 without
  // checking it.
  void SetUp() override {
    TricksTest::SetUp();
    enter(me_ButtonType::Game3);
    g3 = C_Game3::instance.get();
    ASSERT_NE(g3, nullptr);
    ASSERT_EQ(C_Menu::m_typeLocation, me_typeLocation::Game3);
  }
  // Both flags are needed: m_isStart is set as the greeting queue ends, but taps are still refused
  // for a second after that.
  void waitUntilReady() {
    ASSERT_TRUE(game->runUntil([&] { return g3->m_isStart && !g3->m_lifting; }, 30));
  }
  void waitForTheTrick() {
    ASSERT_TRUE(game->runUntil([&] { return !g3->m_lifting; }, 10)) << "the trick ends";
  }
  // Either line may be chosen as the praise, so the two counts are added and the tests do not
  // depend on the draw.
  int praises() const { return soundCount("nr - 13") + soundCount("nr - 10"); }
  // True only when each arena animator exists and has the flag set. An empty list gives false, so
  // that the loop cannot report applause with nobody there to applaud.
  bool bravo() const {
    for (auto& a : g3->ml_animArena)
      if (!a || !a->getBool("bravo")) return false;
    return !g3->ml_animArena.empty();
  }
  C_Game3* g3 = nullptr;
};

// A tap takes three frames, 0.05 s at 60 frames per second. Counted from the end of the queue, the
// second tap ends at 0.05 + 0.8 + 0.05 = 0.9 s and is refused; the third begins at about 1.0 s and
// is taken.
TEST_F(StrongmanTest, TheFirstTapCountsOnlyOneSecondAfterTheGreetingQueue) {
  tap("Game3/Dumbbell");
  EXPECT_EQ(count("circus_lift"), 0) << "during the greeting";
  EXPECT_TRUE(playing("nr - 6"));
  ASSERT_TRUE(game->runUntil([&] { return g3->m_isStart; }, 30)) << "the greeting queue ends";
  EXPECT_FALSE(playing("nr - 8"));
  EXPECT_FALSE(g3->mc_dog->m_anim->isState("dog_run")) << "his entrance is over";
  tap("Game3/Dumbbell");
  game->runSeconds(0.8);
  tap("Game3/Dumbbell");
  EXPECT_EQ(count("circus_lift"), 0) << "0.9 s after the queue";
  game->runSeconds(0.1);
  tap("Game3/Dumbbell");
  EXPECT_EQ(count("circus_lift"), 1) << "after 1 s";
}

// The lift starts within the first tap, and the refused tap on the kettlebell adds 0.05 s. The
// checks therefore fall at about 0.9 s (no praise yet), 1.1 s (praise), 2.9 s (still applauding)
// and 3.1 s (applause over), on either side of the 1 s and 3 s limits.
TEST_F(StrongmanTest, AWeightGetsApplauseAndOnePraiseLineAndTheNextWeightTakesItsPlace) {
  waitUntilReady();
  tap("Game3/Dumbbell");
  ASSERT_EQ(count("circus_lift"), 1);
  EXPECT_TRUE(active("Game3/Strongman/Lift/HeldDumbbell"));
  EXPECT_FALSE(active("Game3/Dumbbell")) << "the prop leaves the floor";
  EXPECT_EQ(soundCount("Loc2_dany_appl_01"), 1);
  EXPECT_TRUE(bravo());
  tap("Game3/Kettlebell");
  EXPECT_EQ(count("circus_lift"), 1) << "no tap during the lift";
  game->runSeconds(0.8);
  EXPECT_EQ(praises(), 0);
  game->runSeconds(0.2);
  EXPECT_EQ(praises(), 1) << "1 s after the lift: \"nr - 13\" or \"nr - 10\"";
  game->runSeconds(1.8);
  EXPECT_TRUE(bravo());
  game->runSeconds(0.2);
  EXPECT_FALSE(bravo()) << "3 s of applause";
  waitForTheTrick();
  EXPECT_TRUE(g3->mc_dog->m_anim->isState("hold_item")) << "he holds it up";

  // Taking a new prop is what empties his hands; the old one stays up for as long as nothing else
  // is tapped.
  tap("Game3/Kettlebell");
  EXPECT_FALSE(active("Game3/Strongman/Lift/HeldDumbbell")) << "the previous weight leaves his hands";
  EXPECT_TRUE(active("Game3/Strongman/Lift/HeldKettlebell"));
  waitForTheTrick();
  EXPECT_EQ(praises(), 2);
  EXPECT_FALSE(active("Game3/Dumbbell")) << "a used prop stays away";

  // A friend: the roar and the line, no applause; the weight goes too.
  tap("Game3/Bunny");
  EXPECT_FALSE(active("Game3/Strongman/Lift/HeldKettlebell"));
  EXPECT_EQ(soundCount("nr - 5"), 1);
  EXPECT_EQ(soundCount("Loc_danny_dog_rr2"), 1);
  // Still the two from the dumbbell and the kettlebell: the bunny added none.
  EXPECT_EQ(soundCount("Loc2_dany_appl_01"), 2);
  waitForTheTrick();
  EXPECT_TRUE(g3->mc_dog->m_anim->isState("hold_pers"));
  EXPECT_TRUE(active("Game3/Strongman/Lift/HeldBunny")) << "the bunny stands on his hands";
}

TEST_F(StrongmanTest, LeavingSilencesAPendingPraiseAndTheLinesAndComingBackStartsAfresh) {
  waitUntilReady();
  tap("Game3/Barbell");
  ASSERT_EQ(count("circus_lift"), 1);
  back();
  // The praise is due 1 s after the lift, so 1.5 s in the hub is enough for one that survived to
  // be heard.
  game->runSeconds(1.5);
  EXPECT_EQ(praises(), 0) << "the praise was scheduled before leaving";

  C_Menu::instance->f_Click(me_ButtonType::Game3);
  game->step(2);
  EXPECT_TRUE(active("Game3/Barbell")) << "every prop is back";
  EXPECT_FALSE(active("Game3/Strongman/Lift/HeldBarbell"));
  // m_lifting is already set on entry, which keeps the props from being taken until the greeting
  // is done.
  EXPECT_TRUE(g3->m_lifting);
  waitUntilReady();
  tap("Game3/Rebecka");
  ASSERT_TRUE(playing("nr - 5"));
  back();
  EXPECT_FALSE(playing("nr - 5"));
  // The greeting is cut short as well, and its end does not open the next visit early.
  C_Menu::instance->f_Click(me_ButtonType::Game3);
  game->runSeconds(1);
  back();
  EXPECT_FALSE(playing("nr - 6"));
  EXPECT_FALSE(playing("nr - 8"));
  C_Menu::instance->f_Click(me_ButtonType::Game3);
  // Three seconds into this visit a greeting left over from the visit cut short could have set
  // m_isStart. The flag was also true in the earlier visits, so this shows that entering clears
  // it.
  game->runSeconds(3);
  EXPECT_FALSE(g3->m_isStart);
}

// ---------------------------------------------------------------- the clown

TEST_F(TricksTest, TheClownTakesTheNextToyOnlyPointThreeSecondsAfterTheSound) {
  // The toy goes through three states: in his hands while its sound plays, nowhere for 0.3 s after
  // that, then back on the floor. Only with the last step is m_animPlay cleared and the next toy
  // accepted.
  enter(me_ButtonType::Game6);
  C_Game6* g6 = C_Game6::instance.get();
  ASSERT_NE(g6, nullptr);
  tap("Game6/Horn");
  EXPECT_EQ(count("circus_clown"), 0) << "during the greeting";
  ASSERT_TRUE(game->runUntil([&] { return g6->m_isStart; }, 30));
  EXPECT_FALSE(g6->mc_pedro->m_anim->isState("appearance"));

  tap("Game6/Horn");
  ASSERT_EQ(count("circus_clown"), 1);
  const double started = eng::Time::time() - 3.0 / 60;  // the tap took three frames
  // The event tells how long the sound of this toy lasts, and the waits below are built on it. A
  // missing key reads as 0 and fails the next check.
  const float length = events.back().value("length", 0.0f);
  ASSERT_GT(length, 0.1f);
  EXPECT_TRUE(g6->m_animPlay);
  EXPECT_TRUE(active("Game6/Clown/Hands/HeldHorn"));
  EXPECT_FALSE(active("Game6/Horn"));
  EXPECT_TRUE(g6->mc_pedro->m_anim->isState("play_horn"));
  EXPECT_EQ(soundCount("Loc2_kqa_kqa_00"), 1);

  // Waits are worked out from the start of the sound, so the frames spent on taps do not add up.
  // With a length of 1 s this runs to 1.2 s, the tap on the dino ends at 1.25 s, still short of
  // 1.3 s, and the next wait runs to 1.32 s, just past it.
  game->runSeconds(started + length + 0.2 - eng::Time::time());
  EXPECT_FALSE(active("Game6/Clown/Hands/HeldHorn")) << "the sound is over";
  EXPECT_FALSE(active("Game6/Horn"));
  tap("Game6/Dino");
  EXPECT_EQ(count("circus_clown"), 1) << "0.2 s after the sound";
  game->runSeconds(started + length + 0.32 - eng::Time::time());
  EXPECT_TRUE(active("Game6/Horn")) << "back on the floor";
  EXPECT_FALSE(g6->m_animPlay);
  tap("Game6/Dino");
  EXPECT_EQ(count("circus_clown"), 2);
  EXPECT_EQ(values("circus_clown", "flag").back(), "Dino");
}

// The bear's sound is cut off by leaving, so its normal end, which returns the toy and frees the
// clown, does not come in that visit. Entering again has to restore both.
TEST_F(TricksTest, LeavingTheClownStopsHisSoundsAndAToyCutShortIsBackNextTime) {
  enter(me_ButtonType::Game6);
  C_Game6* g6 = C_Game6::instance.get();
  ASSERT_TRUE(game->runUntil([&] { return g6->m_isStart; }, 30));
  tap("Game6/Bear");
  ASSERT_TRUE(playing("Loc2_klolibelnaya"));
  back();
  EXPECT_FALSE(playing("Loc2_klolibelnaya"));
  C_Menu::instance->f_Click(me_ButtonType::Game6);
  game->step(2);
  EXPECT_TRUE(active("Game6/Bear"));
  EXPECT_FALSE(active("Game6/Clown/Hands/HeldBear"));
  ASSERT_TRUE(game->runUntil([&] { return g6->m_isStart; }, 30));
  tap("Game6/Drum");
  // The events are not cleared between the visits: one is the bear, the other the drum.
  EXPECT_EQ(count("circus_clown"), 2) << "the lullaby of the last visit does not block the toys";
}

// ---------------------------------------------------------------- the juggler

class JugglerTest : public TricksTest {
 public:
  void SetUp() override {
    TricksTest::SetUp();
    enter(me_ButtonType::Game4);
    g4 = C_Game4::instance.get();
    ASSERT_NE(g4, nullptr);
    ASSERT_EQ(C_Menu::m_typeLocation, me_typeLocation::Game4);
  }
  // The point near mc_slon from which the tests measure how close a flying thing has come.
  eng::Vec3 target() const {
    return g4->mc_slon->transform().position() + eng::Vec3{0, C_ItemJungler::kTargetRise, 0};
  }
  // Returns null for an unknown name, while the tests use the result directly, so the names must
  // match those in the scene.
  C_ItemJungler* thing(const std::string& name) const {
    for (auto& t : g4->ml_items)
      if (t && t->name() == name) return t.get();
    return nullptr;
  }
  void waitForTheTurn() {
    ASSERT_TRUE(game->runUntil([&] { return !g4->m_animStart; }, 40)) << "the greeting ends, the turn starts";
  }
  // Plays frame by frame until `done`: the child taps whatever `pop` picks as it comes near.
  bool play(const std::function<bool()>& done, const std::function<bool(C_ItemJungler&)>& pop, double max_seconds = 90) {
    // `done` is asked first in each frame, so no tap is sent once the goal is reached. The result
    // is false when max_seconds runs out.
    return game->runUntil([&] {
      if (done()) return true;
      // A tap lasts several frames, so a new one waits until the last is finished; for the same
      // reason the loop breaks after the first thing it taps.
      if (!eng::inject::busy()) {
        for (auto& t : g4->ml_items) {
          if (!t || !t->m_isPull || !t->gameObject()->activeInHierarchy()) continue;
          eng::Vec3 p = t->transform().position();
          // `pop` is asked last, only about a thing that is flying and within 6 units. A `pop`
          // that remembers its answer can thus rely on its yes being followed by a tap.
          if (dist(p, target()) > 6 || !pop(*t)) continue;
          eng::inject::tapWorld(p);
          break;
        }
      }
      return false;
    }, max_seconds);
  }
  // The choice of a good player: wrong things are popped and the balls are let through to be
  // caught.
  static bool notABall(C_ItemJungler& t) { return !t.f_IsBall(); }
  C_Game4* g4 = nullptr;
};

// Each wrong thing is popped, and so is the first blue ball. Blue is therefore launched twice,
// popped once and caught once, before green and red follow: four ball launches, three catches.
TEST_F(JugglerTest, BallsComeBlueGreenRedAndAPoppedBallComesAgainBeforeTheNextColour) {
  for (std::uint64_t seed : {3u, 11u}) {
    SCOPED_TRACE(seed);
    // The first seed uses the visit opened by SetUp; the second needs a new one, because the game
    // has been won by then.
    if (seed != 3u) {
      back();
      C_Menu::instance->f_Click(me_ButtonType::Game4);
      game->step(2);
    }
    eng::Random::seed(seed);
    // Cleared before the turn begins, so the counts below belong to this seed alone.
    events.clear();
    waitForTheTurn();
    bool popped_blue = false;
    ASSERT_TRUE(play([&] { return g4->f_IsWon(); },
                     [&](C_ItemJungler& t) {
                       if (!t.f_IsBall()) return true;
                       // The assignment both remembers the pop and returns true, so the second
                       // blue is let through.
                       if (t.name() == "Blue" && !popped_blue) return popped_blue = true;
                       return false;
                     }));
    std::vector<std::string> balls;
    for (auto& e : events)
      if (e.value("ev", "") == "circus_launch" && e.value("ball", false)) balls.push_back(e.value("thing", ""));
    EXPECT_EQ(balls, (std::vector<std::string>{"Blue", "Blue", "Green", "Red"}));
    EXPECT_EQ(values("circus_catch", "ball"), (std::vector<std::string>{"Blue", "Green", "Red"}));
    EXPECT_EQ(count("circus_pop", "thing", "Blue"), 1);
    EXPECT_EQ(count("circus_juggle_miss"), 0);
  }
}

TEST_F(JugglerTest, AMissDropsEveryBallAndTheNextTurnStartsWithBlueAfterFiveSeconds) {
  waitForTheTurn();
  ASSERT_TRUE(play([&] { return count("circus_catch") == 1; }, notABall));
  ASSERT_TRUE(active("Game4/Juggler/Held/HeldBlue"));
  // m_NextBall counts the colours from 1: blue is 1 and green is 2.
  ASSERT_EQ(g4->m_NextBall, 2);
  const int turn = g4->f_Turns();
  // Now nothing is tapped: the first wrong thing reaches her.
  ASSERT_TRUE(play([&] { return count("circus_juggle_miss") == 1; }, [](C_ItemJungler&) { return false; }));
  EXPECT_EQ(g4->m_NextBall, 1) << "the order starts again at blue";
  EXPECT_FALSE(active("Game4/Juggler/Held/HeldBlue"));
  EXPECT_TRUE(active("Game4/FallBlue")) << "the caught ball falls";
  EXPECT_TRUE(playing("nr - 7"));
  EXPECT_EQ(soundCount("Loc2_emili_tudum"), 1);
  // This includes things that were still on their way when the miss happened.
  for (auto& t : g4->ml_items) EXPECT_FALSE(t->gameObject()->activeSelf()) << t->name();
  EXPECT_TRUE(g4->mc_slon->m_anim->isState("lose"));
  const int launches = count("circus_launch");
  // Counted from the miss, the checks fall at 1.6 s, 4.8 s and 5.1 s. The last two enclose the 5 s
  // pause: the same turn before it, the next one after.
  game->runSeconds(1.6);
  EXPECT_FALSE(active("Game4/FallBlue"));
  game->runSeconds(3.2);
  EXPECT_EQ(count("circus_launch"), launches) << "nothing flies between the turns";
  EXPECT_EQ(g4->f_Turns(), turn);
  game->runSeconds(0.3);
  EXPECT_EQ(g4->f_Turns(), turn + 1) << "a new turn 5 s after the miss";
  // The catch before the miss is still in the events, so the first catch of the new turn is number
  // two.
  ASSERT_TRUE(play([&] { return count("circus_catch") == 2; }, notABall));
  EXPECT_EQ(values("circus_catch", "ball").back(), "Blue");
}

TEST_F(JugglerTest, TheRedBallWithBlueAndGreenCaughtWinsWhileThingsAreStillInFlight) {
  waitForTheTurn();
  ASSERT_TRUE(play([&] { return count("circus_catch") == 2; }, notABall));
  C_ItemJungler* red = thing("Red");
  // Stops with the red ball just short of landing, so that the next lines can set up the flights
  // around the win.
  ASSERT_TRUE(play([&] { return red->m_isPull && dist(red->transform().position(), target()) < 1.2f; }, notABall));
  // Two wrong things on their way as the red ball lands: one arrives within the second after the
  // win, one is still far away.
  for (auto& t : g4->ml_items)
    if (t && !t->f_IsBall() && t->m_isPull) t->f_Pop();
  C_ItemJungler* boot = thing("Boot");
  C_ItemJungler* fish = thing("Fish");
  // The boot starts 3 units away, the fish about 10.8 (the root of 81 + 36), and red is closer
  // than 1.2. So red lands first, the boot soon after it, and the fish is still flying when the
  // things are hidden.
  boot->f_Pull(target() + eng::Vec3{0, 3.0f, 0});
  fish->f_Pull(target() + eng::Vec3{-9.0f, 6.0f, 0});
  ASSERT_TRUE(game->runUntil([&] { return g4->f_IsWon(); }, 2));
  EXPECT_TRUE(boot->m_isPull);
  EXPECT_TRUE(fish->m_isPull && fish->gameObject()->activeSelf());
  EXPECT_TRUE(g4->mc_slon->m_anim->getBool("isEnd"));
  EXPECT_EQ(soundCount("Loc2_dany_appl_01"), 1);
  const int launches = count("circus_launch");
  game->runSeconds(1.05);
  EXPECT_EQ(count("circus_juggle_miss"), 0) << "the boot landed after the win";
  EXPECT_FALSE(fish->gameObject()->activeSelf()) << "hidden 1 s after the win";
  EXPECT_FALSE(fish->m_isPull);
  for (const char* j : {"J1", "J2", "J3"}) EXPECT_TRUE(active(std::string("Game4/Juggler/Juggle/") + j)) << j;
  EXPECT_TRUE(g4->mc_slon->m_anim->isState("juggle"));
  // This brings the time since the win to 4.85 s, still in the game; the next wait takes it to
  // 5.65 s, in the hub.
  game->runSeconds(3.8);
  EXPECT_EQ(C_Menu::m_typeLocation, me_typeLocation::Game4);
  game->runSeconds(0.8);
  EXPECT_EQ(C_Menu::m_typeLocation, me_typeLocation::Game2) << "the hub 5 s after the applause began";
  EXPECT_EQ(count("circus_launch"), launches) << "the launcher stopped with the win";
  // A Back click from within the hub would ask for this switch, so the win must click Back just
  // once.
  EXPECT_EQ(count("switch_request", "target", "ChoosBithday"), 0);
}

TEST_F(JugglerTest, LeavingStopsTheGreetingTheMissLineTheLauncherAndTheTurnsCalls) {
  // During the greeting.
  game->runSeconds(1);
  ASSERT_TRUE(playing("nr - 6"));
  back();
  for (const char* line : {"nr - 6", "nr - 4", "nr - 3"}) EXPECT_FALSE(playing(line)) << line;
  // A greeting that went on unseen would show up here as a turn or a launch.
  game->runSeconds(25);
  EXPECT_EQ(count("circus_juggle_turn"), 0) << "no turn starts in the hub";
  EXPECT_EQ(count("circus_launch"), 0);

  // After a miss: its line stops, and no turn follows into the hub.
  C_Menu::instance->f_Click(me_ButtonType::Game4);
  game->step(2);
  waitForTheTurn();
  ASSERT_TRUE(play([&] { return count("circus_juggle_miss") == 1; }, [](C_ItemJungler&) { return false; }));
  ASSERT_TRUE(playing("nr - 7"));
  back();
  EXPECT_FALSE(playing("nr - 7"));
  const int launches = count("circus_launch");
  // Twice the 5 s pause after a miss, so a turn still pending would have started. The one turn
  // counted is the one that was played.
  game->runSeconds(10);
  EXPECT_EQ(count("circus_juggle_turn"), 1);
  EXPECT_EQ(count("circus_launch"), launches);

  // During a turn, and after a win: the win's way back does not fire in the hub.
  C_Menu::instance->f_Click(me_ButtonType::Game4);
  game->step(2);
  waitForTheTurn();
  ASSERT_TRUE(play([&] { return g4->f_IsWon(); }, notABall));
  back();
  const int launched = count("circus_launch");
  // Longer than the 5 s after which a win goes back to the hub by itself.
  game->runSeconds(6);
  EXPECT_EQ(C_Menu::m_typeLocation, me_typeLocation::Game2);
  EXPECT_EQ(count("switch_request", "target", "ChoosBithday"), 0) << "no second back click from the hub";
  EXPECT_EQ(count("circus_launch"), launched);
  for (auto& a : g4->ml_animArena) EXPECT_FALSE(a->getBool("bravo"));
}

// Green and red stay on the ground here, and still nothing can be chosen: a colour that is not
// next is no candidate even when it is free.
TEST_F(JugglerTest, WithEveryCandidateInFlightTheLauncherSkipsAndGoesOnOnceOneIsFree) {
  waitForTheTurn();
  // Everything the launcher could take is on a long way in: blue (the next colour) and the others.
  const eng::Vec3 far = target() + eng::Vec3{0, 40, 0};
  for (auto& t : g4->ml_items)
    if (t && (!t->f_IsBall() || t.get() == thing("Blue"))) t->f_Pull(far + eng::Vec3{t->transform().position().x, 0, 0});
  EXPECT_EQ(g4->f_ChooseThing(), nullptr);
  const int launches = count("circus_launch");
  game->runSeconds(4);
  EXPECT_EQ(count("circus_launch"), launches) << "no launch, and no endless draw";
  // An empty choice skips one launch and leaves the sequence running; if it ended there, nothing
  // would fly for the rest of the turn.
  EXPECT_TRUE(g4->isSequenceRunning("f_PullItem"));
  // Green and red are not candidates while blue is next, whatever the draw.
  thing("Teapot")->f_Pop();
  // The choice is random, so it is repeated twenty times; with one candidate left each draw must
  // give the teapot.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(g4->f_ChooseThing(), thing("Teapot"));
  // Nothing restarts the launcher here; it has to find the freed teapot on its own next round.
  ASSERT_TRUE(game->runUntil([&] { return count("circus_launch") > launches; }, 4));
  EXPECT_EQ(values("circus_launch", "thing").back(), "Teapot");
}

}  // namespace
