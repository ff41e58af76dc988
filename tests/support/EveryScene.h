#pragma once
// Tests that look at every scene of the build in one session: the whole game started headless on
// its own assets with a screen of a given size, then each scene opened in turn.
//
//   eng::testing::HeadlessGame game(fbtest::screenOptions(1920, 1080));
//   ASSERT_TRUE(game.ok());
//   ASSERT_TRUE(game.runUntil(fbtest::settledIn("MainMenu"), 15));
//   const int scenes = fbtest::visitEveryScene(game, 1.5, [&](const std::string& name) { ... });

#include <functional>
#include <string>

#include "engine/testing/HeadlessGame.h"

namespace fbtest {

// Options for the whole game on its own assets, its screen (and drawing target) `width` x `height`.
eng::testing::HeadlessGame::Options screenOptions(int width, int height);

// Opens each scene of the build after "InitScene" in turn, directly (not through the scene loader),
// lets it run `seconds` of game time and calls `visit` with its name when it is still the active
// scene then; one that moved on at once is passed over, as the scene it went on to has its own
// turn. Returns how many scenes were visited.
int visitEveryScene(eng::testing::HeadlessGame& game, double seconds, const std::function<void(const std::string&)>& visit);

}  // namespace fbtest
