/*
 * Registers a sink, logs one line, removes the sink and checks that a later line no longer reaches
 * it.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"

TEST(LogTest, SinksReceiveEveryLine) {
  std::vector<std::string> lines;
  int token = eng::log::addSink([&](eng::LogLevel, std::string_view t) { lines.emplace_back(t); });
  eng::log::error("SceneLoader: boom");
  eng::log::removeSink(token);
  eng::log::info("after");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "SceneLoader: boom");
}
