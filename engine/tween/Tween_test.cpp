/*
 * Checks the ease curves as plain functions, then plays tweens in a running engine and inspects
 * the objects they move. The curve tests call evaluate directly and need no engine. The others
 * share a fixture that starts a session and creates two objects: a test builds tweens, advances
 * time with run or step, and reads back positions, callback counters or log lines. Callbacks
 * capture locals by reference, so a tween that can still call back must end before those locals go
 * out of scope. Checks made in mid-flight allow a small tolerance, because time moves in whole
 * frames, while end values are mostly compared exactly.
 */
#include "engine/tween/Tween.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/tween/MotionTesting.h"
#include "tests/support/LogLines.h"

namespace {

using namespace eng;
using namespace eng::tween;

// ---- ease curves against their closed forms ----

struct EaseRow {
  Ease ease;
  // Used in both directions: the curve must give this name and the name must give back the curve.
  const char* name;
  float at[5];  // t = 0, 0.25, 0.5, 0.75, 1
};

// Values worked out independently from the closed forms (overshoot 1.70158, elastic period 0.3 / 0.45).
const EaseRow kEaseTable[] = {
    {Ease::Linear, "Linear", {0.0000000f, 0.2500000f, 0.5000000f, 0.7500000f, 1.0000000f}},
    {Ease::InSine, "InSine", {0.0000000f, 0.0761205f, 0.2928932f, 0.6173166f, 1.0000000f}},
    {Ease::OutSine, "OutSine", {0.0000000f, 0.3826834f, 0.7071068f, 0.9238795f, 1.0000000f}},
    {Ease::InOutSine, "InOutSine", {0.0000000f, 0.1464466f, 0.5000000f, 0.8535534f, 1.0000000f}},
    {Ease::InQuad, "InQuad", {0.0000000f, 0.0625000f, 0.2500000f, 0.5625000f, 1.0000000f}},
    {Ease::OutQuad, "OutQuad", {0.0000000f, 0.4375000f, 0.7500000f, 0.9375000f, 1.0000000f}},
    {Ease::InOutQuad, "InOutQuad", {0.0000000f, 0.1250000f, 0.5000000f, 0.8750000f, 1.0000000f}},
    {Ease::InCubic, "InCubic", {0.0000000f, 0.0156250f, 0.1250000f, 0.4218750f, 1.0000000f}},
    {Ease::OutCubic, "OutCubic", {0.0000000f, 0.5781250f, 0.8750000f, 0.9843750f, 1.0000000f}},
    {Ease::InOutCubic, "InOutCubic", {0.0000000f, 0.0625000f, 0.5000000f, 0.9375000f, 1.0000000f}},
    {Ease::InQuart, "InQuart", {0.0000000f, 0.0039062f, 0.0625000f, 0.3164062f, 1.0000000f}},
    {Ease::OutQuart, "OutQuart", {0.0000000f, 0.6835938f, 0.9375000f, 0.9960938f, 1.0000000f}},
    {Ease::InOutQuart, "InOutQuart", {0.0000000f, 0.0312500f, 0.5000000f, 0.9687500f, 1.0000000f}},
    {Ease::InQuint, "InQuint", {0.0000000f, 0.0009766f, 0.0312500f, 0.2373047f, 1.0000000f}},
    {Ease::OutQuint, "OutQuint", {0.0000000f, 0.7626953f, 0.9687500f, 0.9990234f, 1.0000000f}},
    {Ease::InOutQuint, "InOutQuint", {0.0000000f, 0.0156250f, 0.5000000f, 0.9843750f, 1.0000000f}},
    {Ease::InExpo, "InExpo", {0.0000000f, 0.0055243f, 0.0312500f, 0.1767767f, 1.0000000f}},
    {Ease::OutExpo, "OutExpo", {0.0000000f, 0.8232233f, 0.9687500f, 0.9944757f, 1.0000000f}},
    {Ease::InOutExpo, "InOutExpo", {0.0000000f, 0.0156250f, 0.5000000f, 0.9843750f, 1.0000000f}},
    {Ease::InCirc, "InCirc", {0.0000000f, 0.0317542f, 0.1339746f, 0.3385622f, 1.0000000f}},
    {Ease::OutCirc, "OutCirc", {0.0000000f, 0.6614378f, 0.8660254f, 0.9682458f, 1.0000000f}},
    {Ease::InOutCirc, "InOutCirc", {0.0000000f, 0.0669873f, 0.5000000f, 0.9330127f, 1.0000000f}},
    {Ease::InElastic, "InElastic", {0.0000000f, -0.0055243f, -0.0156250f, 0.0883883f, 1.0000000f}},
    {Ease::OutElastic, "OutElastic", {0.0000000f, 0.9116117f, 1.0156250f, 1.0055243f, 1.0000000f}},
    {Ease::InOutElastic, "InOutElastic", {0.0000000f, 0.0119694f, 0.5000000f, 0.9880306f, 1.0000000f}},
    {Ease::InBack, "InBack", {0.0000000f, -0.0641366f, -0.0876975f, 0.1825903f, 1.0000000f}},
    {Ease::OutBack, "OutBack", {0.0000000f, 0.8174097f, 1.0876975f, 1.0641366f, 1.0000000f}},
    {Ease::InOutBack, "InOutBack", {0.0000000f, -0.0996818f, 0.5000000f, 1.0996818f, 1.0000000f}},
    {Ease::InBounce, "InBounce", {0.0000000f, 0.0273438f, 0.2343750f, 0.5273438f, 1.0000000f}},
    {Ease::OutBounce, "OutBounce", {0.0000000f, 0.4726562f, 0.7656250f, 0.9726562f, 1.0000000f}},
    {Ease::InOutBounce, "InOutBounce", {0.0000000f, 0.1171875f, 0.5000000f, 0.8828125f, 1.0000000f}},
};

// The table holds seven decimals, so the 2e-6 tolerance covers its rounding and float error.
// InQuad at 0.75, for instance, is 0.75 squared, which is 0.5625. A new curve is only covered once
// it has a row in the table.
TEST(EaseTest, EveryCurveMatchesItsClosedFormAtFivePoints) {
  const float ts[5] = {0, 0.25f, 0.5f, 0.75f, 1};
  for (const auto& row : kEaseTable) {
    for (int i = 0; i < 5; ++i)
      EXPECT_NEAR(evaluate(row.ease, ts[i]), row.at[i], 2e-6) << row.name << " at t = " << ts[i];
    EXPECT_EQ(easeName(row.ease), row.name);
    EXPECT_EQ(easeFromName(row.name), row.ease);
  }
}

// Checks the optional shape arguments by formula instead of by table. For OutBack at the half-way
// point, an overshoot of 4 gives 1 - 5/8 + 1 = 1.375, while 0 gives 0.875, which is plain
// OutCubic.
TEST(EaseTest, OvershootAndAmplitudeShapeBackAndElastic) {
  // OutBack with overshoot s at 0.5: 1 - (s + 1) / 8 + s / 4.
  for (float s : {0.0f, 4.0f, 5.0f, 6.0f})
    EXPECT_NEAR(evaluate(Ease::OutBack, 0.5f, s), 1 - (s + 1) / 8 + s / 4, 1e-5) << "overshoot " << s;
  // InBack is (s + 1)t³ - st², so with s = 3 at t = 0.5 it gives 0.5 - 0.75 = -0.25: the curve
  // first pulls back below its start.
  EXPECT_NEAR(evaluate(Ease::InBack, 0.5f, 3.0f), 4.0f / 8 - 3.0f / 4, 1e-5);
  // A larger amplitude swings further past the end; the default amplitude is 1.
  float peak1 = 0, peak2 = 0;
  // The peak has no fixed place that suits both amplitudes, so each curve is sampled at 1001
  // points and its highest value kept.
  for (int i = 0; i <= 1000; ++i) {
    peak1 = std::max(peak1, evaluate(Ease::OutElastic, i / 1000.0f, 1.0f));
    peak2 = std::max(peak2, evaluate(Ease::OutElastic, i / 1000.0f, 2.0f));
  }
  EXPECT_GT(peak2, peak1 + 0.1f);
  // Compared exactly, not nearly: leaving the argument out must take the same path as passing the
  // default value, for the elastic amplitude here and the Back overshoot below.
  EXPECT_EQ(evaluate(Ease::OutElastic, 0.3f), evaluate(Ease::OutElastic, 0.3f, 1.0f));
  EXPECT_EQ(evaluate(Ease::OutBack, 0.3f), evaluate(Ease::OutBack, 0.3f, kDefaultOvershoot));
  // Out of range progress is clamped.
  EXPECT_EQ(evaluate(Ease::OutQuad, -1), 0);
  // Without the clamp, OutQuad would fold back: 1 - (1 - 2)² is 0 at t = 2, and at t = -1 it would
  // be -3.
  EXPECT_EQ(evaluate(Ease::OutQuad, 2), 1);
}

// ---- tweens in a running engine ----

class TweenTest : public ::testing::Test {
 protected:
  // If the session fails to start, the fatal assertion leaves both object pointers null and the
  // test body is skipped, so the tests may use a_ and b_ unchecked.
  void SetUp() override {
    ASSERT_TRUE(session_.start());
    a_ = GameObject::create("A");
    b_ = GameObject::create("B");
  }
  // The time scale is set through a static call, not through the session, so a scale of 0 left by
  // one test could otherwise stall game time in the next.
  void TearDown() override { Time::setTimeScale(1); }
  // Takes seconds and is used where a test thinks in tween time; step takes a number of frames,
  // for tests that depend on single updates.
  void run(double s) { session_.run(s); }
  void step(int n = 1) { session_.step(n); }
  float ax() const { return a_->transform().localPosition().x; }

