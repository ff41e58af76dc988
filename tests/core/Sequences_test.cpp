// Timed sequences and named delayed calls, in game time and in real time.

#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/testing/HeadlessGame.h"
#include "tests/support/CoreFixture.h"

using eng::GameObject;
using eng::Routine;
using eng::Time;

namespace {


// Adds nothing to Component; it is there to own sequences and delayed calls.
struct Host : eng::Component {};

// The log is a reference held across the wait, so the list must outlive the sequence; the label is
// taken by value, so the coroutine keeps its own text after the caller's temporary is gone.
Routine waitThen(double seconds, bool real, std::vector<std::string>& log, std::string label) {
  if (real) co_await eng::wait::realtime(seconds);
  else co_await eng::wait::seconds(seconds);
  log.push_back(label);
}

Routine outer(std::vector<std::string>& log) {
  log.push_back("outer begins");
  co_await waitThen(0.5, false, log, "inner done");
  log.push_back("outer resumes");
}

Routine countFrames(int& frames) {
  for (;;) {
    // Counts before waiting, so the start itself adds 1 and each later frame one more.
    ++frames;
    co_await eng::wait::nextFrame();
  }
}

Routine throws() {
  // The wait comes first so that the throw happens when a frame resumes the sequence, not inside
  // startSequence.
  co_await eng::wait::nextFrame();
  throw std::runtime_error("boom");
}

}  // namespace

TEST(SequencesTest, GameTimeWaitsFreezeAtTimeScaleZeroRealTimeWaitsFire) {
  eng::testing::HeadlessGame game(fbtest::coreFixture());
  Host* host = GameObject::create("Host")->addComponent<Host>();
  std::vector<std::string> log;
  host->startSequence(waitThen(1.0, false, log, "game"));
  host->startSequence(waitThen(1.0, true, log, "real"));
  bool invoked = false;
  host->invoke("Step", 1.0, [&] { invoked = true; });

  Time::setTimeScale(0);
  game.step(90);  // 1.5 s of real time
  EXPECT_EQ(log, (std::vector<std::string>{"real"}));
  EXPECT_FALSE(invoked);
  EXPECT_DOUBLE_EQ(Time::time(), 0.0);

  Time::setTimeScale(1);
  // The game-time waits still have their full 1.0 s to go; 1.05 s ends just past it.
  game.runSeconds(1.05);
  EXPECT_EQ(log, (std::vector<std::string>{"real", "game"}));
  EXPECT_TRUE(invoked);
}

TEST(SequencesTest, NestedSequencesRunToTheirEndFirst) {
  eng::testing::HeadlessGame game(fbtest::coreFixture());
  Host* host = GameObject::create("Host")->addComponent<Host>();
  std::vector<std::string> log;
  host->startSequence(outer(log), "outer");
  EXPECT_EQ(log, (std::vector<std::string>{"outer begins"})) << "a sequence runs to its first wait at once";
  // 0.45 s stops short of the 0.5 s wait, and the next 0.1 s brings the total to 0.55 s, past it.
  game.runSeconds(0.45);
  EXPECT_EQ(log.size(), 1u);
  game.runSeconds(0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"outer begins", "inner done", "outer resumes"}));
  EXPECT_FALSE(host->isSequenceRunning("outer"));
}

TEST(SequencesTest, StopByNameByHandleAndWithTheHost) {
  eng::testing::HeadlessGame game(fbtest::coreFixture());
  GameObject* go = GameObject::create("Host");
  Host* host = go->addComponent<Host>();
  int a = 0, b = 0, c = 0;
  host->startSequence(countFrames(a), "a");
  auto hb = host->startSequence(countFrames(b), "b");
  host->startSequence(countFrames(c), "c");
  game.step(3);
  host->stopSequence("a");
  host->stopSequence(hb);
  game.step(3);
  // 1 at the start plus 3 steps, then stopped; c goes on for 3 more and reaches 7.
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(c, 7);
  go->setActive(false);  // sequences end when their object is deactivated
  go->setActive(true);
  // Activating the object again does not bring the ended sequence back: c stays at 7.
  game.step(3);
  EXPECT_EQ(c, 7);
  host->startSequence(countFrames(c), "c");
  GameObject::destroy(go);  // at the end of the frame: the sequence runs through this frame, then never again
  game.step(3);
  // 7, plus 1 at the restart, plus 1 in the frame at whose end the object goes.
  EXPECT_EQ(c, 9);
}

TEST(SequencesTest, AThrowingSequenceEndsAndIsLogged) {
  eng::testing::HeadlessGame game(fbtest::coreFixture());
  Host* host = GameObject::create("Host")->addComponent<Host>();
  std::vector<std::string> errors;
  int token = eng::log::addSink([&](eng::LogLevel l, std::string_view t) {
    if (l == eng::LogLevel::Error) errors.emplace_back(t);
  });
  host->startSequence(throws(), "bad");
  game.step(3);
  // The sink refers to a local list, so it must be gone before the test returns.
  eng::log::removeSink(token);
  EXPECT_FALSE(host->isSequenceRunning("bad"));
  // Three steps but one line: a sequence that has thrown is not resumed to throw again.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("boom"), std::string::npos);
}

TEST(DelayedCallsTest, OnceRepeatingCancelAndOrder) {
  eng::testing::HeadlessGame game(fbtest::coreFixture());
  Host* host = GameObject::create("Host")->addComponent<Host>();
  std::vector<std::string> log;
  host->invoke("Late", 0.5, [&] { log.push_back("late"); });
  host->invoke("Early", 0.25, [&] { log.push_back("early"); });
  // A second call under the same name is queued beside the first, not in place of it, so both run.
  host->invoke("Early", 0.3, [&] { log.push_back("early again"); });
  int ticks = 0;
  host->invokeRepeating("Tick", 0.1, 0.2, [&] { ++ticks; });
  int frames = 0;
  // Zero delay and zero interval mean one call a frame: 0.6 s at 60 frames a second gives 36.
  host->invokeRepeating("EveryFrame", 0, 0, [&] { ++frames; });
  EXPECT_TRUE(host->isInvoking("Early"));

  game.runSeconds(0.6);
  EXPECT_EQ(log, (std::vector<std::string>{"early", "early again", "late"}));
  EXPECT_FALSE(host->isInvoking("Early"));
  EXPECT_EQ(ticks, 3);  // 0.1, 0.3, 0.5
  EXPECT_EQ(frames, 36);
  // The next tick would be due at 0.7 s, well within the 0.5 s run that follows.
  host->cancelInvoke("Tick");
  game.runSeconds(0.5);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(host->isInvoking("Tick"));

  // A call that cancels its own name stops the repetition for good.
  int self_cancel = 0;
  // The cancel comes while the call itself is running. At 0.1 s apart there is time for several
  // more calls, so a repetition queued again after the callback would push the count above 1.
  host->invokeRepeating("Hint", 0.1, 0.1, [&] {
    ++self_cancel;
    host->cancelInvoke("Hint");
  });
  game.runSeconds(0.5);
  EXPECT_EQ(self_cancel, 1);
}
