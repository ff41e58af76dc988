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
#include "engine/input/Inject.h"
#include "engine/testing/AssetRoot.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "BuildPaths.h"

namespace servicetest {

// Queues a tap in the middle of a user-interface element (screen pixels of its canvas).
inline void tapUI(const eng::GameObject* go) {
  auto* rect = go ? go->getComponent<eng::ui::RectTransform>() : nullptr;
  auto* canvas = go ? go->getComponentInParent<eng::ui::Canvas>() : nullptr;
  ASSERT_TRUE(rect && canvas);
  auto c = rect->worldCorners();
  eng::inject::tapScreen(canvas->rootCanvas()->worldToScreen((c[0] + c[2]) * 0.5f));
}

inline std::function<void()>& beforeStartup() {
  static std::function<void()> f;
  return f;
}

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = eng::testing::HeadlessGame::makeTempDir("fb-service");
    // The generated sprites alone (not the game's whole sound library): quick starts that still look right.
    const std::filesystem::path sprites = std::filesystem::path(FB_GENERATED_ASSETS) / "resources/Sprites";
    if (std::filesystem::exists(sprites)) sprites_root_.link(sprites, "resources/Sprites");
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
    o.asset_roots.push_back(sprites_root_.path());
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

  std::unique_ptr<eng::testing::HeadlessGame> game;
  std::vector<std::string> log, errors;
  std::vector<nlohmann::json> host, analytics;

 private:
  std::filesystem::path data_;
  eng::testing::AssetRoot sprites_root_{"fb-service-sprites"};  // the game is reset before it goes
  int sink_ = 0, listener_ = 0;
};

}  // namespace servicetest
