#pragma once
// Tests of the cross-promotion: a headless game on the promo fixture (quick timeouts and retries,
// the module's log on) that asks the given loopback server for its promo set.

#include <filesystem>
#include <string>

#include "engagement/PromoModule.h"
#include "engine/testing/HeadlessGame.h"
#include "tests/support/LoopbackHttpServer.h"
#include "BuildPaths.h"

namespace promotest {

inline eng::testing::HeadlessGame::Options gameOptions(const fbtest::LoopbackHttpServer& server,
                                                        std::filesystem::path data_dir = {}) {
  eng::testing::HeadlessGame::Options o;
  o.asset_roots = {std::filesystem::path(FB_TEST_FIXTURES) / "promo", FB_GENERATED_ASSETS, FB_SOURCE_ASSETS};
  o.keep_data_dir = !data_dir.empty();
  o.data_dir = std::move(data_dir);
  std::string host = server.base();
  o.tweak = [host](eng::EngineConfig& c) {
    c.host_ads = "off";
    c.options[Zell::Engagement::PromoModule::kHostOption] = host;
  };
  return o;
}

}  // namespace promotest
