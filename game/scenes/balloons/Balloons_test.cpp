// The balloon scene driven as a child plays it: the real scene file, characters and clips, real taps
// and drags; and the loose balloons in a small room of their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ads/ManagerGoogle.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Inject.h"
#include "engine/physics/Physics2D.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"
#include "framework/fitting/ScreenFitting.h"
#include "game/flow/GlobalVariables.h"
#include "game/scenes/balloons/Balloons.h"
#include "game/testing/StorySceneTest.h"
#include "tests/support/ScreenShapes.h"

using namespace game;

namespace {

class BalloonSceneTest : public game::testing::StorySceneTest {
 public:
  mj_g9_s1* s = nullptr;
  BowTheBalloon* bow = nullptr;
  int banner_hides = 0;

  void begin() {
    ads_ = eng::trace::addListener([this](const nlohmann::json& e) {
      if (e.value("ev", "") == "ads" && e.value("call", "") == "HideBannerAd") ++banner_hides;
    });
    start("mj_g9_s1");
    ASSERT_TRUE(waitFor([&] { return (s = mj_g9_s1::instance.get()) != nullptr; }, 2));
    bow = s->bow_the_balloon_script.get();
    ASSERT_NE(bow, nullptr);
  }
  void TearDown() override {
    StorySceneTest::TearDown();
    eng::trace::removeListener(ads_);
  }
  void tap(const std::string& name) {
    ASSERT_TRUE(eng::inject::tap(name)) << name;
    game->step(3);
  }
  eng::Animator* papa() { return find("Papa")->getComponent<eng::Animator>(); }
  eng::GameObject* hand() { return bow->ballon_in_Tessa_hand.get(); }
  // Until Papa waits for a puff and Tessa has asked for it.
  void untilBlowAllowed() { ASSERT_TRUE(waitFor([&] { return bow->we_can_blow; }, 30)); }
  // Three puffs, then until the balloon in Tessa's hand may be dragged.
  void blowOneBalloon() {
    for (int puff = 0; puff < 3; ++puff) {
      untilBlowAllowed();
      tap("Papa");
    }
    ASSERT_TRUE(waitFor([&] { return bow->we_can_place_the_balloon && hand()->activeInHierarchy(); }, 30));
  }
  void dropAt(eng::Vec3 to) {
    eng::Vec3 from = hand()->transform().position();
    drag({from, from + eng::Vec3{0.3f, 0.3f, 0}, (from + to) * 0.5f, to});
  }
  // Skips the balloons: five are on the wall and Papa asks for the lights.
  void fromTheGarlands() {
    s->cancelAllInvokes();
    bow->cancelAllInvokes();
    bow->current_balloon_id = BowTheBalloon::kBalloons;
    bow->BlowTheBalloon();
    ASSERT_TRUE(waitFor([&] { return s->we_can_turn_on_garlands; }, 15));
  }
  int liveClones(const std::string& name) {
    int n = 0;
    eng::Scene* scene = eng::SceneManager::activeScene();
    for (std::size_t i = 0; scene && i < scene->rootCount(); ++i)
      n += scene->root(i)->alive() && scene->root(i)->name() == name;
    return n;
  }

 private:
  int ads_ = 0;
};

}  // namespace

