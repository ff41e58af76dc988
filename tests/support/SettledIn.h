#pragma once
// The wait of tests that start the game (or one scene of it) headless: until a scene is the active
// one and the scene loader runs no switch, its fade back included, so that what a child would see
// and tap is in place.
//
//   eng::testing::HeadlessGame game(o);
//   ASSERT_TRUE(game.ok());
//   ASSERT_TRUE(game.runUntil(fbtest::settledIn("MainMenu"), 10));

#include <functional>
#include <string>
#include <string_view>

namespace fbtest {

// Whether `scene` is the active scene and no switch of the scene loader runs.
bool isSettledIn(std::string_view scene);
// The same as a condition for `HeadlessGame::runUntil` (or `stepUntil`).
std::function<bool()> settledIn(std::string_view scene);

}  // namespace fbtest
