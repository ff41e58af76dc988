// The new weathervane played headless: the outline drawn on the tin sheet stroke by stroke, the
// scissors' legs along cutting paths of several lengths, and the cutting sound that ends with the cut.

#include <cmath>

#include "audio/AudioController.h"
#include "audio/Platform.h"
#include "audio/toggle/LanguageAudio.h"
#include "engine/core/Prefs.h"
#include "engine/input/TestScene.h"
#include "game/testing/StorySceneTest.h"
#include "game/scenes/weathervane/Weathervane.h"

using namespace game;
using game::testing::HeardSound;

namespace {

class NewWeathervane : public game::testing::StorySceneTest {
 public:
  leo_g18* s = nullptr;
  DrawByPoints* d = nullptr;

  void startScene() {
    start("leo18_1");
    s = leo_g18::instance.get();
    ASSERT_NE(s, nullptr);
    d = s->outline();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->markerCount(), 12);
  }
  eng::Vec3 marker(int k) const { return d->points[static_cast<std::size_t>(k)]; }
  std::size_t drawnVertices() const { return d->vertices().size(); }
  // Every marker still to join, in one stroke from the last reached one.
  void drawTheRest() {
    std::vector<eng::Vec3> path{marker(d->previousPoint())};
    for (int k = d->current_point; k < d->markerCount(); ++k) path.push_back(marker(k));
    drag(path);
  }
  static double mamaLine(const char* clip) {
    return Zell::Audio::platform::clipLength(Zell::Audio::LanguageAudio::GetSoundByName(clip, true));
  }
};

}  // namespace

TEST_F(NewWeathervane, TheFingerDrawsOnlyAfterMamasLinesAndALiftedStrokeRestartsAtTheLastReachedMarker) {
  startScene();
  EXPECT_TRUE(find("TinSheet")->activeSelf());
  EXPECT_FALSE(find("VaneCut")->activeSelf());
  EXPECT_FALSE(find("Scissors")->activeSelf());
  EXPECT_FALSE(find("ScissorsPath")->activeSelf());
  EXPECT_TRUE(d->isBlinking(0));

  // While Mama speaks the finger draws nothing.
  drag({marker(0), marker(1), marker(2)});
  EXPECT_EQ(d->current_point, 1);
  EXPECT_FALSE(s->we_can_cut);

  ASSERT_TRUE(waitFor([&] { return s->we_can_cut; }, 30));
  const HeardSound* mh62 = sound("mh-62");
  const HeardSound* mh63 = sound("mh-63");
  ASSERT_NE(mh62, nullptr);
  ASSERT_NE(mh63, nullptr);
  EXPECT_NEAR(mh63->at - mh62->at, mamaLine("mh-62"), 2.0 / 60) << "timed by the language's clip";
  EXPECT_NEAR(eng::Time::time() - mh63->at, mamaLine("mh-63"), 2.0 / 60);

  // One stroke from marker 0 through marker 1, lifted half-way to marker 2.
  const eng::Vec3 half = (marker(1) + marker(2)) * 0.5f;
  drag({marker(0), marker(1), half});
  ASSERT_EQ(d->current_point, 2);
  EXPECT_FALSE(d->start_line) << "the lift ends the stroke";
  EXPECT_LT(std::hypot(d->vertices().back().x - marker(1).x, d->vertices().back().y - marker(1).y), 1e-3)
      << "the loose end went back to marker 1";
  const std::size_t drawn = drawnVertices();

  // Going on from where the finger was lifted draws nothing, nor does starting on marker 0.
  drag({half, marker(2), marker(3)});
  EXPECT_EQ(d->current_point, 2);
  EXPECT_EQ(drawnVertices(), drawn);
  drag({marker(0), marker(2)});
  EXPECT_EQ(d->current_point, 2);
  EXPECT_GE(countLog("start_line= False"), 1);

  // A new stroke from marker 1, the last reached one, goes on, and again after the next lift.
  drag({marker(1), marker(2), (marker(2) + marker(3)) * 0.5f});
  EXPECT_EQ(d->current_point, 3);
  EXPECT_FALSE(d->start_line);
  drag({marker(2), marker(3), marker(4)});
  EXPECT_EQ(d->current_point, 5);
  EXPECT_FALSE(d->we_finished);

  drawTheRest();
  EXPECT_TRUE(s->we_finished());
  EXPECT_EQ(s->current_stage, leo_g18::cutting);
  EXPECT_TRUE(find("TinSheet/Outline/drawn")->activeSelf()) << "the drawn rooster stays for the scissors";
  EXPECT_TRUE(find("Scissors")->activeSelf());
  EXPECT_TRUE(find("ScissorsPath")->activeSelf());
  EXPECT_TRUE(s->metalSound);
}

