#pragma once
// Options for a session of the engine alone on the core fixture's scenes and resources
// (tests/fixtures/core), without the framework's start-up that would lead elsewhere.
//
//   eng::testing::HeadlessGame game(fbtest::coreFixture());
//   auto o = fbtest::coreFixture();   // or with more of its own
//   o.tweak = [](eng::EngineConfig& c) { c.headless = false; };

#include <filesystem>

#include "engine/testing/HeadlessGame.h"
#include "BuildPaths.h"

namespace fbtest {

inline eng::testing::HeadlessGame::Options coreFixture() {
  eng::testing::HeadlessGame::Options o;
  o.asset_roots = {std::filesystem::path(FB_TEST_FIXTURES) / "core"};
  o.startup_routines = false;
  return o;
}

}  // namespace fbtest