TEST_F(BalloonSceneTest, TapsCountOnlyAtPapasPausesAndTheBlowHintRepeatsUntilTheTap) {
  begin();
  // During Tessa's opening line and while Papa brings up the balloon, taps do nothing.
  ASSERT_TRUE(waitFor([&] { return sound("hp-34") != nullptr; }, 3));
  tap("Papa");
  ASSERT_TRUE(waitFor([&] { return papa()->isState("blow_balloon"); }, 20));
  tap("Papa");
  EXPECT_EQ(bow->pause_count, 0);
  EXPECT_FALSE(bow->we_can_blow);

  // The first pause: Tessa asks ("hp-35"); the pose holds until the child taps.
  untilBlowAllowed();
  ASSERT_NE(sound("hp-35"), nullptr);
  const game::testing::HeardSound ask = *sound("hp-35");  // a copy: the list grows
  const double paused_at = ask.at;
  EXPECT_EQ(bow->pause_count, 1);
  EXPECT_EQ(papa()->speed, 0);
  // The hint repeats every 10 s while the pause waits, never over a line.
  game->runSeconds(paused_at + 21 - eng::Time::time());
  ASSERT_NE(sound("hp-35", 1), nullptr);
  ASSERT_NE(sound("hp-35", 2), nullptr);
  EXPECT_NEAR(sound("hp-35", 1)->at - paused_at, 10, 0.1);
  EXPECT_NEAR(sound("hp-35", 2)->at - paused_at, 20, 0.1);
  EXPECT_GE(sound("hp-35", 1)->at, ask.at + ask.length - 0.05);
  EXPECT_EQ(bow->pause_count, 1);

  tap("Papa");
  const double tapped_at = eng::Time::time();
  EXPECT_EQ(papa()->speed, 1);
  EXPECT_FALSE(bow->we_can_blow);
  // While he blows, and while Tessa asks again at the next pause, taps do nothing.
  tap("Papa");
  ASSERT_TRUE(waitFor([&] { return bow->pause_count == 2; }, 3));
  ASSERT_NE(sound("hp-36"), nullptr);
  tap("Papa");
  EXPECT_EQ(papa()->speed, 0);
  EXPECT_EQ(bow->pause_count, 2);
  // The first pause's hint has stopped (its next one would have come 9 s after the tap); the
  // second pause has a hint of its own 10 s after it began.
  const double second_pause = sound("hp-36")->at;
  game->runSeconds(second_pause + 10.5 - eng::Time::time());
  EXPECT_EQ(count("hp-35", tapped_at, second_pause + 9.9), 0);
  EXPECT_EQ(count("hp-35", second_pause + 9.9, second_pause + 10.2), 1);
}

// The zoom to Tessa's corner and back frames the same part of the room at every screen shape: the
// area the 16:9 zoom shows stays wholly in view and fills it in one direction, and the zoom out
// returns to the scene's own fitted view.
TEST_F(BalloonSceneTest, TheZoomFramesTheSameAreaAtEveryScreenShape) {
  begin();
  // Only the zooms asked for here move the camera.
  s->cancelAllInvokes();
  bow->cancelAllInvokes();
  eng::Camera* cam = s->_camera.get();
  ASSERT_NE(cam, nullptr);
  for (const fbtest::ScreenShape& shape : fbtest::kScreenShapes) {
    SCOPED_TRACE(shape.aspect);
    eng::Screen::setSize(shape.w, shape.h);
    game->step(2);
    const float fitted = cam->orthographicSize();
    s->CameraZoomIn();
    game->runSeconds(1.2);
    const eng::Vec3 lo = Zell::GetScreen::MinWorld(*cam), hi = Zell::GetScreen::MaxWorld(*cam);
    // The 16:9 zoom: 4 units up and down from (-3, -1.6), 16/9 as wide.
    const float hw = 4 * 16.0f / 9, hh = 4;
    EXPECT_LE(lo.x, -3 - hw + 1e-3f);
    EXPECT_GE(hi.x, -3 + hw - 1e-3f);
    EXPECT_LE(lo.y, -1.6f - hh + 1e-3f);
    EXPECT_GE(hi.y, -1.6f + hh - 1e-3f);
    const bool fills_width = std::fabs((hi.x - lo.x) - 2 * hw) < 0.05f, fills_height = std::fabs((hi.y - lo.y) - 2 * hh) < 0.05f;
    EXPECT_TRUE(fills_width || fills_height) << "visible " << hi.x - lo.x << " x " << hi.y - lo.y;
    EXPECT_NEAR(cam->orthographicSize() / fitted, 4.0f / 6.0f, 1e-3f) << "the same share of the scene's fitted view";
    s->CameraZoomOut();
    game->runSeconds(1.2);
    EXPECT_NEAR(cam->orthographicSize(), fitted, 1e-3f);
  }
  eng::Screen::setSize(1280, 720);
  game->step(1);
}