TEST_F(NewWeathervane, TheCuttingSoundRepeatsWhileTheScissorsCutAndStopsWhenTheWeathervaneIsShown) {
  startScene();
  ASSERT_TRUE(waitFor([&] { return s->we_can_cut; }, 30));
  drawTheRest();
  ASSERT_EQ(s->current_stage, leo_g18::cutting);
  ASSERT_TRUE(waitFor([&] { return s->current_stage == leo_g18::vane_shown; }, 30));
  const double shown = eng::Time::time();

  EXPECT_FALSE(s->metalSound);
  EXPECT_FALSE(Zell::Audio::AudioController::IsSoundPlaying("noz")) << "stopped at once";
  EXPECT_TRUE(find("VaneCut")->activeSelf());
  EXPECT_FALSE(find("TinSheet")->activeSelf());
  EXPECT_TRUE(find("ExcessMetal")->activeSelf());
  EXPECT_EQ(countLog("HideExcessMetal"), 1);

  const int cuts = count("noz");
  ASSERT_GE(cuts, 3);
  const HeardSound* last = sound("noz", cuts - 1);
  EXPECT_GT(last->at + last->length, shown) << "the last cut was still sounding";
  for (int i = 1; i < cuts; ++i)
    EXPECT_NEAR(sound("noz", i)->at - sound("noz", i - 1)->at, sound("noz", i - 1)->length - 0.05, 2.0 / 60)
        << "back to back, cut " << i;

  // The rest of the sheet flies off, then the next scene.
  ASSERT_TRUE(waitFor([&] { return requested("leo18_2"); }, 3));
  EXPECT_NEAR(eng::Time::time() - shown, 1.0, 2.0 / 60);
  const eng::Vec3 gone = find("ExcessMetal")->transform().position();
  EXPECT_NEAR(gone.x, 20, 1e-3);
  EXPECT_NEAR(gone.y, -20, 1e-3);
  EXPECT_EQ(eng::Prefs::getInt("Leo_g4"), 1);
  EXPECT_EQ(s->cut_sounds, cuts);
  game->runSeconds(1);  // the scene is gone after this
  EXPECT_EQ(count("noz"), cuts) << "no cut after the weathervane is shown";
}

// ---------------------------------------------------------------- the scissors on their own

namespace {

struct CutPath {
  const char* name;
  std::vector<eng::Vec3> points;  // world positions; the second one sits under the first
};

nlohmann::json scissorsScene(const std::vector<eng::Vec3>& pts) {
  nlohmann::json holder = {{"name", "Path"}, {"children", nlohmann::json::array()}};
  // Path points may nest: every descendant counts, in hierarchy order.
  nlohmann::json* parent = &holder;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    nlohmann::json p = {{"name", "p" + std::to_string(i)}, {"position", {pts[i].x, pts[i].y}}, {"children", nlohmann::json::array()}};
    (*parent)["children"].push_back(p);
    if (i == 0) parent = &(*parent)["children"].back();  // p1 is a child of p0, the rest siblings of p1
  }
  // Children positions are local: make them world by undoing p0's offset.
  if (pts.size() > 1)
    for (auto& c : holder["children"][0]["children"]) {
      c["position"][0] = c["position"][0].get<float>() - pts[0].x;
      c["position"][1] = c["position"][1].get<float>() - pts[0].y;
    }
  return nlohmann::json::array(
      {holder,
       {{"name", "Trail"}, {"components", {{{"type", "LineRenderer"}}}}},
       {{"name", "Rest"}, {"position", {-6, -4}}},
       {{"name", "Scissors"},
        {"position", {5, 3}},
        {"components",
         {{{"type", "Scissors"},
           {"scissors_points_holder", {{"ref", "Path"}}},
           {"end_point", {{"ref", "Rest"}}},
           {"line_rnd", {{"ref", "Trail"}}}}}}}});
}

