// The party scenes, driven as a child plays them: the real scene files and characters, real taps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Inject.h"
#include "engine/render/Camera.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"
#include "game/flow/GlobalVariables.h"
#include "audio/ClipRegistry.h"
#include "game/testing/StorySceneTest.h"
#include "game/scenes/party/Party.h"

using namespace game;

namespace {

using PartyTest = game::testing::StorySceneTest;

// ---------------------------------------------------------------- meeting the guests

class GuestsTest : public PartyTest {
 public:
  // Null until begin has loaded the scene and its script has reported itself through instance.
  hp_g3_s1* s = nullptr;
  std::vector<eng::Vec2> targets;  // as the scene file sets them, before the script uses them up

  // The helpers that use ASSERT macros return void because GoogleTest allows those macros only in
  // functions without a result.
  void begin() {
    start("hp_g3_s1");
    ASSERT_TRUE(waitFor([&] { return (s = hp_g3_s1::instance.get()) != nullptr; }, 2));
    targets = s->guests_target_pos_list;
    ASSERT_EQ(targets.size(), 5u);
    ASSERT_EQ(s->guests_list.size(), 5u);
  }
  // Until the door may be opened for the next guest.
  void untilTheCall() { ASSERT_TRUE(waitFor([&] { return s->canWeOpenTheDoor; }, 30)); }
  eng::GameObject* guest(int k) { return s->guests_list[static_cast<std::size_t>(k)].get(); }
  // Guests start hidden and stay active once they have entered, so this number equals the door
  // openings that counted.
  int shownGuests() {
    int n = 0;
    for (int k = 0; k < 5; ++k) n += guest(k)->activeSelf();
    return n;
  }
};

// Taps at each moment when the door must stay shut, then checks that one accepted tap lets in
// exactly one guest.
TEST_F(GuestsTest, ADoorTapBeforeTessasCallHasEndedOrWhileAGuestEntersDoesNothing) {
  begin();
  EXPECT_EQ(s->current_stage, hp_g3_s1::Hippo_mama_say);
  for (int k = 0; k < 5; ++k) EXPECT_FALSE(guest(k)->activeSelf()) << k;
  // During Mama's line, the bell and Tessa's call the door stays shut.
  const std::vector<std::string> calls{"hp-8", "hp-9", "hp-10", "hp-11"};
  // The call is picked at random from these four lines, the defaults of random_sounds in hp_g3_s1,
  // so hearing one of them is enough.
  ASSERT_TRUE(waitFor([&] { return std::any_of(calls.begin(), calls.end(), [&](auto& c) { return sound(c); }); }, 15));
  for (const char* when : {"as the call starts", "during the call"}) {
    tap("door");
    EXPECT_EQ(shownGuests(), 0) << when;
    EXPECT_TRUE(state(s->door_anim->gameObject(), "closed")) << when;
    // Moves the second pass of the loop half a second into the call.
    game->runSeconds(0.5);
  }
  untilTheCall();
  EXPECT_EQ(s->current_stage, hp_g3_s1::meet_the_guests);
  const game::testing::HeardSound* mama = sound("mh-22");
  ASSERT_NE(mama, nullptr);
  // Takes the newest sound to be Tessa's call, so nothing else may start playing between it and
  // the moment the door can be opened. The 0.05 s allows for frame steps.
  EXPECT_GE(sounds.back().at + 0.05, mama->at + mama->length) << "Tessa's call never talks over Mama";

  tap("door");
  EXPECT_EQ(shownGuests(), 1);
  EXPECT_TRUE(guest(4)->activeSelf()) << "the last guest of the list comes first";
  EXPECT_EQ(count("door_open"), 1);
  // Taps while the guest walks in, blows the horn and goes to the place are ignored.
  for (int n = 0; n < 8; ++n) {
    // Eight taps 0.4 s apart cover the first 3.2 s of the entrance.
    game->runSeconds(0.4);
    tap("door");
  }
  EXPECT_EQ(shownGuests(), 1);
  // The count drops only after the entrance is over. While it is 5, guest 4 is the one coming in;
  // at 4 it is guest 3, so the index is always one below the count.
  EXPECT_EQ(s->guest_count, 5);
  untilTheCall();
  EXPECT_EQ(s->guest_count, 4);
  tap("door");
  EXPECT_TRUE(guest(3)->activeSelf());
  EXPECT_EQ(shownGuests(), 2);
}

// Follows five entrances from door to place through the animator states party_horn, walk and idle,
// then checks the run to the next scene.
TEST_F(GuestsTest, GuestsComeLastFirstAndEachWalksToItsOwnPlace) {
  begin();
  for (int k = 4; k >= 0; --k) {
    untilTheCall();
    tap("door");
    eng::GameObject* g = guest(k);
    ASSERT_TRUE(g->activeSelf()) << k;
    ASSERT_TRUE(waitFor([&] { return state(g, "party_horn"); }, 3)) << k;
    EXPECT_NEAR(g->transform().localPosition().x, -5.5f, 1e-3) << "the guest blows the horn inside the door";
    EXPECT_TRUE(g->find("horn")->activeSelf());
    ASSERT_TRUE(waitFor([&] { return state(g, "walk"); }, 3)) << k;
    EXPECT_FALSE(g->find("horn")->activeSelf());
    // Read from the copy made in begin, because the script's own list shrinks as guests come in.
    const eng::Vec2 to = targets[static_cast<std::size_t>(k)];
    const float way = eng::distance(eng::Vec2{-5.5f, g->transform().position().y}, to);
    // Playback speed grows with the distance, at 3.2 units for normal speed: a way of 6.4 gives 2,
    // a way of 1.6 gives 0.5.
    EXPECT_NEAR(g->getComponent<eng::Animator>()->speed, way / 3.2f, 0.02f) << "the steps match the way to the place";
    ASSERT_TRUE(waitFor([&] { return state(g, "idle"); }, 3)) << k;
    // The walking speed must not carry over into the idle animation.
    EXPECT_FLOAT_EQ(g->getComponent<eng::Animator>()->speed, 1);
    EXPECT_NEAR(g->transform().position().x, to.x, 1e-3) << k;
    EXPECT_NEAR(g->transform().position().y, to.y, 1e-3) << k;
  }
  // Everybody runs off to the right, then the magic hat.
  ASSERT_TRUE(waitFor([&] { return sound("hp-15") != nullptr; }, 10));
  // The key is still 0 while the last line plays and turns to 1 with the scene switch, so progress
  // is recorded on leaving and not before.
  EXPECT_EQ(eng::Prefs::getInt("Hp_g4", 0), 0);
  ASSERT_TRUE(waitFor([&] { return state(s->Tessa.get(), "run"); }, 10));
  EXPECT_LT(s->Tessa->transform().localScale().x, 0) << "Tessa turns round to run";
  for (int k = 0; k < 5; ++k) EXPECT_TRUE(state(guest(k), "run")) << k;
  ASSERT_TRUE(waitFor([&] { return !switches.empty(); }, 5));
  EXPECT_EQ(switches.front(), "hp_g4_s1");
  EXPECT_EQ(eng::Prefs::getInt("Hp_g4", 0), 1);
  const game::testing::HeardSound* last = sound("hp-15");
  // The switch is due one second after the line ends: if it starts at 60 s and lasts 4 s, the
  // scene changes at 65 s.
  EXPECT_NEAR(eng::Time::time(), last->at + last->length + 1, 0.1);
}

}  // namespace

