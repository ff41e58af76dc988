// Injected input takes the same path as the window backend: the same raw frames, the same gestures.

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Gestures.h"
#include "engine/input/Inject.h"
#include "engine/input/Picking.h"
#include "engine/input/TestScene.h"
#include "engine/physics/Physics2D.h"

using eng::GameObject;
using eng::TouchEvent;
using eng::Vec2;
using eng::Vec3;
namespace inject = eng::inject;

using eng::testing::spot;

namespace {

// Writes what the frame loop shows scripts each frame: raw pointer state, keys, and the gestures.
class FrameLog : public eng::Component {
 public:
  // Holds one "frame" entry per update and one "gesture" entry per event, in the order they
  // arrive, so two runs can be compared as whole vectors.
  std::vector<std::string> lines;

 protected:
  // The handler captures this, so it relies on the component being alive whenever a gesture is
  // reported.
  void onEnable() override {
    eng::gestures::subscribeAll([this](const TouchEvent& e) {
      lines.push_back("gesture " + std::to_string(static_cast<int>(e.type)) + " " + e.pickedName + " " +
                      fmt(e.screen) + " d" + fmt(e.deltaScreen));
    });
  }
  // The flags stand in the order pressed, held, released: a press frame begins "frame PH-", a
  // release frame "frame --R". The position is added only when a flag is set, so a quiet frame
  // without a key is exactly "frame ---".
  void update() override {
    using eng::Input;
    std::string line = std::string("frame ") + (Input::pointerPressed() ? "P" : "-") +
                       (Input::pointerHeld() ? "H" : "-") + (Input::pointerReleased() ? "R" : "-");
    if (Input::pointerPressed() || Input::pointerHeld() || Input::pointerReleased()) line += " " + fmt(Input::pointerPosition());
    if (Input::keyDown(eng::Key::Back)) line += " back";
    lines.push_back(line);
  }
  // std::to_string prints six decimals, so positions from two runs compare equal only if they
  // agree to that precision.
  static std::string fmt(Vec2 v) { return std::to_string(v.x) + "," + std::to_string(v.y); }
};

class InjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game.ok());
    spot("Cake", {-3, 1, 0}, 1.5f);
    spot("Balloon", {2, -1, 0}, 1);
    log = GameObject::create("Log")->addComponent<FrameLog>();
    // Runs one frame with the log in place, then drops what it recorded, so each test starts from
    // an empty record.
    game.step();
    log->lines.clear();
  }
  void TearDown() override { eng::gestures::reset(); }
  // Built before SetUp and destroyed after TearDown, so gestures::reset() still runs inside a live
  // session.
  eng::testing::HeadlessGame game{eng::testing::sceneOptions()};
  FrameLog* log = nullptr;
};

}  // namespace

// Plays one tap and one drag twice, first through Input::feed* and then through inject, and
// expects identical lines. Both halves must therefore cover the same number of frames, the quiet
// ones at the end included.
TEST_F(InjectTest, InjectedTapsAndDragsMatchTheRawPointerSequence) {
  const Vec2 cake = eng::picking::worldToScreen({-3, 1, 0});
  // The path starts at the balloon's centre, so the drag picks it; with two segments of four moves
  // it takes eight move frames.
  const std::vector<Vec2> path{eng::picking::worldToScreen({2, -1, 0}), eng::picking::worldToScreen({0, 2, 0}),
                               eng::picking::worldToScreen({-1, 2, 0})};
  const int per_segment = 4;

  // What the window backend would feed: one event per frame.
  eng::Input::feedPointerDown(cake);
  game.step();
  eng::Input::feedPointerUp(cake);
  game.step();
  eng::Input::feedPointerDown(path[0]);
  game.step();
  for (std::size_t i = 1; i < path.size(); ++i) {
    for (int k = 1; k <= per_segment; ++k) {
      // The same expression as in dragScreen, so rounding is the same too: with four moves per
      // segment, k gives 0.25, 0.5, 0.75 and 1.
      eng::Input::feedPointerMove(path[i - 1] + (path[i] - path[i - 1]) * (static_cast<float>(k) / per_segment));
      game.step();
    }
  }
  eng::Input::feedPointerUp(path.back());
  game.step();
  // Two quiet frames close the record, which makes 2 + 1 + 8 + 1 + 2 = 14 frames.
  game.step(2);
  auto raw = log->lines;
  log->lines.clear();

  ASSERT_TRUE(inject::tap("Cake"));
  inject::dragScreen(path, per_segment);
  EXPECT_TRUE(inject::busy());
  int frames = 0;
  // The bound of 100 ends the loop even if the queue never drains.
  while (inject::busy() && frames < 100) {
    game.step();
    ++frames;
  }
  // The first of these frames sees the final release and the other two are quiet, so 11 + 3 gives
  // the same 14 frames as the raw run.
  game.step(3);
  EXPECT_EQ(frames, 2 + 1 + 2 * per_segment);  // the last step was handed over before the last frame
  EXPECT_EQ(log->lines, raw);

  // Sanity of the shared record: a tap on the cake and a drag that started on the balloon.
  auto has = [&](const std::string& needle) {
    return std::any_of(raw.begin(), raw.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; });
  };
  EXPECT_TRUE(has("gesture 0 Cake"));
  EXPECT_TRUE(has("gesture 3 Balloon"));
  EXPECT_TRUE(has("gesture 5 Balloon"));
}

