// The car ride scenes, driven as a child plays them: the real scene files, real taps on the lane
// and pump buttons, real touches on the road. Obstacles are placed by the tests where they need
// them (the road is emptied first), so the car meets exactly what a case is about.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Inject.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"
#include "audio/toggle/LanguageAudio.h"
#include "game/autoplay/ScriptedChild.h"
#include "game/scenes/carride/CarRide.h"
#include "game/testing/StorySceneTest.h"
#include "BuildPaths.h"

using namespace game;

namespace {

// The real scenes after a fixture folder whose build list ends the chain at a stand-in for the
// party scene; also counts the progress writes.
class CarRideTest : public game::testing::StorySceneTest {
 public:
  void start(const std::string& scene) {
    fixture = std::filesystem::path(FB_TEST_FIXTURES) / "carride";
    extra_ = eng::trace::addListener([this](const nlohmann::json& e) {
      const std::string ev = e.value("ev", "");
      if (ev == "pref" && e.value("key", "") == "Gee_g4") ++progress_writes;
    });
    StorySceneTest::start(scene);
  }
  void TearDown() override {
    StorySceneTest::TearDown();
    eng::trace::removeListener(extra_);
  }
  void tapUi(const std::string& path) {
    eng::GameObject* go = child::find(path);
    ASSERT_NE(go, nullptr) << path;
    eng::inject::tapScreen(child::screenPointOf(*go));
    game->step(3);
  }

  int progress_writes = 0;

 private:
  int extra_ = 0;
};

// ---------------------------------------------------------------- the ride

class RideTest : public CarRideTest {
 public:
  // Starts the ride and waits until the car has driven in; with `empty_road` nothing is placed on
  // the road but what the test puts there; without `sensor` the car drives through everything.
  void startRide(bool empty_road = true, bool sensor = true) {
    start("gee_g12_s2");
    ASSERT_TRUE(game->runUntil([&] { return (ride = gee_g12::instance.get()) != nullptr; }, 2));
    car = ride->car_controller.get();
    timer = ride->timerScript.get();
    wheel = ride->wheeleDialog.get();
    ASSERT_TRUE(car && timer && wheel);
    if (empty_road) clearRoad();
    if (!sensor) car->getComponent<eng::BoxCollider2D>()->setEnabled(false);
    game->runSeconds(2.6);
    ASSERT_NEAR(carPos().x, -4.27f, 1e-3);
  }
  // No more obstacles of their own: the tests place what they need.
  void clearRoad() {
    for (auto* part : parts()) {
      part->bad_obstacles.clear();
      part->good_obstacles.clear();
      part->Regenerate();
    }
    game->step(1);
  }
  std::vector<RoadPart*> parts() const { return {ride->road_part_1_script.get(), ride->road_part_2_script.get()}; }
  eng::Vec3 carPos() const { return ride->car_trns->transform().position(); }
  // Puts an obstacle on the segment nearest to world x, in a lane.
  eng::GameObject* put(const std::string& kind, float world_x, int lane) {
    auto all = parts();
    auto distance = [&](RoadPart* p) { return std::fabs(world_x - p->transform().position().x); };
    if (distance(all[1]) < distance(all[0])) std::swap(all[0], all[1]);
    for (auto* part : {all[0]}) {
      const float x = part->transform().position().x;
      eng::GameObject* o = eng::instantiate(eng::Resources::loadTemplate("CarRide/" + kind), part->gameObject());
      EXPECT_NE(o, nullptr) << kind;
      if (!o) return nullptr;
      o->transform().setLocalPosition({world_x - x, -1.2f * static_cast<float>(lane) - 0.5f, 0});
      part->current_obstacles.emplace_back(o);
      return o;
    }
    ADD_FAILURE() << "no segment under x " << world_x;
    return nullptr;
  }
  std::string wheelSprite() const {
    auto* r = wheel->wheelSprite.get();
    return r && r->sprite() ? r->sprite()->path() : std::string();
  }

