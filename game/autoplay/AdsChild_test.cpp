// The scripted child meets the stand-in's full-screen ads in the middle of a story: it closes the
// interstitial, watches the rewarded video to its end, and the story goes on.

#include <gtest/gtest.h>

#include "ads/ManagerGoogle.h"
#include "engine/core/Trace.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"
#include "game/flow/GlobalVariables.h"

TEST(AdsChildTest, TheChildClosesInterstitialsAndWaitsOutRewardedVideos) {
  std::vector<nlohmann::json> screen;
  std::vector<std::string> taps;
  int token = eng::trace::addListener([&](const nlohmann::json& e) {
    if (e["ev"] == "ads" && e.value("side", "") == "screen" && e.contains("fullscreen")) screen.push_back(e);
    if (e["ev"] == "tap") taps.push_back(e.value("object", ""));
  });
  eng::testing::HeadlessGame::Options o;
  o.start_scene = "CharacterSelection";
  o.tweak = [](eng::EngineConfig& c) {
    c.autoplay = "normal";
    c.story = 0;
    c.options["--ads"] = "banner,interstitial=2,rewarded=9";
  };
  eng::testing::HeadlessGame game(o);
  ASSERT_TRUE(game.ok());
  game::GlobalVariables::birthday_id = 0;
  int rewards = 0;
  ASSERT_TRUE(game.runUntil([] { return Zell::SceneLoader::IsSceneActive("CharacterSelection"); }, 5));
  Zell::ADS::ManagerGoogle::AddOnRewardedComplete([&] { ++rewards; });
  // The frame scene's introduction, with both ads on top of it, then the story's first scene.
  ASSERT_TRUE(game.runUntil([] { return Zell::SceneLoader::IsSceneActive("hp_g1_s1"); }, 90));
  eng::trace::removeListener(token);

  std::vector<std::string> states;
  for (auto& e : screen) states.push_back(e["fullscreen"].get<std::string>() + " " + e["state"].get<std::string>());
  EXPECT_EQ(states, (std::vector<std::string>{"interstitial shown", "interstitial close_offered", "interstitial closed",
                                              "rewarded shown", "rewarded watched", "rewarded close_offered",
                                              "rewarded closed"}));
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(std::count(taps.begin(), taps.end(), "Close"), 2) << "one tap on each close button";
}