  motion_testing::Session session_;
  GameObject* a_ = nullptr;
  GameObject* b_ = nullptr;
};

// Half way through, OutQuad gives 1 - 0.5² = 0.75, which tells it from a linear default at 0.5.
// The second run passes the end at 1.1 s, where x must be exactly 1, not merely close to it.
TEST_F(TweenTest, DefaultEaseIsOutQuadAndTheEndValueIsExact) {
  bool done = false;
  moveLocalX(a_, 1, 1).onComplete([&] { done = true; });
  run(0.5);
  EXPECT_NEAR(ax(), 0.75f, 2e-3);
  EXPECT_FALSE(done);
  run(0.6);
  EXPECT_TRUE(done);
  EXPECT_EQ(ax(), 1.0f);
}

// The values of the other axes are set to distinct numbers first, so a tween that wrote a whole
// vector from stale or zero values would show up.
TEST_F(TweenTest, KindsWriteTheirOwnAxesOnly) {
  a_->transform().setLocalPosition({1, 2, 3});
  a_->transform().setLocalScale({1, 1, 1});
  moveLocalY(a_, 4, 1).ease(Ease::Linear);
  scaleX(a_, 3, 1).ease(Ease::Linear);
  run(1.1);
  EXPECT_EQ(a_->transform().localPosition(), Vec3(1, 4, 3));
  EXPECT_EQ(a_->transform().localScale(), Vec3(3, 1, 1));

  // World moves under a moved parent.
  b_->transform().setLocalPosition({10, 0, 0});
  a_->setParent(b_, false);
  a_->transform().setLocalPosition({0, 0, 0});
  // The target is a world position while the object sits under a parent at x = 10, so reaching
  // world x = 12 must leave a local x of 2. A tween that wrote 12 as the local value would end at
  // world 22.
  move(a_, {12, 5, 0}, 0.5f);
  run(0.6);
  EXPECT_NEAR(a_->transform().position().x, 12, 1e-4);
  EXPECT_NEAR(a_->transform().localPosition().x, 2, 1e-4);
  EXPECT_NEAR(a_->transform().position().y, 5, 1e-4);
}

// From 350 to 10 degrees the short way is 20 degrees forward through 0, so a quarter of the way is
// 355 and half is 360, the same as 0. The long way would give 265 at the first check. deltaAngle
// compares angles around the circle, so 360 and 0 count as equal.
TEST_F(TweenTest, RotationTakesTheShortWay) {
  a_->transform().setLocalEulerAngles({0, 0, 350});
  rotateLocal(a_, {0, 0, 10}, 1).ease(Ease::Linear);
  run(0.25);
  EXPECT_NEAR(deltaAngle(a_->transform().localEulerAngles().z, 355), 0, 0.2);
  run(0.25);
  EXPECT_NEAR(deltaAngle(a_->transform().localEulerAngles().z, 0), 0, 0.2);
  run(0.6);
  EXPECT_NEAR(deltaAngle(a_->transform().localEulerAngles().z, 10), 0, 1e-3);

  // World rotation under a turned parent ends at the world angle asked for.
  b_->transform().setLocalEulerAngles({0, 0, 90});
  a_->setParent(b_, false);
  a_->transform().setLocalEulerAngles({0, 0, 0});
  // The parent is turned by 90 degrees, so a world angle of 45 needs a local angle of -45. That
  // may be read back as 315, which deltaAngle treats as the same.
  rotate(a_, {0, 0, 45}, 0.5f);
  run(0.6);
  EXPECT_NEAR(deltaAngle(a_->transform().eulerAngles().z, 45), 0, 1e-2);
  EXPECT_NEAR(deltaAngle(a_->transform().localEulerAngles().z, -45), 0, 1e-2);
}

// Each case plays one-second linear loops, so the time gives the loop and the fraction directly.
// The endless yoyo at 3.25 s is in its fourth loop, which runs backwards, so x is 1 - 0.25 = 0.75.
TEST_F(TweenTest, LoopsRestartAndYoyo) {
  struct Case {
    const char* label;
    int loops;
    LoopType type;
    double at;
    float expect_x;
    bool running;
  };
  const Case cases[] = {
      {"restart, second loop", 2, LoopType::Restart, 1.25, 0.25f, true},
      {"restart, over", 2, LoopType::Restart, 2.2, 1.0f, false},
      {"yoyo, on the way back", 2, LoopType::Yoyo, 1.25, 0.75f, true},
      {"yoyo, back home", 2, LoopType::Yoyo, 2.2, 0.0f, false},
      {"yoyo three, ends at the far side", 3, LoopType::Yoyo, 3.2, 1.0f, false},
      {"yoyo for ever, fourth loop", -1, LoopType::Yoyo, 3.25, 0.75f, true},
  };
  for (const auto& c : cases) {
    // A tween reads its start value when it starts, so x must be put back to 0 or the previous
    // case's end would become this one's start.
    a_->transform().setLocalPosition({0, 0, 0});
    int steps = 0, completes = 0;
    Tween t = moveLocalX(a_, 1, 1)
                  .ease(Ease::Linear)
                  .loops(c.loops, c.type)
                  .onStepComplete([&] { ++steps; })
                  .onComplete([&] { ++completes; });
    run(c.at);
    EXPECT_NEAR(ax(), c.expect_x, 2e-3) << c.label;
    EXPECT_EQ(t.isRunning(), c.running) << c.label;
    EXPECT_EQ(completes, c.running ? 0 : 1) << c.label;
    int loops_done = static_cast<int>(c.at);
    // The last loop reports through onComplete and not onStepComplete. Two loops checked at 2.2 s
    // have finished 2 loops but made 1 step call; the endless case at 3.25 s is not limited and
    // has made 3.
    if (c.loops > 0) loops_done = std::min(loops_done, c.loops - 1);
    EXPECT_EQ(steps, loops_done) << c.label;
    // Matters for the endless case: its callbacks refer to the counters of this pass, which go out
    // of scope here. For the finished cases it changes nothing.
    t.kill();
  }
}

// After 1 s in total the tween has played 0.5 s of its own second. Reading the start at creation
// would give 1.0 at that point instead of 1.5. The tolerance is a little over one frame of
// movement, 1/60.
TEST_F(TweenTest, DelayWaitsAndTheStartValueIsReadWhenItEnds) {
  moveLocalX(a_, 2, 1).ease(Ease::Linear).delay(0.5f);
  run(0.25);
  EXPECT_EQ(ax(), 0);
  a_->transform().setLocalPosition({1, 0, 0});  // moved during the delay
  run(0.25 + 0.5);
  EXPECT_NEAR(ax(), 1.5f, 2e-2);  // half way from 1 to 2
}

// The target is 1 - 0.3 = 0.7; taken as absolute it would end at -0.3. OutBack passes beyond the
// target on the way, so the check comes only after the 0.2 s are over.
TEST_F(TweenTest, RelativeEndsAtAnOffsetFromTheStart) {
  a_->transform().setPosition({0, 1, 0});
  moveY(a_, -0.3f, 0.2f).relative().ease(Ease::OutBack);
  run(0.3);
  EXPECT_NEAR(a_->transform().position().y, 0.7f, 1e-5);
}

// At half time the older tween writes about 5 and the newer then writes about -5 in the same
// frame, so only the later write is seen. Both keep running; the newer one does not kill the
// older.
TEST_F(TweenTest, TheNewestTweenOfAPropertyWins) {
  moveLocalX(a_, 10, 1).ease(Ease::Linear);
  moveLocalX(a_, -10, 1).ease(Ease::Linear);
  run(0.5);
  EXPECT_NEAR(ax(), -5, 0.1);
  run(0.6);
  EXPECT_EQ(ax(), -10);
}

// The first move covers 0 to 1 s and the joined one 0 to 0.5 s. The inserted callback does not
// move the end, so the interval runs from 1 to 1.5 s, the second x move from 1.5 to 2.5 s, and the
// last callback falls at 2.5 s.
TEST_F(TweenTest, SequenceTimesAppendJoinIntervalAndCallbacks) {
  std::vector<std::pair<std::string, double>> log;
  // Builds a callback that records its label and the game time at which it ran; the log is held by
  // reference and must outlive the sequence.
  auto mark = [&](const char* what) { return [&log, what] { log.emplace_back(what, Time::time()); }; };
  const double t0 = Time::time();
  Sequence s = sequence();
  s.append(moveLocalX(a_, 1, 1).ease(Ease::Linear).onComplete(mark("x done")))
      .join(moveLocalY(a_, 1, 0.5f).ease(Ease::Linear).onComplete(mark("y done")))
      .insertCallback(0.5f, mark("at 0.5"))
      .appendInterval(0.5f)
      .append(moveLocalX(a_, 2, 1).ease(Ease::Linear).onStart(mark("x2 start")))
      .appendCallback(mark("end callback"));
  s.onComplete(mark("sequence done"));
  EXPECT_FLOAT_EQ(s.duration(), 2.5f);

  run(0.75);
  EXPECT_NEAR(ax(), 0.75f, 2e-3);
  EXPECT_EQ(a_->transform().localPosition().y, 1);  // the joined tween is over
  run(0.5);                                         // 1.25: in the interval
  EXPECT_EQ(ax(), 1);
  run(0.75);  // 2.0: half of the last tween
  EXPECT_NEAR(ax(), 1.5f, 2e-3);
  run(0.6);
  EXPECT_EQ(ax(), 2);
  EXPECT_FALSE(s.isRunning());

  // The longest a callback may lag behind its due time: one frame of 1/60 s, plus a little for
  // rounding.
  const double frame = 1.0 / 60 + 1e-6;
  const std::vector<std::pair<std::string, double>> expected = {
      {"y done", 0.5}, {"at 0.5", 0.5}, {"x done", 1.0}, {"x2 start", 1.5}, {"end callback", 2.5}, {"sequence done", 2.5}};
  // Fatal on purpose of the loop below, which indexes both lists by the same position. Entries due
  // at the same time, such as the two at 0.5, must keep the order in which they were added.
  ASSERT_EQ(log.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(log[i].first, expected[i].first);
    // Each happens in the frame that reaches its time.
    EXPECT_GE(log[i].second - t0 + 1e-6, expected[i].second) << expected[i].first;
    EXPECT_LT(log[i].second - t0, expected[i].second + frame) << expected[i].first;
  }
}

TEST_F(TweenTest, ALongFrameStillRunsEveryCallbackOfASequenceInOrder) {
  std::vector<int> order;
  Sequence s = sequence();
  s.appendCallback([&] { order.push_back(1); })
      .append(scale(a_, 2, 0.01f).onComplete([&] { order.push_back(2); }))
      .appendCallback([&] { order.push_back(3); })
      .appendInterval(0.005f)
      .appendCallback([&] { order.push_back(4); })
      .insertCallback(0.002f, [&] { order.push_back(0); });  // added last, due second
  step(2);  // one frame of 1/60 s steps over all of it
  EXPECT_EQ(order, (std::vector<int>{1, 0, 2, 3, 4}));
  EXPECT_EQ(a_->transform().localScale(), Vec3(2, 2, 2));
}

// On the way back, 1.25 s corresponds to position 0.75 of the one-second timeline. That is the
// middle of the y move, while the x move, which ended at 0.5, is still at its full value. Played
// back to 0, both must return to their start values.
TEST_F(TweenTest, YoyoSequencePlaysBackwards) {
  Sequence s = sequence();
  s.append(moveLocalX(a_, 1, 0.5f).ease(Ease::Linear)).append(moveLocalY(a_, 1, 0.5f).ease(Ease::Linear));
  s.loops(2, LoopType::Yoyo);
  run(1.25);  // a quarter into the way back: the y tween is half undone
  EXPECT_EQ(ax(), 1);
  EXPECT_NEAR(a_->transform().localPosition().y, 0.5f, 2e-2);
  run(1.0);
  EXPECT_EQ(ax(), 0);
  EXPECT_EQ(a_->transform().localPosition().y, 0);
  EXPECT_FALSE(s.isRunning());
}

TEST_F(TweenTest, KillInPlaceOrCompleted) {
  for (bool complete : {false, true}) {
    a_->transform().setLocalPosition({0, 0, 0});
    int completes = 0;
    Tween t = moveLocalX(a_, 1, 1).ease(Ease::Linear).onComplete([&] { ++completes; });
    run(0.5);
    t.kill(complete);
    EXPECT_FALSE(t.isRunning());
    // The position is taken right after the kill, with no frame in between, so a completing kill
    // must write the end value and call back at once.
    float at_kill = ax();
    run(0.7);
    EXPECT_EQ(ax(), at_kill) << "nothing moves after a kill";
    EXPECT_NEAR(at_kill, complete ? 1.0f : 0.5f, 2e-2);
    EXPECT_EQ(completes, complete ? 1 : 0);
    EXPECT_EQ(t.isComplete(), complete);
  }
}

// Separates tweens owned by a component from those that act on its object. Asking for the object's
// tweens finds its components' tweens too, so the count is 3, and killing the component's one
// first leaves 2.
TEST_F(TweenTest, KillTargetEndsOnlyThatTargetsTweens) {
  struct Slider : Component {
    float value = 0;
  };
  auto* slider = a_->addComponent<Slider>();
  int completes = 0;
  moveLocalX(a_, 1, 1).onComplete([&] { ++completes; });
  scale(a_, 2, 1).onComplete([&] { ++completes; });
  value(slider, [slider] { return slider->value; }, [slider](float v) { slider->value = v; }, 100, 1)
      .onComplete([&] { ++completes; });
  Tween other = moveLocalX(b_, 1, 1);
  run(0.3);
  EXPECT_EQ(tweensOf(a_).size(), 3u);
  EXPECT_EQ(killTarget(slider), 1);     // the component's own
  EXPECT_EQ(killTarget(a_, false), 2);  // the object's (its components' ones are gone already)
  float x = ax(), v = slider->value;
  run(1.0);
  EXPECT_EQ(ax(), x);
  EXPECT_EQ(slider->value, v);
  EXPECT_EQ(completes, 0);
  EXPECT_FALSE(isTweening(a_));
  EXPECT_FALSE(other.isRunning());  // finished on its own
  EXPECT_EQ(b_->transform().localPosition().x, 1);

  // Kill by target with completion jumps to the end and calls back.
  moveLocalX(a_, 5, 1).onComplete([&] { ++completes; });
  step();
  // Target picks the overload that takes anything with a transform, which passes the object on to
  // the Object version. The step before it lets the tween start first.
  EXPECT_EQ(killTarget(Target(a_), true), 1);
  EXPECT_EQ(ax(), 5);
  EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, ADestroyedTargetEndsItsTweensSilently) {
  struct Meter : Component {
    float value = 0;
  };
  auto* meter = b_->addComponent<Meter>();
  int calls = 0;
  moveLocalX(a_, 1, 1).onUpdate([&] { ++calls; }).onComplete([&] { ++calls; });
  value(meter, [meter] { return meter->value; }, [meter](float v) { meter->value = v; }, 1, 1)
      .onComplete([&] { ++calls; });
  Sequence s = sequence();
  // This first tween acts on b_, which survives. It must still fall silent, because the next item
  // in the sequence acts on a_, which is destroyed.
  s.append(scale(b_, 3, 0.5f).onComplete([&] { ++calls; }));
  s.append(scale(a_, 3, 0.5f).onComplete([&] { ++calls; }));
  s.appendCallback([&] { ++calls; });
  struct Script : Component {};
  auto* script = b_->addComponent<Script>();
  delayedCall(script, 0.5f, [&] { ++calls; });
  run(0.2);
  int before = calls;
  EXPECT_GT(before, 0);
  GameObject::destroy(a_);
  GameObject::destroy(meter);
  GameObject::destroy(script);
  step();  // destroyed at the end of this frame
  // Destruction takes effect at the end of a frame, so callbacks may still run during the step
  // above. The count is therefore taken after that step, not when destroy is called.
  int after_destroy = calls;
  run(1.5);
  EXPECT_EQ(calls, after_destroy) << "a sequence ends with any of its tweens' targets, a delayed call with its owner";
  EXPECT_FALSE(s.isRunning());
  EXPECT_EQ(activeCount(), 0u);
  EXPECT_EQ(playingTweens().size(), 0u);
}

// pauseAll returns only what was playing: the two moves and the delayed call. The scale tween
// paused beforehand stays out, so playing the list again must not wake it.
TEST_F(TweenTest, PauseAllAndPlayTheSameListAgain) {
  Tween x = moveLocalX(a_, 1, 1).ease(Ease::Linear);
  Tween y = moveLocalX(b_, 1, 1).ease(Ease::Linear);
  Tween held = scale(a_, 2, 1).ease(Ease::Linear);
  held.pause();  // paused by its owner before: not part of the list
  bool called = false;
  Tween later = delayedCall(0.5f, [&] { called = true; });
  run(0.25);
  std::vector<Tween> paused = pauseAll();
  EXPECT_EQ(paused.size(), 3u);
  EXPECT_TRUE(playingTweens().empty());
  float xa = ax(), xb = b_->transform().localPosition().x;
  run(1.0);
  EXPECT_EQ(ax(), xa);
  EXPECT_EQ(b_->transform().localPosition().x, xb);
  EXPECT_FALSE(called);
  EXPECT_TRUE(x.isRunning());
  EXPECT_FALSE(x.isPlaying());
  play(paused);
  // The moves had played 0.25 s and now reach 0.75. The delayed call had 0.25 s left, so it fires
  // in this stretch; time spent paused counts for neither.
  run(0.5);
  EXPECT_NEAR(ax(), 0.75f, 2e-2);
  EXPECT_TRUE(called);
  EXPECT_FALSE(held.isPlaying());
  EXPECT_EQ(a_->transform().localScale(), Vec3(1, 1, 1));
  run(0.3);
  EXPECT_EQ(ax(), 1);
  EXPECT_FALSE(y.isRunning());
}

// Four half-second items, one pair in real time and one in game time. Sixty frames of 1/60 s give
// the real-time pair twice the time it needs.
TEST_F(TweenTest, RealTimeTweensRunWhenTheTimeScaleIsZero) {
  bool real_called = false, game_called = false;
  Tween game = moveLocalX(a_, 1, 0.5f);
  Tween real = moveLocalX(b_, 1, 0.5f).realTime();
  delayedCall(0.5f, [&] { real_called = true; });
  delayedCall(0.5f, [&] { game_called = true; }, false);
  Time::setTimeScale(0);
  step(60);
  EXPECT_EQ(ax(), 0);
  EXPECT_EQ(b_->transform().localPosition().x, 1);
  EXPECT_TRUE(real_called);
  EXPECT_FALSE(game_called);
  EXPECT_FALSE(real.isRunning());
  // A zero time scale does not count as a pause: the tween still reports playing and goes on once
  // the scale is 1 again.
  EXPECT_TRUE(game.isPlaying());
  Time::setTimeScale(1);
  run(0.6);
  EXPECT_EQ(ax(), 1);
  EXPECT_TRUE(game_called);
}

TEST_F(TweenTest, CallbacksMayStartAndKillTweens) {
  // A chain of moves started from completion callbacks, the way a pointer walks its way points.
  const std::vector<float> points = {1, 2, 3};
  std::size_t i = 0;
  // Each completion starts the next move, so a tween is created while the tweens are being
  // updated. The function refers to itself, the index and the points by reference, and they must
  // outlive the chain. Three moves of 0.1 s fit in the 0.5 s run, with room for a frame lost at
  // each handover.
  std::function<void()> next = [&] {
    if (i >= points.size()) return;
    moveLocalX(a_, points[i++], 0.1f).onComplete(next);
  };
  next();
  // A tween that kills itself from its own update callback, and one killed by another's completion.
  Tween victim = moveLocalX(b_, 5, 10);
  // Declared before it is assigned so that the callback can capture it by reference; by the time
  // the callback runs, it holds the tween to kill.
  Tween self;
  self = scale(b_, 3, 1).onUpdate([&] { self.kill(); });
  moveLocalY(a_, 1, 0.05f).onComplete([&] { victim.kill(); });
  run(0.5);
  EXPECT_EQ(ax(), 3);
  EXPECT_FALSE(victim.isRunning());
  EXPECT_FALSE(self.isRunning());
  // One frame of OutQuad from 1 towards 3 gives 1 + 2 × (1 - (59/60)²), about 1.07, while a second
  // frame would reach about 1.13. The limit of 1.1 thus shows that the kill took hold after the
  // first update.
  EXPECT_LT(b_->transform().localScale().x, 1.1f);
}

TEST_F(TweenTest, ColourAndAlphaThroughGetterAndSetter) {
  struct Tinted : Component {
    Color color = Color::white();
  };
  auto* sprite = a_->addComponent<Tinted>();
  ColorGetter get = [sprite] { return sprite->color; };
  ColorSetter set = [sprite](Color c) { sprite->color = c; };
  // Fading changes the alpha of the colour read at that moment, so a tint changed in mid-fade
  // survives; writing back the colour from the start would restore red to 1.
  fade(sprite, get, set, 0, 1).ease(Ease::Linear);
  run(0.5);
  sprite->color.r = 0.25f;  // someone else changes the tint meanwhile: the fade keeps it
  run(0.6);
  EXPECT_EQ(sprite->color, Color(0.25f, 1, 1, 0));
  // Starts from the faded colour, with green 1 and alpha 0, so half way both are 0.5 as they pass
  // each other.
  color(sprite, get, set, Color(0, 0, 0, 1), 0.5f).ease(Ease::Linear);
  run(0.25);
  EXPECT_NEAR(sprite->color.g, 0.5f, 2e-2);
  EXPECT_NEAR(sprite->color.a, 0.5f, 2e-2);
  run(0.3);
  EXPECT_EQ(sprite->color, Color(0, 0, 0, 1));

  float size = 5.4f;
  // With no owner the tween's life is tied to no object, so the local variables it reads and
  // writes must stay alive until it ends; the run below covers its full length.
  Tween zoom = value(nullptr, [&] { return size; }, [&](float v) { size = v; }, 3.0f, 0.5f);
  run(0.6);
  EXPECT_EQ(size, 3.0f);
  Vec2 panel{0, 0};
  Vec3 camera{0, 0, -10};
  value(nullptr, [&] { return panel; }, [&](Vec2 v) { panel = v; }, Vec2{0, 1000}, 0.5f).ease(Ease::Linear);
  value(nullptr, [&] { return camera; }, [&](Vec3 v) { camera = v; }, Vec3{4, 2, -10}, 0.5f).ease(Ease::Linear);
  run(0.25);
  // At 1000 units in half a second, one frame moves the panel by about 33 units, so 20 allows a
  // little over half a frame.
  EXPECT_NEAR(panel.y, 500, 20);
  EXPECT_NEAR(camera.x, 2, 0.1);
  EXPECT_EQ(camera.z, -10);
  run(0.3);
  EXPECT_EQ(panel, Vec2(0, 1000));
  EXPECT_EQ(camera, Vec3(4, 2, -10));
  Vec2 anchored{0, 1000};
  anchorPosY(nullptr, [&] { return anchored; }, [&](Vec2 v) { anchored = v; }, 0, 0.5f);
  run(0.6);
  EXPECT_EQ(anchored, Vec2(0, 0));
}

// Mistakes by the caller must cost a log line and not a crash. The log is captured from the start,
// so messages from each request below are found in it at the end.
TEST_F(TweenTest, BadRequestsAreLoggedAndHarmless) {
  fbtest::LogLines logged(LogLevel::Debug);
  bool called = false;
  // A missing object gives back an empty tween, and the chained settings must accept that. The
  // kill that follows asks for completion, yet the callback must not run.
  Tween t = moveLocal(static_cast<GameObject*>(nullptr), {1, 1, 0}, 1).ease(Ease::OutBack).onComplete([&] { called = true; });
  EXPECT_FALSE(t.valid());
  t.kill(true);
  // A callback that throws is reported; the tween still ends normally.
  bool done = false;
  // The update callback throws on each frame and the exception must not leave the update loop, or
  // the tween would not reach its completion callback.
  moveLocalX(a_, 1, 0.1f).onUpdate([] { throw std::runtime_error("boom"); }).onComplete([&] { done = true; });
  // A tween that already runs cannot join a sequence.
  Tween running = scale(b_, 2, 1);
  step();
  // The sequence must turn the running tween down and leave it playing on its own, which the
  // growing scale of b_ confirms.
  sequence().append(running);
  run(0.3);
  EXPECT_FALSE(called);
  EXPECT_TRUE(done);
  EXPECT_EQ(b_->transform().localScale().x > 1, true);
  EXPECT_TRUE(logged.has("Tween: moveLocal was asked for a missing object"));
  EXPECT_TRUE(logged.has("Tween: a callback threw: boom"));
  EXPECT_TRUE(logged.has("cannot be appended"));
}

// The capacities are only room reserved up front: 500 moves exceed 200 and 30 sequences exceed 10,
// and each must still play.
TEST_F(TweenTest, ConfigurationHasNoFixedCapacity) {
  configure(Settings{});  // no recycling, safe mode, verbose, room for 200 and 10
  EXPECT_FALSE(settings().recycle);
  EXPECT_TRUE(settings().safe_mode);
  EXPECT_EQ(settings().tween_capacity, 200);
  EXPECT_EQ(settings().sequence_capacity, 10);
  std::vector<GameObject*> objects;
  for (int i = 0; i < 500; ++i) {
    objects.push_back(GameObject::create("T" + std::to_string(i)));
    moveLocalX(objects.back(), 1, 0.5f);
  }
  for (int i = 0; i < 30; ++i) sequence().append(scale(objects[static_cast<std::size_t>(i)], 2, 0.5f));
  // 500 moves plus 30 sequences. The scale tweens inside the sequences are not counted on their
  // own, or the total would be 560.
  EXPECT_EQ(activeCount(), 530u);
  run(0.6);
  for (auto* o : objects) EXPECT_EQ(o->transform().localPosition().x, 1);
  EXPECT_EQ(activeCount(), 0u);
  Settings recycle;
  recycle.recycle = true;
  // The request to recycle is refused, so the setting read back is still false; kept tween handles
  // rely on tweens not being reused.
  configure(recycle);
  EXPECT_FALSE(settings().recycle);
}

}  // namespace