  gee_g12* ride = nullptr;
  CarController* car = nullptr;
  SimpleTimer* timer = nullptr;
  WheelDialog* wheel = nullptr;
};

TEST_F(RideTest, LaneButtonsStopAtTheTopAndBottomLanesAndTouchSteeringStaysOnTheRoad) {
  startRide();
  EXPECT_EQ(ride->car_y_pos_id, 1);
  for (int i = 0; i < 3; ++i) {
    tapUi("RaceCanvas/up_button");
    game->runSeconds(0.4);
  }
  EXPECT_EQ(ride->car_y_pos_id, 0);
  EXPECT_NEAR(carPos().y, 0.2f, 1e-3);
  const float lanes[] = {-1.0f, -2.2f, -3.4f, -3.4f, -3.4f};
  for (float y : lanes) {
    tapUi("RaceCanvas/down_button");
    game->runSeconds(0.4);
    EXPECT_NEAR(carPos().y, y, 1e-3);
  }
  EXPECT_EQ(ride->car_y_pos_id, 3);

  // A finger held far above the road, then far below it: the car follows, swing and all, but
  // never leaves 0 … -3.5.
  float highest = -10, lowest = 10;
  auto hold = [&](eng::Vec3 at, double seconds) {
    eng::inject::pressWorld(at);
    for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
      game->step(1);
      highest = std::max(highest, carPos().y);
      lowest = std::min(lowest, carPos().y);
    }
    eng::inject::releaseWorld(at);
    game->step(2);
  };
  hold({5, 3.0f, 0}, 1.5);
  EXPECT_NEAR(carPos().y, 0, 1e-3);
  hold({2, -5.9f, 0}, 1.5);
  EXPECT_NEAR(carPos().y, -3.5f, 1e-3);
  EXPECT_LE(highest, 0.0f);
  EXPECT_GE(lowest, -3.5f);
  // Dragging between the two: the car keeps following the finger.
  eng::inject::pressWorld({2, -3, 0});
  for (int f = 0; f <= 40; ++f) {
    eng::inject::moveWorld({2, -3 + 0.05f * static_cast<float>(f), 0});
    game->step(1);
  }
  game->runSeconds(2);
  eng::inject::releaseWorld({2, -1, 0});
  game->step(2);
  EXPECT_NEAR(carPos().y, -1.0f, 1e-3);
}

TEST_F(RideTest, TheDeepPuddleBreaksTheWheelTheCountdownWaitsAndPumpingFixesIt) {
  startRide();
  put("water_2", carPos().x + 4, 1);
  ASSERT_TRUE(game->runUntil([&] { return car->isBreakingWheel; }, 3));
  EXPECT_EQ(car->wheel_breaks, 1);
  EXPECT_TRUE(timer->pause);
  EXPECT_FALSE(ride->steering);
  const float left = timer->GetTargerTime();

  // Tessa and Dad talk; Ririre and Dad go to the pump. Strokes before the pump button is up do nothing,
  // whether on the car or by the button's own call.
  ASSERT_TRUE(game->runUntil([&] { return wheel->stage == 1; }, 4));
  EXPECT_NEAR(carPos().x, -1, 1e-3);
  EXPECT_NEAR(carPos().y, 1.37f, 1e-3);
  EXPECT_TRUE(wheelSprite().ends_with("/car_wheel_flat")) << wheelSprite();
  ASSERT_NE(sound("hp-53"), nullptr);
  for (int i = 0; i < 6 && !wheel->pumpShown; ++i) {
    ASSERT_TRUE(eng::inject::tap("body"));
    wheel->TapOnBed();
    game->runSeconds(0.5);
  }
  ASSERT_TRUE(game->runUntil([&] { return wheel->pumpShown; }, 30));
  EXPECT_EQ(wheel->strokes, 0) << "strokes before the pump button was shown";
  EXPECT_FLOAT_EQ(wheel->bed_slider->value, 0);
  EXPECT_NE(sound("dh-36"), nullptr);
  EXPECT_NE(sound("hp-54"), nullptr);
  EXPECT_NEAR(timer->GetTargerTime(), left, 1e-4) << "the countdown does not run during the repair";
  EXPECT_NEAR(ride->cam->orthographicSize(), 4, 1e-3);

  // Pump: a second stroke within 0.4 s counts for nothing; ten strokes fill the bar.
  for (int i = 1; i <= 10; ++i) {
    tapUi("RepairCanvas/PumpButton");
    tapUi("RepairCanvas/PumpButton");
    ASSERT_TRUE(game->runUntil([&] { return wheel->strokes == i; }, 1)) << i;
    game->runSeconds(0.05);
  }
  EXPECT_EQ(count("nasos"), 10);
  ASSERT_TRUE(game->runUntil([&] { return !car->isBreakingWheel; }, 5));
  EXPECT_TRUE(wheelSprite().ends_with("/car_wheel")) << wheelSprite();
  EXPECT_FALSE(timer->pause);
  ASSERT_TRUE(game->runUntil([&] { return ride->steering; }, 2));
  EXPECT_NEAR(carPos().x, -1, 1e-3);
  EXPECT_NEAR(carPos().y, -1, 1e-3);
  EXPECT_NEAR(ride->cam->orthographicSize(), 5, 1e-3);
  EXPECT_FALSE(child::find("RepairCanvas/PumpButton")->activeInHierarchy());
  game->runSeconds(1);
  EXPECT_LT(timer->GetTargerTime(), left - 0.9f) << "the countdown runs again";
}