TEST_F(BalloonSceneTest, ABalloonDroppedOffAFreeSpotGoesBackToTessaAndOneOnASpotStaysThere) {
  begin();
  blowOneBalloon();
  EXPECT_EQ(bow->current_balloon_id, 1);
  EXPECT_NE(sound("dh-26"), nullptr) << "the first balloon's hand-over line";
  EXPECT_EQ(sound("dh-28"), nullptr);
  EXPECT_NE(sound("hp-37"), nullptr);
  EXPECT_TRUE(state("Tessa", "idle_hold_up"));

  struct Miss {
    const char* where;
    eng::Vec3 at;
    const char* logged;
  };
  // Nothing there, and something that is not a free spot (Papa).
  const Miss misses[] = {{"the middle of the room", {2.5f, -1.5f, 0}, "1"}, {"Papa", {-6.6f, -2.3f, 0}, "3"}};
  for (const Miss& m : misses) {
    logs.clear();
    dropAt(m.at);
    EXPECT_TRUE(logged(m.logged)) << m.where;
    EXPECT_TRUE(hand()->activeInHierarchy()) << m.where << ": the balloon is back in Tessa's hand";
    EXPECT_TRUE(bow->ballon_in_Tessa_hand_2->activeSelf()) << m.where;
    EXPECT_TRUE(bow->we_can_place_the_balloon) << m.where << ": she can try again";
    EXPECT_EQ(liveClones("Balloon(Clone)"), 0) << m.where;
    EXPECT_EQ(bow->current_balloon_id, 1) << m.where;
  }

  // Onto a free spot: the balloon stays there in the first balloon's colour, the spot is taken and
  // Papa starts the next balloon.
  eng::Handle<eng::GameObject> spot = find("spot_3");
  const eng::Vec3 at = spot->transform().position();
  logs.clear();
  dropAt(at);
  EXPECT_TRUE(logged("2"));
  EXPECT_FALSE(spot) << "the spot is taken";
  EXPECT_FALSE(hand()->activeSelf());
  ASSERT_EQ(liveClones("Balloon(Clone)(Clone)"), 1);
  eng::GameObject* placed = nullptr;
  eng::Scene* scene = eng::SceneManager::activeScene();
  for (std::size_t i = 0; i < scene->rootCount(); ++i)
    if (scene->root(i)->alive() && scene->root(i)->name() == "Balloon(Clone)(Clone)") placed = scene->root(i);
  ASSERT_NE(placed, nullptr);
  EXPECT_NEAR(placed->transform().position().x, at.x, 0.05);
  EXPECT_NEAR(placed->transform().position().y, at.y, 0.05);
  const eng::Color first = bow->balloons_color[0];
  EXPECT_FLOAT_EQ(placed->getComponent<eng::SpriteRenderer>()->color().g, first.g);
  game->step(2);
  EXPECT_TRUE(papa()->isState("blow_balloon"));
  EXPECT_FALSE(bow->we_can_place_the_balloon);
  // The next balloon is tinted in its own colour, and its hand-over line is "dh-28".
  EXPECT_FLOAT_EQ(bow->balloons_in_animation[0]->color().g, bow->balloons_color[1].g);
  blowOneBalloon();
  EXPECT_EQ(bow->current_balloon_id, 2);
  EXPECT_NE(sound("dh-28"), nullptr);
  EXPECT_EQ(count("dh-26"), 1);
}

TEST_F(BalloonSceneTest, EachCordLightsItsGarlandOnceAndTheThirdStartsTheClosingAtOnce) {
  begin();
  fromTheGarlands();
  ASSERT_NE(sound("dh-29"), nullptr);
  const double asked = sound("dh-29")->at;
  EXPECT_EQ(s->current_stage, mj_g9_s1::garlands_phase);
  for (auto& g : s->garlands) EXPECT_FALSE(g->activeSelf());
  // The garland hint repeats 10 s after Papa asked.
  game->runSeconds(asked + 10.2 - eng::Time::time());
  EXPECT_EQ(count("dh-29"), 2);

  const std::vector<std::string> praise{"dh-30", "dh-31", "dh-32"};
  auto praised = [&] {
    int n = 0;
    for (auto& p : praise) n += count(p);
    return n;
  };
  struct Pull {
    const char* cord;
    int garland;
  };
  const Pull pulls[] = {{"cord_2", 1}, {"cord_1", 0}};
  int lit = 0;
  for (const Pull& p : pulls) {
    eng::GameObject* cord = find(p.cord);
    const eng::Vec2 where = eng::inject::tapPoint(*cord);
    tap(p.cord);
    ++lit;
    EXPECT_FALSE(cord->activeSelf()) << p.cord;
    EXPECT_TRUE(s->garlands[static_cast<std::size_t>(p.garland)]->activeSelf()) << p.cord;
    EXPECT_EQ(s->garlands_count, lit) << p.cord;
    EXPECT_EQ(praised(), lit) << p.cord << ": a praise line for every garland before the last";
    // Tapping where the cord was does nothing more: it is gone.
    eng::inject::tapScreen(where);
    game->step(3);
    EXPECT_EQ(s->garlands_count, lit) << p.cord;
    game->runSeconds(2);
  }
  // After the last action the hint waits 10 s again, from the praise line.
  const double last_praise = std::max_element(sounds.begin(), sounds.end(), [&](auto& a, auto& b) {
                               bool pa = std::find(praise.begin(), praise.end(), a.name) != praise.end();
                               bool pb = std::find(praise.begin(), praise.end(), b.name) != praise.end();
                               return (pa ? a.at : -1) < (pb ? b.at : -1);
                             })->at;
  EXPECT_EQ(count("dh-29", last_praise, last_praise + 9.9), 0);

  const int hides_before = banner_hides;
  tap("cord_3");
  EXPECT_TRUE(s->garlands[2]->activeSelf());
  EXPECT_EQ(s->garlands_count, 3);
  EXPECT_EQ(praised(), 2) << "no praise line with the third garland";
  EXPECT_EQ(s->current_stage, mj_g9_s1::closing);
  EXPECT_FALSE(s->we_can_turn_on_garlands);
  EXPECT_EQ(banner_hides, hides_before + 1) << "the banner is hidden as the closing starts";
  EXPECT_FALSE(Zell::ADS::ManagerGoogle::banner_visible);
  EXPECT_TRUE(state("Ririre", "walk"));
  game->runSeconds(12);
  EXPECT_EQ(count("dh-29", last_praise + 9.9), 0) << "the garland hint has stopped";
}

