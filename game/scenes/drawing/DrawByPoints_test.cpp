// DrawByPoints under a finger: figures of markers built from scene JSON, fingers injected through the
// engine's pointer like a window's mouse, the line read back from its renderer.

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Inject.h"
#include "engine/input/TestScene.h"
#include "game/scenes/drawing/DrawByPoints.h"

using game::DrawByPoints;

namespace {

using Pts = std::vector<eng::Vec3>;

// Builds a root "Figure" with one child per marker, named "point_0" onwards as touches() expects,
// each with a collider of radius 0.4, and an empty "Picture" for the finished image. The colour
// needed is 2, which the fixture's pencil matches by default.
nlohmann::json figureJson(const Pts& markers, bool closed, nlohmann::json extra = nlohmann::json::object()) {
  nlohmann::json children = nlohmann::json::array();
  nlohmann::json refs = nlohmann::json::array();
  for (std::size_t i = 0; i < markers.size(); ++i) {
    std::string name = "point_" + std::to_string(i);
    children.push_back({{"name", name},
                        {"position", {markers[i].x, markers[i].y}},
                        {"components", {{{"type", "CircleCollider2D"}, {"radius", 0.4}}}}});
    refs.push_back({{"ref", "Figure/" + name}});
  }
  children.push_back({{"name", "Picture"}, {"components", nlohmann::json::array()}});
  nlohmann::json draw = {{"type", "DrawByPoints"}, {"isClosed", closed}, {"right_color", 2},
                         {"points_obj", refs},     {"image", {{"ref", "Figure/Picture"}}}};
  // Keys in `extra` replace the defaults above, so a test can change any setting of the component.
  draw.update(extra);
  return nlohmann::json::array(
      {{{"name", "Figure"}, {"components", {{{"type", "LineRenderer"}}, draw}}, {"children", children}}});
}

class DrawByPointsTest : public ::testing::Test {
 public:
  void start(const Pts& markers, bool closed, nlohmann::json extra = nlohmann::json::object()) {
    // Attached before the game exists, so that an error logged by the component's start() is
    // caught.
    log_ = eng::log::addSink([this](eng::LogLevel, std::string_view line) { logs.emplace_back(line); });
    game = std::make_unique<eng::testing::HeadlessGame>(eng::testing::sceneOptions(figureJson(markers, closed, extra)));
    ASSERT_TRUE(game->ok());
    // The component's start() runs in these frames, before the hooks below are set; it does not
    // need them.
    game->step(2);
    auto* go = eng::GameObject::findByName("Figure");
    ASSERT_NE(go, nullptr);
    fig = go->getComponent<DrawByPoints>();
    ASSERT_NE(fig, nullptr);
    fig->selected_color = [this] { return pencil; };
    fig->remark_playing = [this] { return remark_on; };
    fig->wrong_color = [this] {
      ++remarks;
      // Nothing in the fixture clears this flag: the remark "plays" until a test sets it back to
      // false.
      remark_on = true;
    };
    fig->finished = [this](DrawByPoints&) { ++finishes; };
  }
  void TearDown() override {
    game.reset();
    eng::log::removeSink(log_);
  }
  void drag(const Pts& path) {
    eng::inject::dragWorld(path, 4);
    run();
  }
  // The finger stays down afterwards, so moveTo() calls continue the same stroke until release().
  void press(eng::Vec3 p) {
    eng::inject::pressWorld(p);
    run();
  }
  void moveTo(eng::Vec3 p) {
    eng::inject::moveWorld(p);
    run();
  }
  void release(eng::Vec3 p) {
    eng::inject::releaseWorld(p);
    run();
  }
  void tap(eng::Vec3 p) {
    eng::inject::tapWorld(p);
    run();
  }
  // Steps until the injected input is used up, then two frames more, so that checks see the
  // settled state.
  void run() {
    while (eng::inject::busy()) game->step();
    game->step(2);
  }
  // Compares x and y to within 0.001 and ignores z.
  static bool near(eng::Vec3 a, eng::Vec3 b) { return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f; }

  std::unique_ptr<eng::testing::HeadlessGame> game;
  DrawByPoints* fig = nullptr;
  int pencil = 2;
  bool remark_on = false;
  int remarks = 0, finishes = 0;
  std::vector<std::string> logs;

 private:
  int log_ = 0;
};

// Markers lie at least 4 units apart, ten times the collider radius, so a finger on one marker or
// midway between two neighbours cannot touch another by accident.
const Pts kTriangle = {{-3, -2, 0}, {3, -2, 0}, {0, 3, 0}};
const Pts kSquare = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}};

struct Shape {
  const char* name;
  Pts markers;
  bool closed;
};

class DrawByPointsShapes : public DrawByPointsTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(DrawByPointsShapes, OpenFiguresEndAtTheLastMarkerClosedOnesBackAtTheFirst) {
  const Shape& s = GetParam();
  start(s.markers, s.closed);
  const int n = static_cast<int>(s.markers.size());
  EXPECT_TRUE(fig->isBlinking(0)) << "marker 0 shows where to start";
  EXPECT_FALSE(fig->image->activeSelf());
  ASSERT_EQ(fig->vertices().size(), 2u);

