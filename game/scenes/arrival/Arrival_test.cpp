// The party scene driven as a child plays it: the real scene file, real taps while Tessa breathes in.

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/Tween.h"
#include "game/flow/GlobalVariables.h"
#include "game/scenes/arrival/Arrival.h"
#include "game/testing/StorySceneTest.h"

using namespace game;

namespace {

// Drives the party scene from its start and checks states, sounds, tweens and camera against the
// timing the two scripts set up. Tests begin with start or with candleGame, wait for a condition
// with a time limit, then compare the recorded start times and lengths of sounds. Taps go through
// tapAnywhere, and flame and soundAt look up what the scene did. CandleShake is the exception: it
// needs no scene, because it checks a static function.
class ArrivalTest : public game::testing::StorySceneTest {
 public:
  // Up to the first breath of the candle game.
  gee_g12_s5* candleGame() {
    start("gee_g12_s4");
    gee_g12_s5* s = nullptr;
    // The pointer is fetched anew on each poll, as the instance may not exist yet. On a timeout it
    // can still be null, so callers assert on it.
    EXPECT_TRUE(waitFor([&] { return (s = gee_g12_s5::instance.get()) && s->isBlowing; }, 60));
    return s;
  }
  // A tap on the open sky: the candle game takes a touch anywhere.
  void tapAnywhere() {
    eng::inject::tapWorld({-1.5f, 2.2f, 0});
    // Gives the injected touch a few frames to reach OnTouch before the caller looks at the
    // result.
    game->step(3);
  }
  // k counts from 1, as the object names do, while the script's candles array counts from 0.
  static eng::ParticleSystem* flame(int k) {
    return find("cake/candle_" + std::to_string(k) + "/flame")->getComponent<eng::ParticleSystem>();
  }
  // Gives -1 when the sound has not played that often, so comparing it with a sound already waited
  // for also proves that it was played.
  double soundAt(const std::string& name, int nth = 0) const {
    const auto* s = sound(name, nth);
    return s ? s->at : -1;
  }
};

}  // namespace

TEST_F(ArrivalTest, TheArrivalHandsOverToTheCandlesOnTheSameObject) {
  start("gee_g12_s4");
  auto* arrival = gee_g12_s4::instance.get();
  auto* candles = gee_g12_s5::instance.get();
  ASSERT_NE(arrival, nullptr);
  ASSERT_NE(candles, nullptr);
  EXPECT_EQ(arrival->gameObject(), candles->gameObject());
  EXPECT_FALSE(candles->gameActive());

  // The parrot's step is booked one second after the start, which leaves 0.2 s of slack here.
  ASSERT_TRUE(waitFor([&] { return state("Parrot", "attack_parrot"); }, 1.2));
  EXPECT_NEAR(eng::Time::time(), 1.0, 0.6);
  ASSERT_TRUE(waitFor([&] { return sound("p-1") != nullptr; }, 1)) << "the parrot's greeting comes from its clip";
  ASSERT_TRUE(waitFor([&] { return sound("hp-55") != nullptr; }, 5));
  // The line is said from the completion callback of the run, so Ririre must already stand at her
  // target.
  EXPECT_NEAR(find("Family/Ririre")->transform().localPosition().x, 1.5f, 1e-3f);
  EXPECT_EQ(soundAt("dh-37"), soundAt("hp-55"));
  EXPECT_EQ(soundAt("mh-37"), soundAt("hp-55"));
  game->step(2);
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(state("Guest" + std::to_string(i), "joy")) << i;

  ASSERT_TRUE(waitFor([&] { return sound("ur-1") != nullptr; }, 6));
  EXPECT_NEAR(soundAt("ur-1") - soundAt("hp-55"), sound("hp-55")->length, 0.05);
  // Just over the two seconds of the walking tweens, so all three walkers have arrived and had
  // their exit trigger.
  game->runSeconds(2.1);
  EXPECT_NEAR(find("Family/Mama")->transform().localPosition().x, 4.1f, 1e-3f);
  EXPECT_NEAR(find("Family/Papa")->transform().localPosition().x, 3.5f, 1e-3f);
  EXPECT_NEAR(find("Family/Tessa")->transform().localPosition().x, 2.6f, 1e-3f);
  EXPECT_TRUE(state("Family/Tessa", "idle"));

  ASSERT_TRUE(waitFor([&] { return sound("ar-1") != nullptr; }, 10));
  EXPECT_FALSE(candles->gameActive());
  ASSERT_TRUE(waitFor([&] { return sound("j-12") != nullptr; }, 12));
  EXPECT_NEAR(soundAt("j-12") - soundAt("ar-1"), sound("ar-1")->length, 0.05);
  EXPECT_TRUE(candles->gameActive());
  EXPECT_TRUE(state("Family/Tessa", "listen"));
}

