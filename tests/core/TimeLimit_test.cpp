// The run's time limit (--seconds) and what may hold it: a hold that clears lets the run end at
// once, one that never clears gets only its grace, and without a hold the limit is exact.

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/testing/HeadlessGame.h"
#include "tests/core/Probe.h"
#include "tests/support/CoreFixture.h"

TEST(TimeLimitTest, AHoldKeepsTheRunGoingUntilItClearsOrItsGraceIsOver) {
  struct Case {
    const char* name;
    double busy_until;  // game time the hold clears; < 0: no hold
    double grace;
    double ends_at;  // game time of the run's last frame
  };
  const Case cases[] = {
      {"no hold", -1, 0, 2.0},
      {"a hold that is not busy at the limit", 1.0, 5, 2.0},
      {"a hold that clears after the limit", 3.5, 5, 3.5},
      {"a hold that never clears", 1e9, 5, 7.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = fbtest::coreFixture();
    o.tweak = [](eng::EngineConfig& cfg) { cfg.max_seconds = 2.0; };
    eng::testing::HeadlessGame game(o);
    ASSERT_TRUE(game.ok());
    if (c.busy_until >= 0)
      eng::Engine::holdTimeLimitWhile([until = c.busy_until] { return eng::Time::time() < until; }, c.grace);
    int frames = 0;
    while (eng::Engine::step() && frames < 60 * 20) ++frames;
    EXPECT_NEAR(eng::Time::time(), c.ends_at, 1.5 / 60);
    EXPECT_EQ(eng::Engine::exitCode(), 0);
  }
}