// ---------------------------------------------------------------- the magic hat

namespace {

// Plays tricks through real taps on the clouds and reads the results from the script's public
// fields, the sounds and the log.
class MagicHatTest : public PartyTest {
 public:
  hp_g4_s1* s = nullptr;

  void begin() {
    start("hp_g4_s1");
    ASSERT_TRUE(waitFor([&] { return (s = hp_g4_s1::instance.get()) != nullptr; }, 2));
  }
  // Until every cloud of the round has grown and may be tapped.
  void untilTheGuesses() {
    ASSERT_TRUE(waitFor(
        [&] {
          // The flag alone is not enough, since ShowKidsTips sets it while the new clouds are
          // still at scale 0 and waiting for their delays. It is false from a guess until the next
          // round, so the old clouds cannot satisfy the wait.
          if (!s->weCanTouchTheTips) return false;
          for (auto& t : s->tips)
            if (t->gameObject()->transform().localScale().x < 0.99f) return false;
          return true;
        },
        40));
  }
  // Null means that no cloud holds the icon, which can happen when there are fewer than seven
  // clouds.
  TipCloud* cloudShowing(int icon) {
    for (auto& t : s->tips)
      if (t->current_answer_id == icon) return t.get();
    return nullptr;
  }
  // Gives the first cloud with another icon. As the icons in a round differ, two clouds are enough
  // for one to be found.
  TipCloud* cloudNotShowing(int icon) {
    for (auto& t : s->tips)
      if (t->current_answer_id != icon) return t.get();
    return nullptr;
  }
  // Taps a cloud and waits until the trick is over (the guests react, the next trick is due).
  void guess(TipCloud* cloud) {
    // Both counts are taken before the tap, so the checks below see only what this guess adds.
    const int guesses = s->guesses;
    const auto tricks = countedTricks();
    tapAt(cloud->gameObject());
    // The guess is counted during the tap itself, so this fails at once if the tap missed the
    // cloud or came outside a round.
    ASSERT_EQ(s->guesses, guesses + 1);
    ASSERT_TRUE(waitFor([&] { return countedTricks() == tricks + 1; }, 20));
    game->runSeconds(0.25);  // each guest reacts within 0.2 s
  }
  // Counts finished tricks, right or wrong, by the line GuestsReact logs. The field tricks_count
  // would not do, as it rises only on right guesses.
  std::ptrdiff_t countedTricks() const {
    return std::count_if(logs.begin(), logs.end(), [](const std::string& l) { return l.starts_with("tricks_count= "); });
  }
  eng::GameObject* papaIcon(int icon) { return s->main_tip_cloud->tip_icons[static_cast<std::size_t>(icon)].get(); }
};

}  // namespace