float dist(eng::Vec3 a, eng::Vec3 b) { return std::hypot(b.x - a.x, b.y - a.y); }

class ScissorsPaths : public ::testing::TestWithParam<CutPath> {};

}  // namespace

TEST_P(ScissorsPaths, NPathPointsGiveNLegsAtSixUnitsPerSecond) {
  const auto& pts = GetParam().points;
  const std::size_t n = pts.size();
  std::vector<double> leg_starts;
  int log = eng::log::addSink([&](eng::LogLevel, std::string_view line) {
    if (line.find("StartCutting") != std::string_view::npos) leg_starts.push_back(eng::Time::time());
  });
  eng::testing::HeadlessGame game(eng::testing::sceneOptions(scissorsScene(pts)));
  ASSERT_TRUE(game.ok());
  game.step(2);
  auto* sc = eng::GameObject::findByName("Scissors")->getComponent<Scissors>();
  ASSERT_NE(sc, nullptr);
  ASSERT_EQ(sc->scissors_points.size(), n);
  // Tips towards point 0 (the sprite's tips point left, hence the half turn).
  const eng::Vec3 start{5, 3, 0};
  const float turn = std::atan2(pts[0].y - start.y, pts[0].x - start.x) * 57.29578f + 180;
  EXPECT_NEAR(std::remainder(sc->transform().localEulerAngles().z - turn, 360.0f), 0, 1e-2);

  ASSERT_TRUE(game.runUntil([&] { return sc->at_rest; }, 30));
  eng::log::removeSink(log);
  EXPECT_EQ(sc->legs, static_cast<int>(n));
  ASSERT_EQ(leg_starts.size(), n);
  ASSERT_EQ(sc->leg_times.size(), n);
  // The first leg is timed by the path's first segment; a one-point path by the way to it.
  EXPECT_NEAR(sc->leg_times[0], (n > 1 ? dist(pts[0], pts[1]) : dist(start, pts[0])) / 6, 1e-4);
  for (std::size_t i = 1; i < n; ++i) {
    EXPECT_NEAR(sc->leg_times[i], dist(pts[i - 1], pts[i]) / 6, 1e-4) << "leg " << i;
    EXPECT_NEAR(leg_starts[i] - leg_starts[i - 1], sc->leg_times[i - 1], 2.0 / 60) << "leg " << i - 1 << " took its time";
  }
  const eng::Vec3 rest = sc->transform().position();
  EXPECT_NEAR(rest.x, -6, 1e-3);
  EXPECT_NEAR(rest.y, -4, 1e-3);
  EXPECT_FALSE(sc->start_draw);
  EXPECT_FALSE(sc->line_rnd->gameObject()->activeSelf()) << "the trail's object is hidden at the end";
  if (n < 2) return;
  // The trail grew from point 0 on.
  ASSERT_GT(sc->line_rnd_vertex_count, 0);
  EXPECT_LT(dist(sc->line_rnd->points.front(), pts[0]), 6.0f / 60 * 2);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ScissorsPaths,
    ::testing::Values(CutPath{"OnePoint", {{1, 1, 0}}}, CutPath{"TwoPoints", {{0, 0, 0}, {3, 0, 0}}},
                      CutPath{"Rooster", {{-2, -1, 0}, {-2.5f, 0.5f, 0}, {-1, 1.5f, 0}, {1, 0.5f, 0}, {2, -1, 0}, {-2, -1, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScissorsWithoutAPath, RestAtOnce) {
  eng::testing::HeadlessGame game(eng::testing::sceneOptions(scissorsScene({})));
  ASSERT_TRUE(game.ok());
  game.step(2);
  auto* sc = eng::GameObject::findByName("Scissors")->getComponent<Scissors>();
  ASSERT_NE(sc, nullptr);
  ASSERT_TRUE(game.runUntil([&] { return sc->at_rest; }, 2));
  EXPECT_EQ(sc->legs, 0);
}