TEST_F(RideTest, AfterFifteenSecondsNineInTenPlacedObstaclesAreGoodOnes) {
  startRide(false, false);
  RoadPart* part = parts()[0];
  auto goodShare = [&] {
    int good = 0, all = 0;
    for (int round = 0; round < 200; ++round) {
      part->Regenerate();
      for (auto& h : part->current_obstacles) {
        if (!h) continue;
        ++all;
        good += h->name() == "piastre(Clone)" || h->name() == "sped_boost(Clone)";
      }
    }
    game->step(1);
    return static_cast<double>(good) / all;
  };
  const float before = part->goodObjectSpawnChance;
  ASSERT_LT(before, 0.8f);
  EXPECT_NEAR(goodShare(), before, 0.05);
  ASSERT_TRUE(game->runUntil([&] { return timer->GetTargerTime() < 45; }, 20));
  game->step(1);
  for (auto* p : parts()) EXPECT_FLOAT_EQ(p->goodObjectSpawnChance, 0.9f);
  EXPECT_NEAR(goodShare(), 0.9, 0.04);
}

TEST_F(RideTest, TheTenthCoinEndsTheRideWithTimeLeft) {
  startRide();
  for (int i = 0; i < 10; ++i) put("piastre", carPos().x + 3 + 1.5f * static_cast<float>(i), 1);
  ASSERT_TRUE(game->runUntil([&] { return ride->isGameOver; }, 10));
  EXPECT_EQ(car->coins, 10);
  EXPECT_EQ(count("moneta"), 10);
  EXPECT_FLOAT_EQ(car->slider->value(), 100);
  EXPECT_GT(timer->GetTargerTime(), 30);
  EXPECT_FALSE(child::find("RaceCanvas/up_button")->activeInHierarchy());
  EXPECT_FALSE(child::find("RaceCanvas/down_button")->activeInHierarchy());
  ASSERT_TRUE(game->runUntil([&] { return sceneIs("gee_g12_s3"); }, 5));
  EXPECT_EQ(eng::Prefs::getInt("Gee_g4", 0), 1);
  EXPECT_EQ(switches, std::vector<std::string>{"gee_g12_s3"});
}

TEST_F(RideTest, TheCountdownEndsTheRideExactlyOnceAndSegmentsComeBackEmpty) {
  startRide();
  // The last coin arrives at the bar after the countdown has ended the ride.
  car->slider->setValue(90);
  timer->targetTime = 0.5f;
  put("piastre", carPos().x + 3.2f, 1);
  ASSERT_TRUE(game->runUntil([&] { return ride->isGameOver; }, 2));
  EXPECT_TRUE(timer->stopped);
  ASSERT_TRUE(game->runUntil([&] { return car->coins == 1; }, 2)) << "the coin still reaches the bar";
  EXPECT_FLOAT_EQ(car->slider->value(), 100);
  EXPECT_EQ(ride->ride_ends, 1);

  // Segments that wrap now come back empty, whatever they may place (the road runs fast, so one
  // wraps before the car has gone).
  car->current_car_speed = 30;
  for (auto* p : parts()) {
    p->good_obstacles = {"CarRide/piastre"};
    p->bad_obstacles = {"CarRide/block_1"};
  }
  int wraps = 0;
  float last[2] = {parts()[0]->transform().position().x, parts()[1]->transform().position().x};
  ASSERT_TRUE(game->runUntil(
      [&] {
        if (!gee_g12::instance) return true;
        for (std::size_t i = 0; i < 2; ++i) {
          const float x = parts()[i]->transform().position().x;
          if (x > last[i] + 1) {
            ++wraps;
            EXPECT_EQ(parts()[i]->placed(), 0u);
          }
          last[i] = x;
        }
        return wraps >= 1;
      },
      5));
  ASSERT_TRUE(gee_g12::instance) << "no segment wrapped before the scene ended";
  EXPECT_EQ(ride->ride_ends, 1);
  ASSERT_TRUE(game->runUntil([&] { return sceneIs("gee_g12_s3"); }, 5));
  EXPECT_EQ(progress_writes, 1);
  EXPECT_EQ(switches, std::vector<std::string>{"gee_g12_s3"});
}

TEST_F(RideTest, BlocksSlowTheCarBoostsSpeedItUpAndPuddlesSplash) {
  startRide();
  const float cruise = car->min_car_speed;
  EXPECT_FLOAT_EQ(car->current_car_speed, cruise);
  put("block_2", carPos().x + 3, 1);
  ASSERT_TRUE(game->runUntil([&] { return count("bamper") == 1; }, 2));
  EXPECT_NEAR(car->current_car_speed, 1, 0.2f);
  game->runSeconds(2.1);
  EXPECT_FLOAT_EQ(car->current_car_speed, cruise);

  put("sped_boost", carPos().x + 3, 1);
  game->runSeconds(1.2);
  EXPECT_GT(car->current_car_speed, cruise + 1);
  game->runSeconds(2);
  EXPECT_FLOAT_EQ(car->current_car_speed, car->max_car_speed);
  game->runSeconds(6);
  EXPECT_FLOAT_EQ(car->current_car_speed, cruise);

  put("water_1", carPos().x + 3, 1);
  ASSERT_TRUE(game->runUntil([&] { return car->current_car_speed < 4.5f; }, 2));
  EXPECT_FALSE(car->isBreakingWheel);
  EXPECT_EQ(car->wheel_breaks, 0);
}

