// The scripted child's run of a story ends by itself once the selector is back after the closing
// line, and its taps reach what they are meant for.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/CoveringView.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/input/Inject.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/testing/TempDir.h"
#include "game/scenes/party/Party.h"
#include "BuildPaths.h"

TEST(ScriptedChildRunTest, AStoryRunEndsOnceTheSelectorIsBackAfterTheClosingLine) {
  const eng::testing::TempDir dir;
  const auto trace = dir / "trace.jsonl";
  // The story's last scene, then the frame scene's closing line, then the selector; the time limit
  // is far off, so only the end of the story can stop the run early.
  std::string cmd = std::string(FB_BINARY) + " --headless --autoplay --scene hp_g5_s1 --seconds 900 --data-dir " +
                    dir.path().string() + " --trace " + trace.string() + " >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::vector<std::string> scenes;
  double closing = -1, last = 0;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    auto e = nlohmann::json::parse(line, nullptr, false);
    if (e.is_discarded()) continue;
    last = e.value("t", last);
    if (e.value("ev", "") == "scene_loaded") scenes.push_back(e.value("name", ""));
    if (e.value("ev", "") == "sound" && e.value("name", "") == "hp-77") closing = e.value("t", 0.0);
  }
  ASSERT_GE(scenes.size(), 3u);
  EXPECT_EQ(scenes[scenes.size() - 2], "CharacterSelection");
  EXPECT_EQ(scenes.back(), "ChoosBithday");
  EXPECT_GT(closing, 0) << "the closing line played";
  EXPECT_LT(last, closing + 30) << "the run ended soon after the closing line, not at the time limit";
}

// A tap that meets something in the way still gets to what the child meant: the door of the
// guests' scene, tapped just as the game comes back from the background (the pause panel is then on
// its way out, its blocker still up) or just as an ad covers the game (the press goes to the ad).
// Before, such a tap was lost and the child waited for the door for ever.
TEST(ScriptedChildTapTest, ATapThatMeetsSomethingInTheWayIsMadeAgainOnceTheWayIsClear) {
  using game::hp_g3_s1;
  struct Case {
    const char* name;
    std::function<void(eng::testing::HeadlessGame&)> interrupt;
    bool press_goes_astray;  // the press was handed over while covered: it must be made again
  };
  const std::vector<Case> cases = {
      {"the game comes back just before the tap",
       [](eng::testing::HeadlessGame& game) {
         // The child waits 0.4 s before it taps the door; the game leaves a frame or two before that.
         game.step(22);
         eng::Application::feedPause(true);
         game.step(60);
         eng::Application::feedPause(false);
       },
       false},
      {"an ad covers the game as the press is handed over",
       [](eng::testing::HeadlessGame& game) {
         ASSERT_TRUE(game.runUntil([] { return eng::inject::busy(); }, 2));
         auto ad = eng::CoveringView::open("TestAd", nullptr, nullptr, true);
         game.step(60);
         eng::CoveringView::close(ad);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int retries = 0;
    int sink = eng::log::addSink([&](eng::LogLevel, std::string_view line) {
      retries += line.find("went to something in the way") != std::string_view::npos;
    });
    eng::testing::HeadlessGame::Options o;
    o.start_scene = "hp_g3_s1";
    o.tweak = [](eng::EngineConfig& cfg) { cfg.autoplay = "normal"; };
    {
      eng::testing::HeadlessGame game(o);
      ASSERT_TRUE(game.ok());
      ASSERT_TRUE(game.runUntil([] { return hp_g3_s1::instance && hp_g3_s1::instance->canWeOpenTheDoor; }, 30));
      c.interrupt(game);
      EXPECT_TRUE(game.runUntil([] { return hp_g3_s1::instance && !hp_g3_s1::instance->canWeOpenTheDoor; }, 10))
          << "the child's tap never opened the door";
    }
    eng::log::removeSink(sink);
    EXPECT_EQ(retries, c.press_goes_astray ? 1 : 0);
  }
}