// The three taps take 4 + 2 + 2 = 8 steps, which the 12 frames below cover; the refused name adds
// none.
TEST_F(InjectTest, TapsAreTracedAndUnknownNamesRefused) {
  std::vector<nlohmann::json> taps;
  int token = eng::trace::addListener([&](const nlohmann::json& line) {
    if (line.value("ev", "") == "tap") taps.push_back(line);
  });
  std::vector<std::string> errors;
  int sink = eng::log::addSink([&](eng::LogLevel level, std::string_view text) {
    // rfind with position 0 tests for a prefix, so errors from other modules don't count.
    if (level == eng::LogLevel::Error && text.rfind("Inject:", 0) == 0) errors.emplace_back(text);
  });

  ASSERT_TRUE(inject::tap("Cake", 3));
  inject::tapWorld({2, -1, 0});
  // This point lies outside both squares, so the tap is still traced but with an empty object
  // name.
  inject::tapWorld({6, 4, 0});
  EXPECT_FALSE(inject::tap("Nobody"));
  game.step(12);

  // Both callbacks refer to local vectors, so they are removed before ASSERT_EQ, which leaves the
  // function on failure.
  eng::trace::removeListener(token);
  eng::log::removeSink(sink);
  ASSERT_EQ(taps.size(), 3u);
  EXPECT_EQ(taps[0]["object"], "Cake");
  // The point has gone from world to screen and back, hence a tolerance instead of equality.
  EXPECT_NEAR(taps[0]["point"][0].get<float>(), -3.0f, 0.01f);
  EXPECT_NEAR(taps[0]["point"][1].get<float>(), 1.0f, 0.01f);
  EXPECT_EQ(taps[1]["object"], "Balloon");
  EXPECT_EQ(taps[2]["object"], "");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Nobody"), std::string::npos);

  // The three-frame hold shows as three held frames of raw input.
  int cake_held = 0;
  for (auto& l : log->lines)
    if (l.rfind("frame -H-", 0) == 0 || l.rfind("frame PH-", 0) == 0) ++cake_held;
  EXPECT_EQ(cake_held, 3 + 1 + 1);
}

// The six calls take seven frames at most: key in the first, pause in the second, focus in the
// third, two idle ones, and the second pause in the sixth. Frames keep counting while the
// application is paused, otherwise the later steps would never arrive.
TEST_F(InjectTest, KeysPauseAndFocusArriveInTheNextFrames) {
  std::vector<std::string> app;
  eng::Application::onPause().add([&](bool p) { app.push_back(std::string("pause ") + (p ? "on" : "off")); });
  eng::Application::onFocus().add([&](bool f) { app.push_back(std::string("focus ") + (f ? "on" : "off")); });

  std::uint64_t before = eng::Time::frameCount();
  inject::key(eng::Key::Back);
  inject::pause(true);
  inject::focus(false);
  inject::idle(2);
  inject::pause(false);
  game.step();
  EXPECT_EQ(log->lines.back(), "frame --- back");
  // The pump has already fed the pause at the end of this frame, but the event is raised only in
  // the next one.
  EXPECT_TRUE(app.empty());
  game.step();
  EXPECT_EQ(log->lines.back(), "frame ---");
  EXPECT_EQ(app, (std::vector<std::string>{"pause on"}));
  game.step(5);
  EXPECT_EQ(app, (std::vector<std::string>{"pause on", "focus off", "pause off"}));
  EXPECT_TRUE(eng::Application::isPaused() == false && eng::Application::isFocused() == false);
  EXPECT_EQ(eng::Time::frameCount(), before + 7);
}

// Inside a running frame pumped_for equals that frame's number, so add() stores the step instead
// of feeding it at once, and the pump at the end of the same frame hands it over.
TEST_F(InjectTest, ActionsQueuedDuringAFrameStartInTheNextOne) {
  // A driver injecting from a component's update (as the scripted child does).
  struct Driver : eng::Component {
    int frames = 0;
    void update() override {
      if (++frames == 2) inject::tap("Balloon");
    }
  };
  GameObject::create("Driver")->addComponent<Driver>();
  game.step(2);  // the driver queues the tap in its second frame
  EXPECT_EQ(log->lines.back(), "frame ---");
  game.step();
  // Nine characters are "frame " and the three flags, which leaves the position out of the
  // comparison.
  EXPECT_EQ(log->lines.back().substr(0, 9), "frame PH-");
  game.step();
  EXPECT_EQ(log->lines.back().substr(0, 9), "frame --R");
  EXPECT_FALSE(inject::busy());
}

// A pumped_for left over from a longer session would be ahead of the new frame numbers; add()
// would then feed press and release at once and both would land in one frame.
TEST(InjectSessions, AFreshSessionPlaysStepsFrameByFrameFromItsFirstFrame) {
  {
    // The inner block destroys the first session before the second one is built.
    eng::testing::HeadlessGame earlier(eng::testing::sceneOptions());
    ASSERT_TRUE(earlier.ok());
    earlier.step(30);
  }
  eng::testing::HeadlessGame game(eng::testing::sceneOptions());
  ASSERT_TRUE(game.ok());
  inject::tapScreen({100, 100});
  std::vector<std::string> frames;
  for (int i = 0; i < 3; ++i) {
    game.step();
    frames.push_back(std::string(eng::Input::pointerPressed() ? "P" : "-") + (eng::Input::pointerReleased() ? "R" : "-"));
  }
  // The press is fed within the tapScreen call, the release by the pump that ends the first frame,
  // and the third frame sees neither.
  EXPECT_EQ(frames, (std::vector<std::string>{"P-", "-R", "--"}));
}
