/*
 * Runs a headless game on demand and collects the errors it logs, so a test can drive frames and
 * then count messages. The sink is added before the test body and start() builds the engine inside
 * it, so errors from startup count too. A test must call start() before settleOn() or any use of
 * game, which is null until then.
 */
#pragma once
// A headless game on the framework's own small set of empty scenes.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Trace.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"
#include "tests/support/SettledIn.h"
#include "BuildPaths.h"

namespace fbtest {

class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sink_ = eng::log::addSink([this](eng::LogLevel level, std::string_view text) {
      if (level == eng::LogLevel::Error) errors.emplace_back(text);
    });
  }
  void TearDown() override {
    // The game goes before the sink, so errors logged during its shutdown would still be
    // collected.
    game.reset();
    eng::log::removeSink(sink_);
  }
  void start(std::function<void(eng::EngineConfig&)> tweak = nullptr) {
    eng::testing::HeadlessGame::Options o;
    o.asset_roots = {std::filesystem::path(FB_TEST_FIXTURES) / "framework"};
    o.tweak = std::move(tweak);
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game->ok());
  }
  // Runs until the loader is idle on `scene`.
  bool settleOn(std::string_view scene, double seconds = 5) {
    return game->runUntil(fbtest::settledIn(scene), seconds);
  }
  int countErrors(std::string_view text) const {
    int n = 0;
    for (auto& e : errors) n += e.find(text) != std::string::npos;
    return n;
  }

  std::unique_ptr<eng::testing::HeadlessGame> game;
  std::vector<std::string> errors;

 private:
  int sink_ = 0;
};

}  // namespace fbtest
