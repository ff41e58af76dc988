// The scripted child's run of a story ends by itself once the selector is back after the closing line.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/testing/HeadlessGame.h"
#include "BuildPaths.h"

TEST(ScriptedChildRunTest, AStoryRunEndsOnceTheSelectorIsBackAfterTheClosingLine) {
  auto dir = eng::testing::HeadlessGame::makeTempDir();
  const auto trace = dir / "trace.jsonl";
  // The story's last scene, then the frame scene's closing line, then the selector; the time limit
  // is far off, so only the end of the story can stop the run early.
  std::string cmd = std::string(FB_BINARY) + " --headless --autoplay --scene hp_g5_s1 --seconds 900 --data-dir " + dir.string() +
                    " --trace " + trace.string() + " >/dev/null 2>&1";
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
  std::filesystem::remove_all(dir);
}