// Follows one right guess from the open round to the guests' joy, checking the script at each
// stage.
TEST_F(MagicHatTest, ARightGuessShowsPapasToyCountsItAndTakesItOutOfTheGame) {
  begin();
  untilTheGuesses();
  const int right = s->right_answer_id;
  EXPECT_EQ(s->answers.size(), 7u);
  EXPECT_NEAR(s->main_tip_cloud->gameObject()->transform().localScale().x, 2, 1e-3);
  EXPECT_TRUE(papaIcon(right)->activeInHierarchy()) << "Papa's cloud shows his toy";
  for (int i = 0; i < 7; ++i)
    if (i != right) {
      EXPECT_FALSE(papaIcon(i)->activeSelf()) << i;
    }
  // Seven clouds, seven different toys: the right one is among them.
  std::vector<int> shown;
  for (auto& t : s->tips) shown.push_back(t->current_answer_id);
  std::sort(shown.begin(), shown.end());
  // Sorted, the seven icons must be exactly 0 to 6, which rules out both a repeat and a gap.
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  TipCloud* cloud = cloudShowing(right);
  ASSERT_NE(cloud, nullptr);
  ASSERT_EQ(cloud->tip_icon->sprite(), s->tip_sprites[static_cast<std::size_t>(right)]);

  tapAt(cloud->gameObject());
  EXPECT_FALSE(s->weCanTouchTheTips);
  // A second tap in the same round is no guess.
  tapAt(cloudNotShowing(right)->gameObject());
  EXPECT_EQ(s->guesses, 1);
  // One second after the tap the toy is out, as it appears at 0.5 + 0.4 = 0.9 s, but AfterTrick,
  // due at 2.5 s, has not hidden it yet.
  game->runSeconds(1.0);
  EXPECT_NEAR(cloud->gameObject()->transform().localScale().x, 1.75f, 0.05f);
  // The state is called "toy_show", while the trigger that leads to it is "toy_shows".
  EXPECT_TRUE(state(s->Hippo_papa_anim->gameObject(), "toy_show"));
  EXPECT_TRUE(s->item_in_hat->activeSelf());
  EXPECT_EQ(s->item_in_hat->getComponent<eng::SpriteRenderer>()->sprite(), s->tip_sprites[static_cast<std::size_t>(right)]);
  // AfterTrick logs this just before it raises the count, in the same call, so the checks below
  // can follow directly.
  ASSERT_TRUE(waitFor([&] { return logged("RightAnswer"); }, 3));
  EXPECT_EQ(s->tricks_count, 1);
  EXPECT_EQ(s->answers.size(), 6u);
  EXPECT_EQ(std::count(s->answers.begin(), s->answers.end(), right), 0);
  ASSERT_TRUE(waitFor([&] { return sound("j-4") != nullptr; }, 5));
  EXPECT_NE(sound("mh-29"), nullptr);
  game->runSeconds(0.25);
  for (auto& g : s->guests) EXPECT_TRUE(g->isState("joy")) << g->gameObject()->name();
  EXPECT_TRUE(logged("tricks_count= 1"));
}

