#pragma once
// A headless game on the service fixture (tests/fixtures/service: an empty main menu, no
// transition), with the game's own resources behind it, watching the log, the "host" calls of the
// Java side and the "analytics" events. A session can keep its data folder, so a second session
// is the same device after a restart. `before_startup` runs once the stand-ins exist and before
// the start-up routines (faults, stand-in answers).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/android/StandIns.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Trace.h"
#include "engine/testing/HeadlessGame.h"
#include "BuildPaths.h"

namespace servicetest {

inline std::function<void()>& beforeStartup() {
  static std::function<void()> f;
  return f;
}

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = eng::testing::HeadlessGame::makeTempDir("fb-service");
    sink_ = eng::log::addSink([this](eng::LogLevel level, std::string_view text) {
      log.emplace_back(text);
      if (level == eng::LogLevel::Error) errors.emplace_back(text);
    });
    listener_ = eng::trace::addListener([this](const nlohmann::json& line) {
      const std::string ev = line.value("ev", "");
      if (ev == "host") host.push_back(line);
      if (ev == "analytics") analytics.push_back(line);
    });
  }
  void TearDown() override {
    game.reset();
    beforeStartup() = nullptr;
    eng::trace::removeListener(listener_);
    eng::log::removeSink(sink_);
    std::filesystem::remove_all(data_);
  }

  // Starts (or restarts) the game on the same data folder.
  void start(std::function<void(eng::EngineConfig&)> tweak = nullptr, std::function<void()> before_startup = nullptr,
             std::vector<std::filesystem::path> extra_roots = {}) {
    game.reset();
    host.clear();
    analytics.clear();
    log.clear();
    errors.clear();
    beforeStartup() = std::move(before_startup);
    eng::testing::HeadlessGame::Options o;
    o.asset_roots = std::move(extra_roots);
    o.asset_roots.push_back(std::filesystem::path(FB_TEST_FIXTURES) / "service");
    if (with_generated_assets) o.asset_roots.push_back(FB_GENERATED_ASSETS);
    o.asset_roots.push_back(FB_SOURCE_ASSETS);
    o.data_dir = data_;
    o.keep_data_dir = true;
    o.tweak = std::move(tweak);
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game->ok());
  }

  // Calls of one method of a Java class, in order.
  std::vector<nlohmann::json> calls(std::string_view cls, std::string_view method) const {
    std::vector<nlohmann::json> out;
    for (auto& h : host)
      if (h.value("class", "") == cls && h.value("method", "") == method) out.push_back(h);
    return out;
  }
  int countLog(std::string_view part) const {
    int n = 0;
    for (auto& l : log) n += l.find(part) != std::string::npos;
    return n;
  }
  const std::filesystem::path& dataDir() const { return data_; }

  // The generated art and sounds (the windows' sprites); without them a start is quicker.
  bool with_generated_assets = false;
  std::unique_ptr<eng::testing::HeadlessGame> game;
  std::vector<std::string> log, errors;
  std::vector<nlohmann::json> host, analytics;

 private:
  std::filesystem::path data_;
  int sink_ = 0, listener_ = 0;
};

}  // namespace servicetest
