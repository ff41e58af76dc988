// The wake-up scenes, driven as a child plays them: the real scene files, real taps on the beds.
// The characters are stand-ins with the same object trees and a controller of one state per trigger
// (tests/fixtures/wakeup), so the scripts' triggers can be read back as states.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Inject.h"
#include "engine/render/Renderer.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"
#include "game/scenes/wakeup/WakeUp.h"
#include "game/testing/StorySceneTest.h"
#include "BuildPaths.h"

using namespace game;

namespace {

// The shared story-scene fixture, with the stand-in characters searched first.
class WakeUpTest : public game::testing::StorySceneTest {
 public:
  // Only chooses the fixture folder; each test then loads its own scene with start().
  void SetUp() override { fixture = std::filesystem::path(FB_TEST_FIXTURES) / "wakeup"; }
};
using Sound = game::testing::HeardSound;

// ---------------------------------------------------------------- the parents' bedroom

template <class S>
void playBedroomUntilBouncing(WakeUpTest& t, S*& script) {
  // Stops at Tessa's first line, before any bouncing. The assignment inside the condition hands
  // the live script back to the caller through the reference.
  ASSERT_TRUE(t.game->runUntil([&] { return (script = S::instance.get()) && script->current_stage == S::tessa_say_1; }, 5));
}

TEST_F(WakeUpTest, ATapDuringTessasFirstLineDoesNothingAndTheFirstTapAfterItJumpsOntoTheBed) {
  start("hp_g1_s1");
  hp_g1_s1* s = nullptr;
  playBedroomUntilBouncing(*this, s);
  ASSERT_NE(sound("hp-3"), nullptr);
  tap("Bed");
  // Longer than the 0.7 s jump, so a tap wrongly accepted would by now have moved Tessa and shown
  // the meter.
  game->runSeconds(0.8);
  EXPECT_EQ(s->current_stage, hp_g1_s1::tessa_say_1);
  EXPECT_FALSE(s->isJumping);
  EXPECT_NEAR(s->Tessa->transform().position().x, 5.7f, 1e-3) << "still where she stopped walking";
  EXPECT_FALSE(s->bed_slider->shown());

  ASSERT_TRUE(waitFor([&] { return s->current_stage == hp_g1_s1::children_jump_to_bed; }, 10));
  // The 0.05 s allows for the stage changing on a frame boundary close to the end of the line.
  EXPECT_GE(eng::Time::time() + 0.05, sound("hp-3")->at + sound("hp-3")->length) << "the stage moves on with the line's end";
  tap("Bed");
  EXPECT_TRUE(s->isJumping);
  EXPECT_TRUE(state("Tessa", "jump_to_bed"));
  EXPECT_TRUE(state("Ririre", "jump_to_bed"));
  EXPECT_TRUE(find("Bed")->getComponent<eng::Animator>()->isState("jump_to_bed"));
  // Just past the 0.7 s step that ends the jump, so the landing positions and the new stage can be
  // checked together.
  game->runSeconds(0.75);
  EXPECT_EQ(s->current_stage, hp_g1_s1::children_jumping);
  EXPECT_FALSE(s->isJumping);
  EXPECT_NEAR(s->Tessa->transform().position().x, 2.75f, 1e-3);
  EXPECT_NEAR(s->Tessa->transform().position().y, -1.45f, 1e-3);
  EXPECT_NEAR(s->Ririre->transform().position().x, 1.4f, 1e-3);
  EXPECT_NEAR(s->Ririre->transform().position().y, -1.73f, 1e-3);
  EXPECT_TRUE(s->bed_slider->shown());
  // The jump onto the bed is not a bounce and must leave the meter empty.
  EXPECT_FLOAT_EQ(s->bed_slider->value, 0);
}

TEST_F(WakeUpTest, TheHintFirstSoundsFiveSecondsAfterTheLineBeganThenEveryFiveSecondsPlusItsLength) {
  start("hp_g1_s1");
  hp_g1_s1* s = nullptr;
  playBedroomUntilBouncing(*this, s);
  const double began = sound("hp-3")->at;
  // Three hints are needed: the first checks the delay from the start of the line, and the next
  // two check the gap between hints.
  ASSERT_TRUE(waitFor([&] { return count("hp-4") >= 3; }, 60));
  const float frame = 1.0f / 60;
  // Timers fire on whole frames, so the times are compared within three frames, or 0.05 s.
  EXPECT_NEAR(sound("hp-4", 0)->at - began, 5.0, 3 * frame);
  for (int i = 1; i < 3; ++i) {
    const Sound* prev = sound("hp-4", i - 1);
    // The 5 s pause begins when the previous hint ends. A 2 s hint that began at 5 s is followed
    // by one at 12 s.
    EXPECT_NEAR(sound("hp-4", i)->at - prev->at, 5.0 + prev->length, 3 * frame) << i;
  }
  EXPECT_TRUE(state("Tessa", "idle_talk"));

  // The first accepted tap ends the repetitions for good.
  tap("Bed");
  // Counted after the tap, so hints heard before it do not matter. The 30 s that follow span six
  // pauses of 5 s, in which a timer still running would show itself.
  const int heard = count("hp-4");
  game->runSeconds(30);
  EXPECT_EQ(count("hp-4"), heard);
}

// One bed per case. bounces is the smallest count for which bounces x step reaches 100, and target
// has to match the picked name exactly: "Bed" in the bedrooms, "bed" in Tessa's room.
struct BounceCase {
  const char* scene;
  const char* target;
  int bounces;
  float step;
};

class BounceTest : public WakeUpTest, public ::testing::WithParamInterface<BounceCase> {};

// Reaches the bouncing stage of the scene; returns the stage that a full meter leads to.
static int reachBouncing(WakeUpTest& t, const std::string& scene, BedSlider*& meter, std::function<int()>& stage,
                         std::function<int()>& accepted) {
  // In Tessa's room Ririre gets onto the bed by himself, so no opening tap is needed. The bedrooms
  // below wait for a tap first.
  if (scene == "gee_g10_s2") {
    gee_g10_s2* s = nullptr;
    EXPECT_TRUE(t.game->runUntil([&] { return (s = gee_g10_s2::instance.get()) && s->current_stage == gee_g10_s2::jump_on_bed; }, 15));
    // The function returns a value, so it cannot use ASSERT and carries on after a failed wait. A
    // null meter tells the caller, which checks for it.
    meter = s ? s->bed_slider.get() : nullptr;
    // Reads the stage through the instance on each call. The local pointer s is gone once this
    // function returns and must not be captured by reference here.
    stage = [] { return gee_g10_s2::instance->current_stage; };
    accepted = [] { return gee_g10_s2::instance->accepted_bounces; };
    return gee_g10_s2::tessa_awaken;
  }
  // The argument only carries the scene type, from which S is deduced. Callers pass a typed null
  // pointer, and the wait below replaces it with the live script.
  auto first_jump = [&](auto* s) {
    using S = std::remove_pointer_t<decltype(s)>;
    EXPECT_TRUE(t.game->runUntil([&] { return (s = S::instance.get()) && s->current_stage == S::children_jump_to_bed; }, 15));
    EXPECT_TRUE(eng::inject::tap("Bed"));
    EXPECT_TRUE(t.game->runUntil([&] { return s->current_stage == S::children_jumping; }, 2));
    meter = s->bed_slider.get();
    stage = [] { return S::instance->current_stage; };
    accepted = [] { return S::instance->accepted_bounces; };
    // The stages are a separate enum in each scene class, so the value is returned as a plain int
    // that the tests can compare.
    return static_cast<int>(S::parents_awaken);
  };
  if (scene == "hp_g1_s1") return first_jump(static_cast<hp_g1_s1*>(nullptr));
  return first_jump(static_cast<gee_g10_s3*>(nullptr));
}

TEST_P(BounceTest, TapsDuringABounceAreIgnoredAndTheMeterFillsWithTheExactCount) {
  const BounceCase c = GetParam();
  start(c.scene);
  BedSlider* meter = nullptr;
  std::function<int()> stage, accepted;
  const int awake_stage = reachBouncing(*this, c.scene, meter, stage, accepted);
  ASSERT_NE(meter, nullptr);
  for (int i = 1; i <= c.bounces; ++i) {
    // Checked before each tap, so a meter that fills too early is reported with the number of
    // bounces it took.
    ASSERT_NE(stage(), awake_stage) << "woke after " << i - 1 << " bounces";
    tap(c.target);
    // A second and third tap within the bounce count for nothing.
    game->runSeconds(0.2);
    // This tap comes 0.2 s into the bounce and the next one at 0.5 s, both before the timed
    // release at 0.7 s, or 0.8 s in Tessa's room.
    tap(c.target);
    game->runSeconds(0.3);
    tap(c.target);
    // Waits for the release, since the count rises at the end of a bounce and not at the tap.
    ASSERT_TRUE(waitFor([&] { return accepted() == i; }, 1.5)) << i;
    // The cap matters for the step of 15: the sixth bounce gives 90, and the seventh gives 100
    // instead of 105.
    EXPECT_NEAR(meter->value, std::min(100.0f, c.step * static_cast<float>(i)), 1e-3) << i;
    game->runSeconds(0.3);
  }
  EXPECT_EQ(stage(), awake_stage);
  EXPECT_EQ(accepted(), c.bounces);
  // The meter swells and goes; its value is back at 0 after 3 s.
  game->runSeconds(1.0);
  EXPECT_FALSE(meter->shown());
  // With the waits above, about 3.8 s have passed since the last bounce was counted, which is
  // enough for the 3 s reset.
  game->runSeconds(2.5);
  EXPECT_FLOAT_EQ(meter->value, 0);
  // The meter is empty again by now, so it is the scene's stage that has to turn this tap away.
  tap(c.target);
  game->runSeconds(1.0);
  EXPECT_EQ(accepted(), c.bounces) << "taps after waking are ignored";
}

// The scene name becomes the suffix of the test name, so a failure shows which bed it came from.
// It has to stay unique among the cases.
INSTANTIATE_TEST_SUITE_P(Beds, BounceTest,
                         ::testing::Values(BounceCase{"hp_g1_s1", "Bed", 5, 20}, BounceCase{"gee_g10_s3", "Bed", 7, 15},
                                           BounceCase{"gee_g10_s2", "bed", 5, 20}),
                         [](const auto& info) { return std::string(info.param.scene); });

// The expected values are written out here instead of being read from kTwin, so a wrong entry in
// that table makes the test fail.
struct ExitCase {
  const char* scene;
  const char* next;
  const char* key_1;
  const char* key_2;
  const char* tessa_line;
};

class BedroomExitTest : public WakeUpTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(BedroomExitTest, TheParentsWakeTalkAndTheSceneMovesOnWritingItsProgress) {
  const ExitCase c = GetParam();
  start(c.scene);
  BedSlider* meter = nullptr;
  std::function<int()> stage, accepted;
  const int awake_stage = reachBouncing(*this, c.scene, meter, stage, accepted);
  // Five or seven taps are enough. The limit of ten ends the loop if the parents do not wake, and
  // the assertion after it reports that. Waiting 0.9 s lets the 0.7 s bounce finish before the
  // next tap.
  for (int i = 0; i < 10 && stage() != awake_stage; ++i) {
    tap("Bed");
    game->runSeconds(0.9);
  }
  ASSERT_EQ(stage(), awake_stage);
  EXPECT_TRUE(state("Mama", "wake_up"));
  EXPECT_TRUE(state("Papa", "wake_up"));
  EXPECT_FALSE(find("Bed")->getComponent<eng::Animator>()->enabled()) << "the bed holds still";
  // The blanket starts at 1.4 s and takes 1.6 s, and the first line comes at 3 s, so 3.1 s is just
  // past both.
  game->runSeconds(3.1);
  EXPECT_NEAR(find("Bed/Blanket")->transform().localScale().x, 0.88f, 1e-3);
  EXPECT_NE(sound("mh-4"), nullptr);
  // The progress must not be written while the parents are still talking; it is checked again once
  // the next scene is in.
  EXPECT_EQ(eng::Prefs::getInt(c.key_1, 0), 0);
  ASSERT_TRUE(waitFor([&] { return sceneIs(c.next); }, 60));
  // The conversation in order, each line after the previous one.
  const char* lines[] = {"mh-4", "dh-4", c.tessa_line, "dh-5", "mh-5", "hp-7"};
  // Starts at 1 because each line is compared with the one before it. With a line at 20 s that
  // lasts 3 s, the next must begin at 23 s, give or take 0.05 s.
  for (int i = 1; i < 6; ++i) {
    ASSERT_NE(sound(lines[i]), nullptr) << lines[i];
    EXPECT_NEAR(sound(lines[i])->at, sound(lines[i - 1])->at + sound(lines[i - 1])->length, 0.05) << lines[i];
  }
  // This line starts together with "hp-7" and does not follow it, so it is checked apart from the
  // ordered list.
  EXPECT_NE(sound("j-1"), nullptr);
  EXPECT_EQ(eng::Prefs::getInt(c.key_1, 0), 1);
  EXPECT_EQ(eng::Prefs::getInt(c.key_2, 0), 1);
}

INSTANTIATE_TEST_SUITE_P(Bedrooms, BedroomExitTest,
                         ::testing::Values(ExitCase{"hp_g1_s1", "hp_g2_s1", "Hp_g1", "Hp_g2", "hp-6"},
                                           ExitCase{"gee_g10_s3", "gee_g11_s1", "Gee_g1", "Gee_g2", "hp-46"}),
                         [](const auto& info) { return std::string(info.param.scene); });

TEST_F(WakeUpTest, TheTwinsDifferInWhoSleepsAndWhatTessaSaysFirst) {
  start("gee_g10_s3");
  gee_g10_s3* s = nullptr;
  playBedroomUntilBouncing(*this, s);
  EXPECT_TRUE(state("Mama", "sleep"));
  // Papa gets no sleep trigger here because papa_sleeps is false for this twin.
  EXPECT_FALSE(state("Papa", "sleep"));
  EXPECT_NE(sound("hp-4"), nullptr) << "Tessa's first line here is the hint line";
  // "hp-3" opens the other bedroom; hearing it here would mean the twins' tables were mixed up.
  EXPECT_EQ(sound("hp-3"), nullptr);
}

// ---------------------------------------------------------------- Tessa's room

// A seed whose next roll of 0–4 gives 2 (Tessa talks in her sleep on the next accepted tap).
static std::uint64_t seedForSleepTalk(bool talk) {
  // Tries seeds 1, 2, 3 and so on until the first roll fits. The check uses up that roll, so the
  // caller has to seed again with the result. It works because the sleep-talk roll is the first
  // one a tap makes: the creaks are taken in turn, not at random.
  for (std::uint64_t seed = 1;; ++seed) {
    eng::Random::seed(seed);
    if ((eng::Random::range(0, 5) == 2) == talk) return seed;
  }
}

TEST_F(WakeUpTest, ANewSleepTalkCancelsThePendingReturnToSleepAndSchedulesItsOwn) {
  start("gee_g10_s2");
  gee_g10_s2* s = nullptr;
  ASSERT_TRUE(waitFor([&] { return (s = gee_g10_s2::instance.get()) && s->current_stage == gee_g10_s2::jump_on_bed; }, 15));
  EXPECT_TRUE(state("Tessa", "sleep"));

  eng::Random::seed(seedForSleepTalk(true));
  tap("bed");
  ASSERT_EQ(s->sleep_talks, 1);
  EXPECT_TRUE(state("Tessa", "sleep_talk"));
  // A copy, because the list of sounds grows with the next bounce. The creak is played before the
  // sleep-talk, so the last entry is Tessa's line.
  const Sound first = sounds.back();
  ASSERT_TRUE(first.name == "hp-43" || first.name == "hp-44") << first.name;

  ASSERT_TRUE(waitFor([&] { return !s->isJumping; }, 1.5));
  game->runSeconds(0.1);
  // A condition of the test itself: if the first line were nearly over, its return to sleep could
  // come before the second tap, and there would be nothing left to cancel.
  ASSERT_LT(eng::Time::time(), first.at + first.length - 0.2) << "the second bounce must come within the first line";
  eng::Random::seed(seedForSleepTalk(true));
  tap("bed");
  ASSERT_EQ(s->sleep_talks, 2);
  const Sound second = sounds.back();

  // The first line's end no longer sends her back to sleep; the second one's does.
  game->runSeconds(first.at + first.length + 0.1 - eng::Time::time());
  // This is 0.1 s after the end of the first line. If that line began at 10 s and lasts 3 s, the
  // clock now stands at 13.1 s, and a step left over from it would already have put her to sleep.
  EXPECT_TRUE(state("Tessa", "sleep_talk"));
  game->runSeconds(second.at + second.length + 0.1 - eng::Time::time());
  EXPECT_TRUE(state("Tessa", "sleep"));
}

TEST_F(WakeUpTest, ABounceIsReleasedOnceThoughBothTheAnimationAndTheTimerReleaseIt) {
  start("gee_g10_s2");
  gee_g10_s2* s = nullptr;
  ASSERT_TRUE(waitFor([&] { return (s = gee_g10_s2::instance.get()) && s->current_stage == gee_g10_s2::jump_on_bed; }, 15));
  // A roll without sleep-talk keeps Tessa's lines out of this test.
  eng::Random::seed(seedForSleepTalk(false));
  tap("bed");
  ASSERT_TRUE(s->isJumping);
  // Ririre's bounce clip ends (and calls ReleaseJump) before the 0.8 s step does.
  ASSERT_TRUE(waitFor([&] { return !s->isJumping; }, 1.0));
  EXPECT_FLOAT_EQ(s->bed_slider->value, 20);
  // Carries the test past the 0.8 s step, so the second release has also been made when the value
  // is read again.
  game->runSeconds(0.5);
  EXPECT_FLOAT_EQ(s->bed_slider->value, 20) << "the second release of the same bounce adds nothing";
  EXPECT_EQ(s->accepted_bounces, 1);
}

TEST_F(WakeUpTest, TessaWakesJumpsOffAndTheChildrenRunToTheNextScene) {
  start("gee_g10_s2");
  gee_g10_s2* s = nullptr;
  ASSERT_TRUE(waitFor([&] { return (s = gee_g10_s2::instance.get()) && s->current_stage == gee_g10_s2::jump_on_bed; }, 15));
  // Bouncing starts after the landing, so Ririre must already be at the end of both jump tweens.
  EXPECT_NEAR(s->Ririre->transform().position().x, 2.5f, 1e-3);
  EXPECT_NEAR(s->Ririre->transform().position().y, -0.6f, 1e-3);
  EXPECT_NE(sound("hp-42"), nullptr);
  // Each pass adds 20 to the meter, so the loop ends after five. The 1 s wait outlasts the 0.8 s
  // release, and no tap is lost to a bounce still running.
  while (s->current_stage != gee_g10_s2::tessa_awaken) {
    tap("bed");
    game->runSeconds(1.0);
  }
  EXPECT_TRUE(state("Tessa", "sleep_stop_"));
  ASSERT_TRUE(waitFor([&] { return sound("hp-45") != nullptr; }, 5));
  EXPECT_TRUE(state("Tessa", "sleep_stop_sit_talk"));
  // The line begins 3.5 s after the waking, and the jump down was over at 1.2 s.
  EXPECT_NEAR(s->Ririre->transform().position().y, -2.79f, 1e-3) << "Ririre has jumped down";
  ASSERT_TRUE(waitFor([&] { return sound("j-7") != nullptr; }, 10));
  EXPECT_FALSE(find("blanket_on_tessa")->activeSelf());
  // Long enough for the bed swap at 0.2 s and for Tessa's jump of 0.5 s, both counted from the
  // start of "j-7".
  game->runSeconds(0.6);
  EXPECT_FALSE(find("bed")->activeSelf());
  // It was switched on as Tessa jumped off and is hidden again by the swap, so what counts is its
  // state at the end.
  EXPECT_FALSE(find("blanket")->activeSelf());
  EXPECT_TRUE(find("blanket_2")->activeSelf());
  EXPECT_TRUE(find("ten")->activeSelf());
  EXPECT_NEAR(s->Tessa->transform().position().y, -2.8f, 1e-3);
  ASSERT_TRUE(waitFor([&] { return state("Ririre", "run"); }, 10));
  // A negative x scale is the mirrored pose; before the run out it was positive.
  EXPECT_LT(s->Ririre->transform().localScale().x, 0) << "Ririre turns round to run out";
  ASSERT_TRUE(waitFor([&] { return sceneIs("gee_g10_s3"); }, 10));
}

// ---------------------------------------------------------------- Ririre's room

class RiriresRoomTest : public WakeUpTest, public ::testing::WithParamInterface<bool> {};

// Holding Ririre's animation makes the walk-off come last; running it fast makes the line come last.
TEST_P(RiriresRoomTest, LeavesOnlyAfterBothTheSecondLineAndTheWalkOff) {
  const bool walk_off_last = GetParam();
  start("gee_g10_s1");
  gee_g10_s1* s = nullptr;
  ASSERT_TRUE(waitFor([&] { return (s = gee_g10_s1::instance.get()) != nullptr; }, 2));
  auto* anim = s->Ririre_anim.get();
  // At speed 0 the clip stands still and does not reach the event that starts the walk-off. At
  // speed 4 the walk-off begins early enough to end before the second line.
  anim->setSpeed(walk_off_last ? 0.0f : 4.0f);
  ASSERT_NE(sound("hp-40"), nullptr);
  EXPECT_FALSE(find("blanket")->activeSelf());

  if (walk_off_last) {
    // we_can_exit is set when the second line ends, and we_can_exit_2 when the walk-off ends
    // first. Whichever comes second changes the scene, so one flag must be set here and the other
    // still clear.
    ASSERT_TRUE(waitFor([&] { return s->we_can_exit; }, 30));
    EXPECT_FALSE(s->we_can_exit_2);
    game->runSeconds(2);
    EXPECT_TRUE(sceneIs("gee_g10_s1")) << "the line is over but Ririre has not walked off";
    // Back at normal speed the clip goes on to the walk-off, whose end is the last thing the scene
    // waits for.
    anim->setSpeed(1);
  } else {
    ASSERT_TRUE(waitFor([&] { return s->we_can_exit_2; }, 30));
    EXPECT_FALSE(s->we_can_exit) << "the walk-off ended first";
    // The target of the walk-off tween, so the flag was set by its end and not by something
    // earlier.
    EXPECT_NEAR(s->gameObject()->transform().position().x, 11.6, 1e-3);
    EXPECT_TRUE(sceneIs("gee_g10_s1"));
  }
  ASSERT_TRUE(waitFor([] { return sceneIs("gee_g10_s2"); }, 30));
  EXPECT_NE(sound("hp-41"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Orders, RiriresRoomTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "WalkOffLast" : "LineLast"); });

TEST_F(WakeUpTest, RiriresWakeUpClipMovesHimOutOfBedAndPutsOnHisHat) {
  start("gee_g10_s1");
  gee_g10_s1* s = gee_g10_s1::instance.get();
  ASSERT_NE(s, nullptr);
  // There are two hat objects: the one lying in the room is visible at first, and the one on
  // Ririre's head is hidden. By the end of the test they have changed places.
  EXPECT_FALSE(s->cocked_hat_2->activeSelf());
  EXPECT_TRUE(find("cocked_hat")->activeSelf());
  ASSERT_TRUE(waitFor([&] { return state("Ririre", "sleep_2"); }, 3));
  ASSERT_TRUE(waitFor([&] { return find("bed_2")->activeSelf(); }, 3));
  EXPECT_FALSE(find("bed_1")->activeSelf());
  EXPECT_FALSE(find("blanket_on_gee_anim")->activeSelf());
  EXPECT_TRUE(find("blanket")->activeSelf());
  // The move down takes 0.3 s, so it is finished after 0.4 s.
  game->runSeconds(0.4);
  EXPECT_NEAR(s->gameObject()->transform().position().y, -3.57f, 1e-3);
  // The clip hides one hat and shows the other through two separate events, so the test waits for
  // the second before it checks the first.
  ASSERT_TRUE(waitFor([&] { return s->cocked_hat_2->activeSelf(); }, 2));
  EXPECT_FALSE(find("cocked_hat")->activeSelf());
}

// ---------------------------------------------------------------- breakfast in bed

TEST_F(WakeUpTest, BreakfastInBedPlaysThroughToTheNextScene) {
  // A single run through the whole cut-scene. No taps are needed, and the waits follow the order
  // of the story, with each limit counted from the moment before.
  start("mj_g8_s2");
  mj_g8_s2* s = mj_g8_s2::instance.get();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(find("raznos")->activeSelf());
  EXPECT_TRUE(state("Mama", "sleep"));
  ASSERT_TRUE(waitFor([&] { return sound("dh-21") != nullptr; }, 3));
  EXPECT_NEAR(s->Hippo_papa->transform().position().x, 4.9f, 1e-3);
  ASSERT_TRUE(waitFor([&] { return s->current_stage == mj_g8_s2::stage_6; }, 2));
  ASSERT_TRUE(waitFor([&] { return state("Papa", "put_tray_on_bed"); }, 3));
  ASSERT_TRUE(waitFor([&] { return find("TrayOnBed")->activeSelf(); }, 1));
  EXPECT_FALSE(find("Papa/rig/body/prop_tray")->activeSelf());
  ASSERT_TRUE(waitFor([&] { return state("Mama", "wake_up"); }, 3));
  EXPECT_NEAR(s->Tessa->transform().position().x, 2.84f, 1e-3);
  EXPECT_NEAR(s->Tessa->transform().position().y, -1.21f, 1e-3);
  // Looks for the step's name in the captured log, as the start of the blanket's move is not
  // visible in an object's state.
  ASSERT_TRUE(waitFor([&] { return std::find(logs.begin(), logs.end(), "MoveBlanket") != logs.end(); }, 2));
  EXPECT_FALSE(find("Bed")->getComponent<eng::Animator>()->enabled());
  ASSERT_TRUE(waitFor([&] { return state("Ririre", "gives_postcard"); }, 3));
  EXPECT_TRUE(state("Mama", "takes_postcard"));
  EXPECT_NEAR(s->Ririre->transform().position().x, -0.51f, 1e-3);
  ASSERT_TRUE(waitFor([&] { return find("Mama/rig/body/arm_left/prop_postcard")->activeSelf(); }, 2));
  EXPECT_FALSE(find("Ririre/rig/body/arm_right/prop_postcard")->activeSelf());
  ASSERT_TRUE(waitFor([&] { return sound("hp-32") != nullptr; }, 2));
  // The arm and the card in it must be on the same sorting layer, or one could be drawn apart from
  // the other.
  EXPECT_EQ(find("Mama/rig/body/arm_left")->getComponent<eng::Renderer>()->sortingLayerName(), "Layer_5");
  EXPECT_EQ(find("Mama/rig/body/arm_left/prop_postcard")->getComponent<eng::Renderer>()->sortingLayerName(), "Layer_5");
  ASSERT_TRUE(waitFor([] { return sceneIs("mj_g9_s1"); }, 60));
  // Checks only that these lines were heard, in no particular order. The timing of one pair is
  // checked below.
  for (const char* line : {"hp-33", "j-2", "mh-28", "mh-29", "dh-23", "j-3"}) EXPECT_NE(sound(line), nullptr) << line;
  EXPECT_NEAR(sound("mh-28")->at, sound("dh-22")->at + sound("dh-22")->length + 0.5, 0.05);
}

// ---------------------------------------------------------------- receivers and the meter

TEST_F(WakeUpTest, TheTrayReceiverSwapsTheTrayForTheHandWithASound) {
  // This scene serves as a running game around objects that the test builds by hand; the receiver
  // needs nothing but its two handles.
  start("hp_g2_s1");
  auto* tray = eng::GameObject::create("tray");
  auto* hand = eng::GameObject::create("hand");
  hand->setActive(false);
  auto* papa = eng::GameObject::create("Papa");
  auto* r = papa->addComponent<GetTray>();
  r->tray = tray;
  r->hand = hand;
  // Called directly, where in the game an animation event would do it.
  r->Test();
  game->step();
  EXPECT_FALSE(tray->activeSelf());
  EXPECT_TRUE(hand->activeSelf());
  EXPECT_NE(sound("podnos"), nullptr);
}

TEST_F(WakeUpTest, TheMeterClampsToItsRangeAndNotifiesOnlyALiveScene) {
  start("hp_g2_s1");
  auto* holder = eng::GameObject::create("Holder");
  auto* meter_object = eng::GameObject::create("Meter");
  auto* slider = meter_object->addComponent<eng::ui::Slider>();
  slider->setRange(0, 100);
  auto* meter = holder->addComponent<BedSlider>();
  meter->bed_slider = slider;
  // One frame lets the new components start before the meter is used.
  game->step();
  meter->AddValue(60);
  // 60 + 60 would be 120; the value must stop at 100. Reaching the top also calls the receivers,
  // which have to cope with no wake-up scene being there.
  meter->AddValue(60);  // no scene script here: nothing to call, no crash
  EXPECT_FLOAT_EQ(meter->value, 100);
  game->runSeconds(1);
  EXPECT_FALSE(meter_object->activeSelf());
  // The slider is hidden but still full: hiding comes first, and the reset to 0 follows later.
  EXPECT_FLOAT_EQ(slider->value(), 100);
  // Together with the second above this makes 3.1 s, just past the reset at 3 s.
  game->runSeconds(2.1);
  EXPECT_FLOAT_EQ(meter->value, 0);
  EXPECT_FLOAT_EQ(slider->value(), 0);
}

}  // namespace