TEST_F(BalloonSceneTest, TheClosingBringsTheFamilyInAShowerOfBalloonsAndTheFrameScene) {
  begin();
  fromTheGarlands();
  for (const char* cord : {"cord_1", "cord_2"}) {
    tap(cord);
    game->runSeconds(0.5);
  }
  ASSERT_TRUE(eng::inject::tap("cord_3"));
  ASSERT_TRUE(waitFor([&] { return s->current_stage == mj_g9_s1::closing; }, 1));
  const double closing_at = eng::Time::time();
  ASSERT_TRUE(waitFor([&] { return sound("mh-32") != nullptr; }, 6));
  EXPECT_NEAR(sound("mh-32")->at - closing_at, 4, 0.05);
  game->runSeconds(0.5);
  struct Arrival {
    const char* who;
    float x;
  };
  for (const Arrival& a : {Arrival{"Ririre", 1.59f}, Arrival{"Mama", 1.6f}, Arrival{"Grandma", 6.25f}, Arrival{"Grandpa", 5}}) {
    EXPECT_NEAR(find(a.who)->transform().position().x, a.x, 0.01) << a.who;
    EXPECT_TRUE(state(a.who, "idle") || state(a.who, "idle_talk")) << a.who;
  }
  EXPECT_LT(find("Tessa")->transform().localScale().x, 0) << "Tessa has turned round";

  ASSERT_TRUE(waitFor([&] { return state("Tessa", "joy"); }, 10));
  auto* balloons = BalloonsController::instance.get();
  ASSERT_NE(balloons, nullptr);
  EXPECT_EQ(static_cast<int>(balloons->balloons.size()), balloons->balloons_count);
  const double laughed = eng::Time::time();
  game->runSeconds(0.7);
  int laughs = count("mh-29", laughed - 0.1) + count("mh-30", laughed - 0.1) + count("mh-31", laughed - 0.1);
  EXPECT_EQ(laughs, 4) << "Mama, Grandma, Grandpa and Papa laugh";
  ASSERT_TRUE(waitFor([&] { return !switches.empty(); }, 4));
  EXPECT_EQ(switches.front(), "CharacterSelection");
  EXPECT_NEAR(eng::Time::time() - laughed, 2.5, 0.1);
  EXPECT_EQ(GlobalVariables::birthday_id, 5);
}

// ---------------------------------------------------------------- loose balloons, in a room of their own

namespace {

class LooseBalloonTest : public game::testing::StorySceneTest {
 public:
  BalloonsController* c = nullptr;
  void begin() {
    fixture = std::filesystem::path(FB_TEST_FIXTURES) / "balloons";
    start("TestMenu");  // a room with only the loose balloons in it
    ASSERT_TRUE(waitFor([&] { return (c = BalloonsController::instance.get()) && !c->balloons.empty(); }, 2));
  }
  eng::GameObject* balloon(std::size_t k) { return c->balloons.at(k).get(); }
  static float gravityOf(eng::GameObject* b) { return b->getComponent<eng::Rigidbody2D>()->gravityScale; }
  void checkWave(const char* which, bool from_ceiling) {
    ASSERT_EQ(static_cast<int>(c->balloons.size()), c->balloons_count) << which;
    for (auto& h : c->balloons) {
      ASSERT_TRUE(h) << which;
      float g = gravityOf(h.get());
      EXPECT_NE(g, 0) << which;
      EXPECT_LE(std::fabs(g), 0.05f) << which;
      if (from_ceiling) {
        EXPECT_GT(h->transform().position().y, 6.5f) << which;
      }
    }
  }
};

}  // namespace

