#pragma once
// A headless game on the publisher's fixture scenes, watching what reaches the host and the log.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/android/AndroidBridge.h"
#include "engine/android/StandIns.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"
#include "publisher/AD.h"
#include "publisher/DesktopHost.h"
#include "publisher/HostBridge.h"
#include "tests/support/SettledIn.h"
#include "BuildPaths.h"

namespace pubtest {

class PublisherTest : public ::testing::Test {
 public:
  struct HostCall {
    std::string method;
    std::vector<std::string> args;
    double real_time;  // unscaled seconds when the call was made
    int order;         // position among log lines and host calls
  };
  struct LogLine {
    eng::LogLevel level;
    std::string text;
    int order;
  };

 protected:
  void SetUp() override {
    sink_ = eng::log::addSink([this](eng::LogLevel level, std::string_view text) {
      log.push_back({level, std::string(text), order_++});
    });
    listener_ = eng::trace::addListener([this](const nlohmann::json& line) {
      // Calls on the host's activity (not the bridge's own look-up of the activity).
      if (line.value("ev", "") != "host" || line.value("class", "") != eng::android::kActivityClass) return;
      HostCall call{line.value("method", ""), {}, eng::Time::unscaledTime(), order_++};
      if (line.contains("args") && line["args"].is_array())
        for (auto& a : line["args"]) call.args.push_back(a.is_string() ? a.get<std::string>() : a.dump());
      calls.push_back(std::move(call));
    });
  }
  void TearDown() override {
    game.reset();
    eng::trace::removeListener(listener_);
    eng::log::removeSink(sink_);
  }

  void start(std::function<void(eng::EngineConfig&)> tweak = nullptr) {
    eng::testing::HeadlessGame::Options o;
    o.asset_roots = {std::filesystem::path(FB_TEST_FIXTURES) / "publisher"};
    // The host shows every ad it is asked for (no frequency cap), so each request can be followed.
    o.tweak = [tweak = std::move(tweak)](eng::EngineConfig& c) {
      c.host_ads = "all";
      if (tweak) tweak(c);
    };
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game->ok());
  }
  // Starts and waits until the loader rests on the first scene.
  void startOnMainMenu(std::function<void(eng::EngineConfig&)> tweak = nullptr) {
    start(std::move(tweak));
    if (game) {
      ASSERT_TRUE(settleOn("MainMenu"));
    }
  }
  bool settleOn(std::string_view scene, double seconds = 5) {
    return game->runUntil(fbtest::settledIn(scene), seconds);
  }
  // Steps whole frames of real time (the headless clock: 1/60 s per frame), whatever the time scale.
  void runRealSeconds(double seconds) { game->step(static_cast<int>(std::lround(seconds * 60.0))); }

  // No Java side: the game runs without a host.
  static void removeHost(bool removed = true) { eng::android::StandIns::setMissing(eng::android::kPlayerClass, removed); }

  int countCalls(std::string_view method) const {
    int n = 0;
    for (auto& c : calls) n += c.method == method;
    return n;
  }
  std::vector<std::string> methods() const {
    std::vector<std::string> out;
    for (auto& c : calls) out.push_back(c.method);
    return out;
  }
  // The first log line equal to `text` after position `from`, or nullptr.
  const LogLine* findLog(std::string_view text, int from = -1) const {
    for (auto& l : log)
      if (l.order > from && l.text == text) return &l;
    return nullptr;
  }
  int countLog(std::string_view text) const {
    int n = 0;
    for (auto& l : log) n += l.text == text;
    return n;
  }
  int countLogContaining(std::string_view part) const {
    int n = 0;
    for (auto& l : log) n += l.text.find(part) != std::string::npos;
    return n;
  }
  int countErrors() const {
    int n = 0;
    for (auto& l : log) n += l.level == eng::LogLevel::Error;
    return n;
  }
  void clearRecords() {
    calls.clear();
    log.clear();
  }

  std::unique_ptr<eng::testing::HeadlessGame> game;
  std::vector<HostCall> calls;
  std::vector<LogLine> log;

 private:
  int sink_ = 0, listener_ = 0, order_ = 0;
};

}  // namespace pubtest