// ---------------------------------------------------------------- in the car and the arrival

TEST_F(CarRideTest, InTheCarTessaTalksTheHornHonksTwiceThenEverybodyLaughs) {
  start("gee_g12_s1");
  gee_g12_s1* s = nullptr;
  ASSERT_TRUE(game->runUntil([&] { return (s = gee_g12_s1::instance.get()) && s->next_button && !s->finished; }, 2));
  EXPECT_FALSE(s->next_button->shown()) << "no way on while the family talks";
  ASSERT_TRUE(game->runUntil([&] { return s->finished; }, 30));
  const game::testing::HeardSound* line = sound("hp-51");
  ASSERT_NE(line, nullptr);
  EXPECT_NEAR(line->at - loaded_at, 0.2, 0.05);
  // The horn twice with a short pause, as one queue right after the line.
  const game::testing::HeardSound* horn = sound("[CAR_Horn, ||0.2, CAR_Horn]");
  ASSERT_NE(horn, nullptr);
  EXPECT_NEAR(horn->at, line->at + line->length, 0.05);
  EXPECT_NEAR(horn->length, 2 * Zell::Audio::LanguageAudio::GetSoundLength("CAR_Horn") + 0.2f, 0.1);
  EXPECT_TRUE(s->car->isState("moove"));
  for (const char* laugh : {"mh-29", "dh-23", "j-3"}) {
    ASSERT_NE(sound(laugh), nullptr) << laugh;
    EXPECT_NEAR(sound(laugh)->at, line->at + line->length + 1, 0.05) << laugh;
  }
  EXPECT_TRUE(switches.empty()) << "the scene waits for the child";

  // The next button shows once the laughs are over, pulses, and the hand points at it 3 s later.
  NextButton* next = s->next_button.get();
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next->shown());
  const float laughs = std::max({sound("mh-29")->length, sound("dh-23")->length, sound("j-3")->length});
  EXPECT_NEAR(eng::Time::time(), sound("mh-29")->at + laughs, 0.05);
  EXPECT_FALSE(next->handShown());
  game->runSeconds(3.1);
  EXPECT_TRUE(next->handShown());
  tapUi("NextButton/Next");
  ASSERT_TRUE(game->runUntil([&] { return sceneIs("gee_g12_s2"); }, 5));
  EXPECT_EQ(switches, std::vector<std::string>{"gee_g12_s2"});
}

TEST_F(CarRideTest, OnArrivalEverybodyGetsOutRirireCheersAndTheSceneMovesOn) {
  start("gee_g12_s3");
  gee_g12_s3* s = nullptr;
  ASSERT_TRUE(game->runUntil([&] { return (s = gee_g12_s3::instance.get()) && s->current_stage == 2; }, 6));
  EXPECT_NEAR(s->car->transform().position().x, -3.69f, 1e-3);
  EXPECT_FALSE(s->car_anim->enabled());
  EXPECT_NEAR(s->Ririre->transform().localPosition().x, 5.55f, 1e-3);
  EXPECT_NEAR(s->Ririre->transform().localPosition().y, 0.6f, 1e-3);
  ASSERT_NE(sound("j-11"), nullptr);
  EXPECT_TRUE(s->Ririre_anim->isState("joy_speak"));
  ASSERT_TRUE(game->runUntil([&] { return s->current_stage == 3; }, 10));
  EXPECT_NEAR(eng::Time::time(), sound("j-11")->at + sound("j-11")->length, 0.05);
  EXPECT_NEAR(s->Tessa->transform().localPosition().x, 2.15f, 0.1) << "she had got out and starts off again";
  EXPECT_NEAR(s->Hippo_papa->transform().localPosition().x, 2.1f, 0.1);
  game->runSeconds(0.5);
  EXPECT_FALSE(s->Ririre->activeSelf()) << "Ririre is in the house";
  ASSERT_TRUE(game->runUntil([&] { return !switches.empty(); }, 2));
  EXPECT_EQ(switches, std::vector<std::string>{"gee_g12_s4"});
  EXPECT_NEAR(eng::Time::time(), sound("j-11")->at + sound("j-11")->length + 1.2, 0.05);
}

}  // namespace