// After a wrong guess the pool must be the same list in the same order, and the guests go from
// sad_sit back to idle_sit.
TEST_F(MagicHatTest, AWrongGuessChangesNeitherTheCountNorTheToysLeft) {
  begin();
  untilTheGuesses();
  const int right = s->right_answer_id;
  guess(cloudNotShowing(right));
  EXPECT_TRUE(logged("WrongAnswer"));
  EXPECT_FALSE(logged("RightAnswer"));
  EXPECT_EQ(s->tricks_count, 0);
  EXPECT_EQ(s->answers, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_NE(sound("dh-9"), nullptr);
  EXPECT_NE(sound("mh-1"), nullptr);
  EXPECT_NE(sound("dh-1"), nullptr);
  for (auto& g : s->guests) EXPECT_TRUE(g->isState("sad_sit")) << g->gameObject()->name();
  // The guests sit up again once the time of "dh-37" and half a second have passed.
  const game::testing::HeardSound* sad = sound("dh-1");
  // The time is counted from the start of "dh-1", which plays in the same call that schedules the
  // sitting back. The 0.75 s is made up of the 0.5 s pause, up to 0.2 s of stagger between guests
  // and a small margin.
  game->runSeconds(sad->at + Zell::Audio::platform::clipLength(Zell::Audio::ClipRegistry::GetSound("dh-37")) + 0.75 -
                   eng::Time::time());
  for (auto& g : s->guests) EXPECT_TRUE(g->isState("idle_sit")) << g->gameObject()->name();
}

// With three clouds drawing from seven icons, Papa's toy is absent in four rounds out of seven on
// average. The loop plays until two such rounds have come, or twelve rounds in total.
TEST_F(MagicHatTest, WithFewerCloudsARoundLackingPapasToyCountsEveryTapAsWrong) {
  begin();
  // Three guessing clouds: each round Papa's toy is missing from them now and then.
  for (std::size_t k = 3; k < s->tips.size(); ++k) s->tips[k]->gameObject()->setActive(false);
  s->tips.resize(3);
  int lacking = 0, wrong = 0;
  for (int round = 0; round < 12 && lacking < 2; ++round) {
    untilTheGuesses();
    const int before = s->tricks_count;
    const std::vector<int> toys = s->answers;
    TipCloud* right = cloudShowing(s->right_answer_id);
    if (right) {
      // A round that does hold the toy is guessed right and must count as usual; then the search
      // goes on.
      guess(right);
      EXPECT_EQ(s->tricks_count, before + 1);
      continue;
    }
    ++lacking;
    // The remainder of the round number picks the cloud, so the wrong taps need not land on the
    // same one.
    guess(s->tips[static_cast<std::size_t>(round % 3)].get());
    ++wrong;
    EXPECT_EQ(s->tricks_count, before) << "round " << round;
    EXPECT_EQ(s->answers, toys) << "round " << round;
  }
  // Without this the test could pass although the case it is about never came up.
  EXPECT_GE(lacking, 1) << "no round lacked Papa's toy";
  // Each wrong tap must have logged exactly one "WrongAnswer", and the right rounds none.
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "WrongAnswer"), wrong);
}