TEST_F(ArrivalTest, MamaWarnsWithTheThirdBreathOfAnAttemptAndNeverEarlier) {
  start("gee_g12_s4");
  ASSERT_TRUE(waitFor([&] { return sound("hp-57") != nullptr; }, 40));
  gee_g12_s5* s = gee_g12_s5::instance.get();
  ASSERT_NE(s, nullptr);
  // The first breath is booked only after hp-57 has ended, so none can have been heard yet.
  EXPECT_EQ(count("breathe_air_1"), 0);
  // Two attempts without a tap: each has three breaths and a fall.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int before = count("breathe_air_1");
    for (int breath = 1; breath <= 3; ++breath) {
      ASSERT_TRUE(waitFor([&] { return count("breathe_air_1") == before + breath; }, 15)) << attempt << "/" << breath;
      EXPECT_EQ(s->blow_count, breath);
      // sound counts its occurrences from 0, so the breath just heard has the index before +
      // breath - 1.
      const double at = sound("breathe_air_1", before + breath - 1)->at;
      // The warning is heard once per attempt. In the second attempt (attempt = 1) the count stays
      // 1 for breaths one and two and becomes 2 with breath three.
      EXPECT_EQ(count("mh-39"), breath < 3 ? attempt : attempt + 1) << "attempt " << attempt << ", breath " << breath;
      if (breath == 3) {
        EXPECT_EQ(soundAt("mh-39", attempt), at) << "the warning comes with the third breath";
      }
    }
    // The fall comes from the fourth call of TessaBlow, which finds blow_count at 3 and starts no
    // breath.
    ASSERT_TRUE(waitFor([&] { return sound("releasing_air", attempt) != nullptr; }, 10));
    EXPECT_TRUE(state("Family/Tessa", "Vozdux_4"));
    EXPECT_EQ(s->blow_count, 0);
    EXPECT_FALSE(s->isBlowing);
    tapAnywhere();  // out of breath: a tap does nothing
    EXPECT_EQ(s->candles_count, 0);
    ASSERT_TRUE(waitFor([&] { return sound("dh-12", attempt) != nullptr; }, 15));
    EXPECT_TRUE(state("Family/Tessa", "sit_floor"));
    // In the second attempt mh-30 has already been heard in the first, so the laughing flag is
    // what makes this wait. StarBlow cleared it before the new breaths began.
    ASSERT_TRUE(waitFor([&] { return sound("mh-30") && s->is_everyone_laughs; }, 15));
    EXPECT_TRUE(state("Family/Papa", "laugh"));
  }
  EXPECT_EQ(s->candles_count, 0) << "running out of breath never costs a candle";
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(flame(k)->isEmitting()) << k;
}

TEST_F(ArrivalTest, ATapInTheFirstBreathBlowsOutTheNextCandleInArrayOrder) {
  gee_g12_s5* s = candleGame();
  ASSERT_NE(s, nullptr);
  for (int k = 1; k <= 3; ++k) {
    // Waiting for blow_count 1 makes sure the tap falls in the first breath, before the warning of
    // the third can be said.
    ASSERT_TRUE(waitFor([&] { return s->isBlowing && s->blow_count == 1; }, 20)) << k;
    game->step(5);
    tapAnywhere();
    EXPECT_EQ(s->candles_count, k);
    EXPECT_EQ(s->blow_count, 0);
    EXPECT_FALSE(s->isBlowing);
    EXPECT_TRUE(state("Family/Tessa", "Vozdux_5"));
    EXPECT_TRUE(logged("candles_count = " + std::to_string(k)));
    // Flames go out from the front of the array: after k = 2, flames 1 and 2 are out and flame 3
    // still burns.
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(flame(j)->isEmitting(), j > k) << "after candle " << k << ", flame " << j;
    EXPECT_TRUE(find("blow")->getComponent<eng::ParticleSystem>()->isAlive());
    tapAnywhere();  // between breaths: ignored
    EXPECT_EQ(s->candles_count, k);
  }
  EXPECT_EQ(count("mh-39"), 0);
}

TEST_F(ArrivalTest, TheCakePulsesFromTheEndOfRirireLineUntilTheThirdCandleIsOut) {
  start("gee_g12_s4");
  eng::GameObject* cake = find("cake");
  ASSERT_TRUE(waitFor([&] { return sound("hp-57") != nullptr; }, 40));
  const double end = sound("hp-57")->at + sound("hp-57")->length;
  // Stops a tenth of a second before the line ends, when the pulse must not have begun.
  game->runUntil([&] { return eng::Time::time() > end - 0.1; }, 10);
  EXPECT_FLOAT_EQ(cake->transform().localScale().x, 0.15f);
  // Lands about 0.25 s into the first 0.5 s swell from 0.15 to 0.16, so the scale must lie between
  // the two.
  game->runSeconds(0.35);
  const float s1 = cake->transform().localScale().x;
  EXPECT_GT(s1, 0.1505f);
  EXPECT_LE(s1, 0.1601f);

  gee_g12_s5* s = gee_g12_s5::instance.get();
  for (int k = 1; k <= 3; ++k) {
    ASSERT_TRUE(waitFor([&] { return s->isBlowing; }, 20));
    EXPECT_TRUE(eng::tween::isTweening(cake)) << "still pulsing before candle " << k;
    tapAnywhere();
  }
  // Ending resets the cake's scale before it says ur-2, so the scale can be checked as soon as the
  // line is heard.
  ASSERT_TRUE(waitFor([&] { return sound("ur-2") != nullptr; }, 5));
  EXPECT_FLOAT_EQ(cake->transform().localScale().x, 0.15f);
  // Longer than one full pulse of 0.5 s up and 0.5 s down, so a tween still running would show.
  game->runSeconds(1.3);
  EXPECT_FALSE(eng::tween::isTweening(cake));
  EXPECT_FLOAT_EQ(cake->transform().localScale().x, 0.15f) << "the pulse is over";
  EXPECT_FLOAT_EQ(cake->transform().localScale().y, 0.15f);
}