TEST_F(LooseBalloonTest, ADraggedBalloonIsLetGoATapPopsItAfterAFifthOfASecondAndTheLastPopBringsAWave) {
  begin();
  checkWave("the first wave", false);
  // Dragged and let go: it moves with the finger, squeaks, and does not pop.
  eng::Handle<eng::GameObject> first = balloon(0);
  eng::Vec3 from = first->transform().position();
  eng::Vec3 to{from.x > 0 ? from.x - 3 : from.x + 3, 0, 0};
  drag({from, from + eng::Vec3{0.4f, 0, 0}, to});
  ASSERT_TRUE(first);
  EXPECT_EQ(static_cast<int>(c->balloons.size()), 3);
  EXPECT_NEAR(first->transform().position().x, to.x, 0.5);
  EXPECT_EQ(count("balloon_stretch_1") + count("balloon_stretch_2"), 1);
  EXPECT_FALSE(first->getComponent<Balloon>()->isDrag);
  game->runSeconds(0.5);
  EXPECT_TRUE(first);

  // Tapped: it swells for 0.2 s, then pops with a sound and scraps of rubber.
  for (std::size_t k = 0; k < 3; ++k) {
    eng::Handle<eng::GameObject> b = balloon(0);
    ASSERT_TRUE(eng::inject::tap(b.get()));
    game->step(2);
    const double tapped = eng::Time::time();
    EXPECT_TRUE(b) << k;
    game->runSeconds(0.12);
    ASSERT_TRUE(b) << k << ": not before 0.2 s";
    EXPECT_GT(b->transform().localScale().x, 1.0f) << k;
    ASSERT_TRUE(waitFor([&] { return !b; }, 0.3)) << k;
    EXPECT_NEAR(eng::Time::time() - tapped, 0.2, 0.05) << k;
    EXPECT_NE(eng::GameObject::findByName("BalloonPop(Clone)"), nullptr) << k;
    if (k < 2) {
      EXPECT_EQ(static_cast<int>(c->balloons.size()), 2 - static_cast<int>(k));
    }
  }
  EXPECT_EQ(count("balloon_pop_1") + count("balloon_pop_2"), 3);
  checkWave("the wave after the last pop", true);
}

TEST_F(LooseBalloonTest, BalloonsDriftButNeverHangStillAndBounceOffEachOtherAndTheFloor) {
  begin();
  // Several waves' worth of draws: the gravity scale is never 0 and stays small.
  for (int i = 0; i < 2000; ++i) {
    float g = BalloonsController::DrawGravityScale();
    ASSERT_NE(g, 0);
    ASSERT_LE(std::fabs(g), 0.05f);
  }
  // A sinking balloon and a rising one dropped onto the floor and onto each other: they come to
  // rest on the floor and against each other, never inside either.
  std::vector<eng::GameObject*> all;
  for (auto& h : c->balloons) all.push_back(h.get());
  for (std::size_t k = 0; k < all.size(); ++k) {
    auto* rb = all[k]->getComponent<eng::Rigidbody2D>();
    rb->gravityScale = 1.5f;  // quicker than a real balloon, the same collisions
    all[k]->transform().setPosition({0.1f * static_cast<float>(k), 1.5f * static_cast<float>(k), 0});
  }
  float lowest = 1e9f;
  for (int f = 0; f < 600; ++f) {
    game->step(1);
    for (auto* b : all) lowest = std::min(lowest, b->transform().position().y);
  }
  const float floor_top = -4.95f, radius = 0.56f;
  EXPECT_GT(lowest, floor_top + radius - 0.1f) << "through the floor";
  for (std::size_t i = 0; i < all.size(); ++i)
    for (std::size_t j = i + 1; j < all.size(); ++j) {
      eng::Vec3 d = all[i]->transform().position() - all[j]->transform().position();
      EXPECT_GT(std::sqrt(d.x * d.x + d.y * d.y), 2 * radius - 0.1f) << i << " and " << j << " overlap";
    }
}