TEST_F(MagicHatTest, SevenRightGuessesLeaveForTheCake) {
  begin();
  for (int trick = 1; trick <= 7; ++trick) {
    untilTheGuesses();
    // One toy leaves the pool per right guess: seven are left at trick 1, four at trick 4 and one
    // at trick 7.
    EXPECT_EQ(s->answers.size(), static_cast<std::size_t>(8 - trick));
    guess(cloudShowing(s->right_answer_id));
    EXPECT_EQ(s->tricks_count, trick);
  }
  EXPECT_TRUE(s->answers.empty()) << "each toy was the right one once";
  EXPECT_EQ(eng::Prefs::getInt("Hp_g5", 0), 0);
  // NextTrick runs 3 s after the guests react and guess has used up 0.25 s of that, so 5 s is
  // enough.
  ASSERT_TRUE(waitFor([&] { return !switches.empty(); }, 5));
  EXPECT_EQ(switches.front(), "hp_g5_s1");
  EXPECT_EQ(eng::Prefs::getInt("Hp_g5", 0), 1);
}

// ---------------------------------------------------------------- the candles

namespace {

class CandlesTest : public PartyTest {
 public:
  hp_g5_s1* s = nullptr;

  void begin() {
    start("hp_g5_s1");
    ASSERT_TRUE(waitFor([&] { return (s = hp_g5_s1::instance.get()) != nullptr; }, 2));
  }
  // isBlowing marks the time in which a tap puts out a candle.
  void untilABreath() { ASSERT_TRUE(waitFor([&] { return s->isBlowing; }, 40)); }
  // A candle counts as lit while the particle system on its child "flame" is emitting.
  bool burning(int candle) {
    auto* flame = s->candles[static_cast<std::size_t>(candle)]->find("flame")->getComponent<eng::ParticleSystem>();
    return flame->isEmitting();
  }
  int burningCount() {
    int n = 0;
    for (int k = 0; k < 5; ++k) n += burning(k);
    return n;
  }
  float orthoSize() { return s->camera->getComponent<eng::Camera>()->orthographicSize(); }
};

}  // namespace

// Taps before the first breath, within it, and between the blow and the next breath; only the
// second kind may put out a candle.
TEST_F(CandlesTest, ATapOutsideABreathDoesNothing) {
  begin();
  // While Mama brings the cake and Tessa talks.
  for (double t : {1.0, 6.0, 10.0}) {
    // runSeconds takes a duration, so the time already played is subtracted to land on 1, 6 and 10
    // s.
    game->runSeconds(t - eng::Time::time());
    tap("TapArea");
    EXPECT_EQ(s->candles_count, 0) << t;
  }
  untilABreath();
  EXPECT_NEAR(orthoSize(), 3.65f, 1e-3) << "the camera has zoomed in on the cake";
  EXPECT_EQ(burningCount(), 5);
  tap("TapArea");
  EXPECT_EQ(s->candles_count, 1);
  EXPECT_FALSE(burning(0)) << "the first candle goes out first";
  EXPECT_EQ(burningCount(), 4);
  EXPECT_TRUE(state(s->Tessa.get(), "Vozdux_5"));
  EXPECT_TRUE(s->blow->isPlaying());
  // Between the blow and the next breath taps count for nothing.
  for (int n = 0; n < 4; ++n) {
    game->runSeconds(0.3);
    // Stops before tapping into a new breath, because that tap would rightly blow out a second
    // candle.
    if (s->isBlowing) break;
    tap("TapArea");
  }
  EXPECT_EQ(s->candles_count, 1);
  untilABreath();
  // This is already the first breath of the new series; without the reset it would be a higher
  // number.
  EXPECT_EQ(s->blow_count, 1) << "a blow starts the count of breaths again";
}