TEST(CandleShake, FullStrengthForThreeQuartersThenFadingToNone) {
  struct Case {
    float elapsed, duration, expected;
  };
  // For 1.75 of 2 seconds the fraction is 0.875, and 0.875 * 4 - 3 = 0.5 has faded, which leaves
  // 0.5. The case of 2.5 of 2 checks that the result stays at 0 past the end.
  for (const Case& c : {Case{0, 2, 1}, Case{1, 2, 1}, Case{1.5f, 2, 1}, Case{1.75f, 2, 0.5f}, Case{2, 2, 0},
                        Case{2.5f, 2, 0}, Case{0.3f, 0.4f, 1}, Case{0.35f, 0.4f, 0.5f}})
    EXPECT_NEAR(gee_g12_s5::ShakeDamping(c.elapsed, c.duration), c.expected, 1e-5f) << c.elapsed << " of " << c.duration;
}

TEST_F(ArrivalTest, TheSeaMonsterShakesTheGardenAndTheStoryClosesWithItsEnding) {
  // Any value other than 6 would do; it makes the change by LoadNextScene visible.
  GlobalVariables::birthday_id = 2;  // as the frame scene leaves it
  gee_g12_s5* s = candleGame();
  ASSERT_NE(s, nullptr);
  for (int k = 1; k <= 3; ++k) {
    ASSERT_TRUE(waitFor([&] { return s->isBlowing; }, 20));
    tapAnywhere();
  }
  ASSERT_TRUE(waitFor([&] { return s->shaking(); }, 20));
  EXPECT_TRUE(state("kraken", "awake"));
  eng::Camera* cam = eng::Camera::main();
  const float d = s->cameraShakeTime, m = s->cameraShakeForce;
  EXPECT_FLOAT_EQ(cam->orthographicSize(), 2.6f);
  // The routine adds a frame's time before its first offset, so its clock is one frame ahead of
  // the moment it started.
  const double began = eng::Time::time() - eng::Time::deltaTime();
  float early_max = 0;
  int frames = 0;
  // The frame limit ends the loop if the shake never does.
  while (s->shaking() && frames < 1000) {
    const float e = static_cast<float>(eng::Time::time() - began);
    const eng::Vec3 p = cam->transform().position();
    // The random factor lies between -1 and 1, so strength times damping bounds each axis; the
    // small addend absorbs rounding.
    const float limit = m * gee_g12_s5::ShakeDamping(e, d) + 1e-4f;
    EXPECT_LE(std::abs(p.x), limit) << "at " << e;
    EXPECT_LE(std::abs(p.y), limit) << "at " << e;
    EXPECT_FLOAT_EQ(p.z, -10);
    if (e < 0.75f * d) early_max = std::max({early_max, std::abs(p.x), std::abs(p.y)});
    game->step(1);
    ++frames;
  }
  // A new offset is drawn each frame, about 72 of them in 1.2 s, so one above 60 % of the strength
  // is as good as certain.
  EXPECT_GT(early_max, 0.6f * m) << "full strength in the first three quarters";
  EXPECT_NEAR(frames / 60.0, d, 2.0 / 60);
  // After the shake come 2 s of zoom, 0.5 s until the laughter stops and 1 s before the line: 3.5
  // s in all.
  ASSERT_TRUE(waitFor([&] { return sound("hp-59") != nullptr; }, 6));
  EXPECT_NEAR(cam->transform().localPosition().x, 2.2f, 1e-3f);
  EXPECT_NEAR(cam->transform().localPosition().y, 1.2f, 1e-3f);
  EXPECT_NEAR(cam->orthographicSize(), 1.6f, 1e-3f);
  EXPECT_TRUE(switches.empty());
  ASSERT_TRUE(waitFor([&] { return !switches.empty(); }, 8));
  EXPECT_EQ(switches.front(), "CharacterSelection");
  EXPECT_EQ(GlobalVariables::birthday_id, 6);
  EXPECT_NEAR(eng::Time::time() - soundAt("hp-59"), sound("hp-59")->length + 0.5, 0.05);
}