  // One stroke through every marker but the last.
  Pts path(s.markers.begin(), s.markers.end() - 1);
  // The moves are queued first and played by one run(). No release follows, so the finger is still
  // down for the moveTo() calls below.
  eng::inject::pressWorld(path[0]);
  for (std::size_t i = 1; i < path.size(); ++i) {
    eng::inject::moveWorld((path[i - 1] + path[i]) * 0.5f);
    eng::inject::moveWorld(path[i]);
  }
  run();
  // For the triangle the stroke covers markers 0 and 1 and the target is 2; for the square it
  // covers 0 to 2 and the target is 3.
  EXPECT_EQ(fig->current_point, n - 1);
  EXPECT_TRUE(fig->isBlinking(n - 1));
  EXPECT_FALSE(fig->isBlinking(n - 2));
  EXPECT_FALSE(fig->we_finished);

  moveTo((s.markers[n - 2] + s.markers[n - 1]) * 0.5f);
  EXPECT_TRUE(near(fig->vertices().back(), (s.markers[n - 2] + s.markers[n - 1]) * 0.5f)) << "the loose end follows";
  moveTo(s.markers[n - 1]);
  if (!s.closed) {
    EXPECT_TRUE(fig->we_finished);
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(fig->image->activeSelf());
    EXPECT_FALSE(fig->line_rnd->enabled());
    game->step(2);
    EXPECT_EQ(eng::GameObject::findByName("point_0"), nullptr) << "the markers go";
    release(s.markers[n - 1]);
    return;
  }
  EXPECT_FALSE(fig->we_finished);
  // Reaching the last marker of a closed figure only turns the target back to 0; the segment home
  // is still to be drawn.
  EXPECT_EQ(fig->current_point, 0);
  EXPECT_TRUE(fig->isBlinking(0)) << "the closed figure goes back to its first marker";
  EXPECT_FALSE(fig->isBlinking(n - 1));
  moveTo(s.markers[0]);
  EXPECT_TRUE(fig->we_finished);
  EXPECT_EQ(finishes, 1);
  EXPECT_TRUE(fig->image->activeSelf());
  release(s.markers[0]);
  // The lift after completion must not call `finished` a second time.
  EXPECT_EQ(finishes, 1);
}

