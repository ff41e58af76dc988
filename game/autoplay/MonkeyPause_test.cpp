// A pause cannot hang an autoplay run: the monkey closes the pause panel it opened, a pause nothing
// on screen can end fails the monkey's run, and every run ends within its cap of real time. Game
// time stands still while paused, so each case is run on the real (unscaled) time of the fixed
// 1/60 s frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/testing/AssetRoot.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/pause/PauseManager.h"
#include "BuildPaths.h"

namespace {

struct PauseCase {
  const char* name;
  const char* autoplay;
  bool screen_is_a_pause_button;  // the scene's pause button covers the screen: every monkey tap pauses
  bool pause_at_start;            // the test pauses the game once the scene runs, with no panel to end it
  double game_seconds;            // --seconds
  double real_seconds;            // how long the test runs the game at most
  int exit_code;                  // -1: still running at the end, never paused for long
  const char* error;              // what the failed run says
};

}  // namespace

TEST(MonkeyPauseTest, APauseNeverHangsTheRun) {
  const PauseCase cases[] = {
      {"the monkey taps a pause button that fills the screen", "monkey", true, false, 100000, 600, -1, ""},
      {"the monkey meets a pause that nothing on screen ends", "monkey", false, true, 100000, 600, 5,
       "the game stayed paused for 120 s"},
      {"the scripted child's run meets a pause that nothing ends", "normal", false, true, 30, 600, 5,
       "the run went on for 330 s of real time"},
  };
  for (const PauseCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = std::make_shared<eng::testing::AssetRoot>("fb-monkey-pause");
    root->buildList({"InitScene", "MainMenu", "TestMenu"});
    nlohmann::json button = {{"template", "UI/PauseButton"}};
    if (c.screen_is_a_pause_button)
      button["set"] = {{{"path", "Pause"}, {"type", "RectTransform"}, {"sizeDelta", {8000, 8000}}}};
    root->writeJson("scenes/TestMenu.json", {{"objects", c.screen_is_a_pause_button ? nlohmann::json::array({button})
                                                                                    : nlohmann::json::array()}});
    const std::filesystem::path sprites = std::filesystem::path(FB_GENERATED_ASSETS) / "resources/Sprites";
    if (std::filesystem::exists(sprites)) root->link(sprites, "resources/Sprites");

    std::vector<std::string> errors;  // the scripted child's
    int sink = eng::log::addSink([&](eng::LogLevel level, std::string_view text) {
      if (level == eng::LogLevel::Error && text.starts_with("ScriptedChild:")) errors.emplace_back(text);
    });
    eng::testing::HeadlessGame::Options o;
    o.asset_root = root;
    o.asset_roots = {std::filesystem::path(FB_TEST_FIXTURES) / "pause", FB_SOURCE_ASSETS};
    o.start_scene = "TestMenu";
    o.seed = 5;
    o.tweak = [&c](eng::EngineConfig& cfg) {
      cfg.autoplay = c.autoplay;
      cfg.max_seconds = c.game_seconds;
    };
    {
      eng::testing::HeadlessGame game(o);
      ASSERT_TRUE(game.ok());
      bool ended = false, paused_by_test = false;
      int pauses = 0;
      double paused_since = -1, longest_pause = 0;
      while (!ended && eng::Time::unscaledTime() < c.real_seconds) {
        ended = !eng::Engine::step();
        if (c.pause_at_start && !paused_by_test && eng::Time::time() > 1) {
          Zell::PauseManager::SetPause(true, true);
          paused_by_test = true;
        }
        const double now = eng::Time::unscaledTime();
        if (Zell::PauseManager::paused()) {
          if (paused_since < 0) {
            ++pauses;
            paused_since = now;
          }
          longest_pause = std::max(longest_pause, now - paused_since);
        } else {
          paused_since = -1;
        }
      }
      if (c.exit_code < 0) {
        EXPECT_FALSE(ended) << "the run ended with " << eng::Engine::exitCode();
        EXPECT_GE(pauses, 10) << "the monkey's taps should keep pausing the game";
        EXPECT_LT(longest_pause, 10) << "the monkey left the game paused";
        EXPECT_GT(eng::Time::time(), c.real_seconds / 2) << "game time hardly went on";
        EXPECT_TRUE(errors.empty()) << errors.front();
      } else {
        ASSERT_TRUE(ended) << "the run was still going after " << c.real_seconds << " s of real time";
        EXPECT_EQ(eng::Engine::exitCode(), c.exit_code);
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find(c.error), std::string::npos) << errors.back();
      }
    }
    eng::log::removeSink(sink);
  }
}
