// The fourbirthdays command line: parsing, and the exit codes of the real binary.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "engine/core/CommandLine.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/testing/TempDir.h"
#include "BuildPaths.h"

using eng::CommandLine;

TEST(CommandLineTest, OptionsTable) {
  // For a case with ok false the check is null. It is never called, since the loop tests ok and
  // the pointer first.
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::function<bool(const eng::EngineConfig&)> check;
  };
  // The cases also pin how options depend on each other: a bare --autoplay means "normal", another
  // style has to follow an equals sign, and --story is turned down without --autoplay.
  std::vector<Case> cases = {
      {{}, true, [](auto& c) { return !c.headless && c.max_seconds < 0 && c.seed == 1; }},
      {{"--headless", "--seconds", "5"}, true, [](auto& c) { return c.headless && c.max_seconds == 5; }},
      {{"--scene=CharacterSelection"}, true, [](auto& c) { return c.start_scene == "CharacterSelection"; }},
      {{"--frames", "120", "--seed", "42"}, true, [](auto& c) { return c.max_frames == 120 && c.seed == 42; }},
      {{"--until-scene", "hp_g1_s1", "--trace", "t.jsonl"}, true,
       [](auto& c) { return c.until_scene == "hp_g1_s1" && c.trace == "t.jsonl"; }},
      {{"--size", "1024x768"}, true, [](auto& c) { return c.width == 1024 && c.height == 768; }},
      {{"--autoplay"}, true, [](auto& c) { return c.autoplay == "normal"; }},
      {{"--autoplay=impatient", "--story", "2"}, true, [](auto& c) { return c.autoplay == "impatient" && c.story == 2; }},
      {{"--seconds"}, false, nullptr},
      {{"--seconds", "soon"}, false, nullptr},
      {{"--seconds", "-1"}, false, nullptr},
      {{"--frames", "1.5"}, false, nullptr},
      {{"--story", "4", "--autoplay"}, false, nullptr},
      {{"--story", "1"}, false, nullptr},
      {{"--autoplay=sleepy"}, false, nullptr},
      {{"--size", "big"}, false, nullptr},
      {{"--scene"}, false, nullptr},
      {{"--fly"}, false, nullptr},
  };
  for (auto& c : cases) {
    auto cl = CommandLine::parse(c.args);
    std::string label = c.args.empty() ? "(none)" : c.args[0];
    // An empty error text is how parse() reports success, so the two must agree in both
    // directions.
    EXPECT_EQ(cl.error.empty(), c.ok) << label << ": " << cl.error;
    if (c.ok && c.check) {
      EXPECT_TRUE(c.check(cl.config)) << label;
    }
  }
  EXPECT_TRUE(CommandLine::parse({"--help"}).help);
}

namespace {
// The arguments pass through the shell, so they must need no quoting. system() returns a wait
// status, from which the exit code is taken. A process ended by a signal gives -1, which cannot be
// mistaken for an exit code.
int runBinary(const std::string& args) {
  std::string cmd = std::string(FB_BINARY) + " " + args + " >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TEST(CommandLineTest, ExitCodesOfTheBinary) {
  // Lives until the end of the test, because the runs keep their data there and the trace and
  // picture are read back from it.
  const eng::testing::TempDir dir;
  std::string common = "--headless --data-dir " + dir.path().string();
  EXPECT_EQ(runBinary("--help"), 0);
  EXPECT_EQ(runBinary("--no-such-option"), 2);
  EXPECT_EQ(runBinary(common + " --frames 3"), 0);
  // The scene never comes, so the time limit ends the run, and that has its own exit code, 3.
  EXPECT_EQ(runBinary(common + " --seconds 0.5 --until-scene NoSuchScene"), 3);

  auto trace = dir / "trace.jsonl";
  auto shot = dir / "shot.png";
  ASSERT_EQ(runBinary(common + " --frames 5 --trace " + trace.string() + " --screenshot " + shot.string()), 0);
  std::ifstream in(trace);
  std::string line;
  nlohmann::json first;
  // The trace holds one JSON object per line. Every line is checked for the common fields, but
  // only the first scene_loaded event is kept.
  while (std::getline(in, line)) {
    auto event = nlohmann::json::parse(line);
    EXPECT_TRUE(event.contains("frame") && event.contains("t") && event.contains("ev")) << line;
    if (first.is_null() && event["ev"] == "scene_loaded") first = event;
  }
  ASSERT_FALSE(first.is_null());
  EXPECT_EQ(first["name"], "InitScene");
  EXPECT_GT(std::filesystem::file_size(shot), 0u);
}