INSTANTIATE_TEST_SUITE_P(Figures, DrawByPointsShapes,
                         ::testing::Values(Shape{"OpenTriangle", kTriangle, false}, Shape{"ClosedTriangle", kTriangle, true},
                                           Shape{"OpenSquare", kSquare, false}, Shape{"ClosedSquare", kSquare, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawByPointsTest, ALiftBetweenMarkersSnapsBackAndATapOnTheTargetConnectsIt) {
  start(kSquare, true);
  // Lifts at (2, 0), halfway between marker 1 at (2, -2) and marker 2 at (2, 2), so the target is
  // 2 and the loose end has to return to marker 1.
  drag({kSquare[0], kSquare[1], {2, 0, 0}});
  EXPECT_EQ(fig->current_point, 2);
  auto v = fig->vertices();
  EXPECT_TRUE(near(v.back(), kSquare[1])) << "the loose end went back to marker 1";
  EXPECT_TRUE(fig->easy_connect);
  EXPECT_TRUE(fig->isBlinking(2));

  // The press connects marker 2 through easy_connect, and the lift then puts the loose end on it,
  // as it is now the last one reached.
  tap(kSquare[2]);
  EXPECT_EQ(fig->current_point, 3) << "one tap on the target draws the segment";
  v = fig->vertices();
  bool has_corner = false;
  for (auto& p : v) has_corner |= near(p, kSquare[2]);
  EXPECT_TRUE(has_corner);
  EXPECT_TRUE(near(fig->vertices().back(), kSquare[2])) << "and the loose end waits there";

  // A tap somewhere else connects nothing.
  tap({0, 0, 0});
  // The press moves the loose end to (0, 0), where there is no collider; the lift brings it back
  // to marker 2.
  EXPECT_EQ(fig->current_point, 3);
  EXPECT_TRUE(near(fig->vertices().back(), kSquare[2]));
}

TEST_F(DrawByPointsTest, DraggingWithTheRightPencilBeforeTouchingTheLastMarkerDrawsNothing) {
  start(kTriangle, false);
  const auto before = fig->vertices();
  // The press lands on no marker, so start_line stays false and passing over markers 1 and 2 fixes
  // nothing. No lift has come before it, so easy_connect cannot help either.
  drag({{0, 0, 0}, kTriangle[1], kTriangle[2]});
  EXPECT_FALSE(fig->start_line);
  EXPECT_EQ(fig->current_point, 1);
  EXPECT_EQ(fig->vertices().size(), before.size());
  EXPECT_TRUE(near(fig->vertices().back(), kTriangle[0]));
  EXPECT_FALSE(fig->we_finished);
}

TEST_F(DrawByPointsTest, QuickWrongPencilTouchesGiveOneRemarkExceptWhenClosingTheFigure) {
  start(kTriangle, true);
  // Any number other than the figure's right_color of 2 makes the pencil wrong.
  pencil = 5;
  tap(kTriangle[0]);
  tap(kTriangle[0]);
  EXPECT_EQ(remarks, 1) << "the second touch comes while the remark plays";
  EXPECT_FALSE(fig->start_line);
  drag({kTriangle[0], kTriangle[1]});
  EXPECT_EQ(fig->current_point, 1) << "a wrong pencil draws nothing";

  // Ends the pretended remark by hand before the right pencil draws on to the last marker, which
  // leaves 0 as the target.
  remark_on = false;
  pencil = 2;
  drag({kTriangle[0], kTriangle[1], kTriangle[2]});
  ASSERT_EQ(fig->current_point, 0);
  pencil = 5;
  remarks = 0;
  remark_on = false;
  tap(kTriangle[2]);
  tap(kTriangle[2]);
  // remark_on is true after the first tap, yet the second still speaks, because the closing branch
  // does not look at it.
  EXPECT_EQ(remarks, 2) << "back to marker 0 every touch speaks";
  EXPECT_FALSE(fig->we_finished);
}

TEST_F(DrawByPointsTest, WithoutAPencilHookEveryStrokeIsRight) {
  start(kTriangle, false);
  // Replaces the hook set by start(); with none, colorIsRight() is true for every stroke.
  fig->selected_color = nullptr;
  drag(kTriangle);
  EXPECT_TRUE(fig->we_finished);
  EXPECT_EQ(remarks, 0);
}

struct LiftCase {
  const char* name;
  bool clear_on_release;
  bool continues;  // a new stroke from between markers goes on drawing
};

class DrawByPointsLift : public DrawByPointsTest, public ::testing::WithParamInterface<LiftCase> {};

// The second stroke starts at (2, -0.5), 1.5 units from marker 1 and so outside its collider. With
// start_line kept it goes on and reaches marker 2; with start_line cleared it passes over marker 2
// without effect.
TEST_P(DrawByPointsLift, AfterALiftANewStrokeFromElsewhereDrawsOnlyWhenTheStrokeIsKept) {
  start(kSquare, false, {{"clear_stroke_on_release", GetParam().clear_on_release}});
  drag({kSquare[0], kSquare[1], {2, 0, 0}});
  ASSERT_EQ(fig->current_point, 2);
  EXPECT_EQ(fig->start_line, !GetParam().clear_on_release);
  drag({{2, -0.5f, 0}, kSquare[2]});
  EXPECT_EQ(fig->current_point, GetParam().continues ? 3 : 2);
  // Starting again on the last reached marker always draws.
  drag({fig->current_point == 2 ? kSquare[1] : kSquare[2], kSquare[3]});
  // In the kept case the last drag runs from marker 2 to marker 3 and ends the open figure. In the
  // cleared case it goes from marker 1 diagonally to marker 3, past (0, 0), so target 2 is not
  // touched.
  if (GetParam().continues) EXPECT_TRUE(fig->we_finished);
  else EXPECT_EQ(fig->current_point, 2) << "one stroke from marker 1 must pass marker 2 first";
}

INSTANTIATE_TEST_SUITE_P(Strokes, DrawByPointsLift,
                         ::testing::Values(LiftCase{"KeptAfterLift", false, true}, LiftCase{"ClearedAfterLift", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawByPointsTest, TheInputGateAndTheIdleDragLog) {
  // The closed gate stops update() before HandlePointer(), so even a perfect stroke leaves the
  // target at 1 and start_line false.
  start(kTriangle, false, {{"accepting", false}, {"log_idle_drags", true}, {"first_press_moves_blink", true}});
  drag(kTriangle);
  EXPECT_EQ(fig->current_point, 1);
  EXPECT_FALSE(fig->start_line);
  fig->accepting = true;
  // Starts away from every marker, which is what makes the held frames log the idle drag.
  drag({{0, 0, 0}, {1, 0, 0}});
  EXPECT_NE(std::find(logs.begin(), logs.end(), "start_line= False"), logs.end());
  // Marker 2 is neither the start nor the target here, so the press moves the blink but connects
  // nothing, even though the lift before it has set easy_connect.
  press(kTriangle[2]);
  EXPECT_TRUE(fig->isBlinking(1)) << "a first press on any marker moves the blink on";
  EXPECT_FALSE(fig->isBlinking(0));
  EXPECT_EQ(fig->current_point, 1);
  release(kTriangle[2]);
  drag(kTriangle);
  EXPECT_TRUE(fig->we_finished);
}

TEST_F(DrawByPointsTest, AFigureWithOneMarkerIsRefusedWithALogLine) {
  start({{0, 0, 0}}, false);
  EXPECT_TRUE(fig->we_finished);
  drag({{0, 0, 0}, {1, 1, 0}});
  // The refusal happens in start(), so neither the drag nor the refusal itself calls `finished`.
  EXPECT_EQ(finishes, 0);
  bool logged = false;
  // Looks for a part of the line, because the message goes on after the count.
  for (auto& l : logs) logged |= l.find("DrawByPoints: Figure has 1 markers") != std::string::npos;
  EXPECT_TRUE(logged);
}

}  // namespace
