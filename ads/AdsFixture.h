#pragma once
// A headless game on the ad stack's fixture (settings with logging on, a provider order with a
// duplicate and a network without a provider, quick stand-in loads), watching the log and the
// "ads" trace events.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdsInterop.h"
#include "ads/AdsManager.h"
#include "ads/DesktopAdProvider.h"
#include "ads/ManagerGoogle.h"
#include "ads/StandInAdScreen.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/testing/HeadlessGame.h"
#include "BuildPaths.h"

namespace adstest {

using namespace Zell::ADS;

class AdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sink_ = eng::log::addSink([this](eng::LogLevel, std::string_view text) { log.emplace_back(text); });
    listener_ = eng::trace::addListener([this](const nlohmann::json& line) {
      if (line.value("ev", "") == "ads") ads.push_back(line);
    });
  }
  void TearDown() override {
    game.reset();
    eng::trace::removeListener(listener_);
    eng::log::removeSink(sink_);
  }

  // Starts on the fixture with `--ads` set to `ads_option` (none when empty) and waits until every
  // stand-in has answered its first loads.
  void start(std::string ads_option = "", std::filesystem::path data_dir = {}) {
    eng::testing::HeadlessGame::Options o;
    o.asset_roots = {std::filesystem::path(FB_TEST_FIXTURES) / "ads", FB_GENERATED_ASSETS, FB_SOURCE_ASSETS};
    o.data_dir = std::move(data_dir);
    o.keep_data_dir = !o.data_dir.empty();
    o.tweak = [ads_option](eng::EngineConfig& c) {
      if (!ads_option.empty()) c.options["--ads"] = ads_option;
    };
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game->ok());
    ASSERT_TRUE(game->runUntil([] { return AdsInterop::ads_ready && loadsAnswered(); }, 10));
  }

  static bool loadsAnswered() {
    for (auto& p : AdsManager::ad_providers) {
      auto* d = dynamic_cast<DesktopAdProvider*>(p.get());
      if (!d) continue;
      for (auto k : {DesktopAdProvider::Kind::Banner, DesktopAdProvider::Kind::Interstitial, DesktopAdProvider::Kind::Rewarded})
        if (d->loadState(k) == DesktopAdProvider::Load::Loading) return false;
    }
    return true;
  }

  // Runs until the game time is `t`.
  void runUntilGameTime(double t) {
    ASSERT_TRUE(game->runUntil([t] { return eng::Time::time() >= t; }, t + 1));
  }

  // The "ads" events of one side and call, in order.
  std::vector<nlohmann::json> events(std::string_view side, std::string_view call) const {
    std::vector<nlohmann::json> out;
    for (auto& e : ads)
      if (e.value("side", "") == side && e.value("call", "") == call) out.push_back(e);
    return out;
  }
  int countLog(std::string_view part) const {
    int n = 0;
    for (auto& l : log) n += l.find(part) != std::string::npos;
    return n;
  }

  static StandInAdScreen& screen() { return *StandInAdScreen::instance(); }

  std::unique_ptr<eng::testing::HeadlessGame> game;
  std::vector<std::string> log;
  std::vector<nlohmann::json> ads;

 private:
  int sink_ = 0, listener_ = 0;
};

}  // namespace adstest
