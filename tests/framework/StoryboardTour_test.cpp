// A storyboard run without the scripted child opens every scene of the build once, pictures it and
// ends by itself.

#include <fstream>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/testing/TempDir.h"
#include "tests/framework/FrameworkFixture.h"

namespace {

using fbtest::FrameworkTest;
namespace fs = std::filesystem;

// The captions of the index's pictures, in order, each checked to have its file.
std::vector<std::string> pictured(const fs::path& board) {
  std::ifstream in(board / "index.html");
  std::stringstream s;
  s << in.rdbuf();
  const std::string index = s.str();
  std::vector<std::string> captions;
  // Walks the page link by link. The 9 is the length of the opening link text up to its quote, and
  // the 12 further down is the length of the opening caption tag. The caption is searched from the
  // end of the link, so it belongs to that picture.
  for (std::size_t at = index.find("<a href=\""); at != std::string::npos; at = index.find("<a href=\"", at + 1)) {
    const std::size_t begin = at + 9, end = index.find('"', begin);
    const std::string file = index.substr(begin, end - begin);
    EXPECT_TRUE(fs::is_regular_file(board / file)) << file;
    const std::size_t cap = index.find("<figcaption>", end) + 12;
    captions.push_back(index.substr(cap, index.find("</figcaption>", cap) - cap));
  }
  return captions;
}

TEST_F(FrameworkTest, AStoryboardRunPicturesEverySceneOfTheBuildOnceAndEnds) {
  const eng::testing::TempDir board("fb-tour");
  start([&](eng::EngineConfig& c) { c.storyboard = board; });
  std::vector<std::string> loaded;
  // Added after start(), when InitScene is already loaded, so that scene is missing from this list
  // but is among the pictures checked at the end.
  eng::SceneManager::sceneLoaded().add([&](eng::Scene& s, const std::string&) { loaded.push_back(s.name()); });

  // The cap is 7200 frames, 120 s at 60 a second; a tour that ends by itself leaves the loop
  // earlier, when step() returns false.
  int frames = 0;
  while (eng::Engine::step() && frames < 60 * 120) ++frames;
  EXPECT_LT(frames, 60 * 120) << "the tour never ended";
  EXPECT_EQ(eng::Engine::exitCode(), 0);
  EXPECT_EQ(loaded, (std::vector<std::string>{"MainMenu", "ChoosBithday", "CharacterSelection", "hp_g1_s1"}))
      << "the first scene, then the build list's order, each once";
  EXPECT_EQ(countErrors("StoryboardTour"), 0);
  game.reset();  // the index is written at the end of the run
  EXPECT_EQ(pictured(board),
            (std::vector<std::string>{"InitScene", "MainMenu", "ChoosBithday", "CharacterSelection", "hp_g1_s1"}));
}

TEST_F(FrameworkTest, AStoryboardRunOfOneSceneStaysOnIt) {
  const eng::testing::TempDir board("fb-tour");
  start([&](eng::EngineConfig& c) {
    c.storyboard = board;
    // Naming a start scene turns the tour off: after ten more seconds the run is still on that
    // scene, and only it and the bootstrap scene are pictured.
    c.start_scene = "ChoosBithday";
  });
  EXPECT_TRUE(settleOn("ChoosBithday"));
  game->runSeconds(10);
  EXPECT_TRUE(Zell::SceneLoader::IsSceneActive("ChoosBithday"));
  EXPECT_TRUE(eng::Engine::step()) << "the run goes on until its own limit";
  game.reset();
  EXPECT_EQ(pictured(board), (std::vector<std::string>{"InitScene", "ChoosBithday"}));
}

}  // namespace