// Lets the breaths run without a single tap, through the fall and the laughter, up to the start of
// the next series.
TEST_F(CandlesTest, TheFourthBreathBringsMamasRemarkAndTheSixthAttemptMakesTessaFall) {
  begin();
  untilABreath();
  ASSERT_TRUE(waitFor([&] { return s->falls == 1; }, 30));
  // Five and not six: the sixth attempt plays "releasing_air" in place of the breathing sound.
  EXPECT_EQ(count("breathe_air_1"), 5);
  EXPECT_EQ(count("mh-27"), 1);
  ASSERT_NE(sound("mh-27"), nullptr);
  // The index counts from 0, so 3 is the fourth time the sound played.
  EXPECT_NEAR(sound("mh-27")->at, sound("breathe_air_1", 3)->at, 1e-6) << "with the fourth breath";
  EXPECT_NE(sound("releasing_air"), nullptr);
  // The sixth attempt comes one breath after the fifth.
  const game::testing::HeardSound* fifth = sound("breathe_air_1", 4);
  // The gap between attempts is the length of the breathing-in clip plus the held breath. With a
  // clip of 2 s and vozdux_2 at 1 s it would be 3 s.
  EXPECT_NEAR(sound("releasing_air")->at - fifth->at, s->Tessa_anim->clipLength("Vozdux_1") + s->vozdux_2, 0.05);
  EXPECT_TRUE(state(s->Tessa.get(), "Vozdux_4"));
  EXPECT_FALSE(s->isBlowing);
  EXPECT_EQ(s->blow_count, 0);
  tap("TapArea");
  EXPECT_EQ(s->candles_count, 0) << "a tap while she falls blows nothing";

  ASSERT_TRUE(waitFor([&] { return sound("hp-16") != nullptr; }, 5));
  EXPECT_TRUE(state(s->Tessa.get(), "sit_floor_talk"));
  ASSERT_TRUE(waitFor([&] { return sound("dh-12") != nullptr; }, 10));
  EXPECT_TRUE(state(s->Hippo_papa.get(), "idle_talk"));
  ASSERT_TRUE(waitFor([&] { return sound("mh-30") != nullptr; }, 10));
  EXPECT_TRUE(state(s->Tessa.get(), "laugh"));
  EXPECT_TRUE(s->is_everyone_laughs);
  // Guests may react in either of two states, so both are accepted.
  for (auto& g : s->guests_anims) EXPECT_TRUE(g->isState("laugh") || g->isState("joy_2")) << g->gameObject()->name();
  // Then she tries again, from the first breath.
  untilABreath();
  EXPECT_EQ(s->blow_count, 1);
  EXPECT_FALSE(s->is_everyone_laughs);
  // Still one, because the new series has only reached its first breath and the remark belongs to
  // the fourth.
  EXPECT_EQ(count("mh-27"), 1);
}

// Blows out the five candles one breath at a time, then checks the closing shot, the value left
// for the next scene and the timing of the switch.
TEST_F(CandlesTest, FiveBlownCandlesEndTheStoryInTheFrameScene) {
  begin();
  // Set to a known value first, so that the 4 found at the end must have been written by this
  // scene.
  GlobalVariables::birthday_id = 0;
  for (int k = 0; k < 5; ++k) {
    untilABreath();
    tap("TapArea");
    EXPECT_EQ(s->candles_count, k + 1);
    // After tap k + 1 candles 0 to k are out. With k = 1, candles 0 and 1 are dark while 2, 3 and
    // 4 still burn.
    for (int c = 0; c < 5; ++c) EXPECT_EQ(burning(c), c > k) << "candle " << c << " after " << k + 1;
    ASSERT_TRUE(waitFor([&] { return s->is_everyone_laughs; }, 3)) << k;
  }
  ASSERT_TRUE(waitFor([&] { return sound("hp-17") != nullptr; }, 5));
  EXPECT_NEAR(s->cake->transform().localScale().x, 0.525f, 1e-3) << "the cake stops pulsing";
  game->runSeconds(1.1);
  EXPECT_NEAR(orthoSize(), 7, 1e-3);
  // Checked again 1.1 s after the first look: a cake that was still pulsing could match the size
  // once by chance, but hardly twice.
  EXPECT_NEAR(s->cake->transform().localScale().x, 0.525f, 1e-3);
  // Still 0 while the last line plays; the value changes by the time of the switch.
  EXPECT_EQ(GlobalVariables::birthday_id, 0);
  ASSERT_TRUE(waitFor([&] { return !switches.empty(); }, 12));
  EXPECT_EQ(switches.front(), "CharacterSelection");
  EXPECT_EQ(GlobalVariables::birthday_id, 4);
  EXPECT_NEAR(eng::Time::time(), sound("hp-17")->at + sound("hp-17")->length + 2, 0.1);
}
