// Broken assets and storage: a missing, truncated or garbage image, sound clip, animation clip or
// scene file gets a clear log line naming it and a fallback (no sprite, a silent clip of length 0,
// no clip, the scene it came from), and the game goes on; a data folder that cannot be written
// (full, or not writable) logs and keeps playing without losing what was saved before.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "audio/AudioController.h"
#include "engine/anim/AnimationClip.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/SceneFile.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/testing/AssetRoot.h"
#include "engine/testing/HeadlessGame.h"
#include "tests/support/LogLines.h"

namespace {

namespace fs = std::filesystem;

using Errors = fbtest::LogLines;

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first bytes of a real image: a header that promises more than the file holds.
std::string truncatedPng() {
  const fs::path seed = fs::path(FB_SOURCE_ASSETS).parent_path() / "fuzz" / "corpus" / "image" / "water.png";
  return readAll(seed).substr(0, 40);
}

class BadAssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.write("resources/Sprites/Bad/truncated.png", truncatedPng());
    root_.write("resources/Sprites/Bad/garbage.png", std::string(300, '\x5a'));
    root_.write("resources/Sounds/NonLanguage/truncated.wav", "RIFF\x24\x10\x00\x00WAVEfmt ");
    root_.write("resources/Sounds/NonLanguage/garbage.ogg", std::string("OggS") + std::string(200, '\x01'));
    root_.write("resources/Anim/Bad/truncated.json", R"({"curves": [{"property": "position.x", "keys": [[0, 1)");
    root_.write("resources/Anim/Bad/garbage.json", "\xff\xfe\x00garbage");
    root_.write("scenes/Truncated.json", R"({"objects": [{"name": "A", "compo)");
    root_.write("scenes/Garbage.json", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0'));
    auto o = root_.options();
    o.startup_routines = false;
    game_ = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game_->ok());
  }
  void TearDown() override { game_.reset(); }
  eng::testing::AssetRoot root_{"fb-bad-assets"};
  std::unique_ptr<eng::testing::HeadlessGame> game_;
};

}  // namespace

TEST_F(BadAssetsTest, BrokenImagesGiveAnEmptySpriteAndALogLine) {
  struct Case {
    const char* sprite;
    const char* log;  // part of the line that must name the problem
  } cases[] = {{"Bad/missing", "no image for \"Bad/missing\""},
               {"Bad/truncated", "truncated.png"},
               {"Bad/garbage", "garbage.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sprite);
    Errors errors;
    eng::Template t("Props/Broken", {{"name", "Prop"}, {"components", {{{"type", "SpriteRenderer"}, {"sprite", c.sprite}}}}});
    eng::GameObject* go = eng::SceneFileLoader::instantiate(t);
    ASSERT_NE(go, nullptr);
    auto* renderer = go->getComponent<eng::SpriteRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->sprite(), nullptr);
    EXPECT_TRUE(errors.has("Sprite: ", c.log)) << errors.all();
    game_->step(3);  // drawn as nothing, and the game goes on
    eng::GameObject::destroy(go);
    game_->step();
  }
}

TEST_F(BadAssetsTest, BrokenSoundClipsAreSilentWithLengthZero) {
  for (const char* path : {"Sounds/NonLanguage/truncated", "Sounds/NonLanguage/garbage", "Sounds/NonLanguage/missing"}) {
    SCOPED_TRACE(path);
    Errors errors;
    EXPECT_EQ(eng::AudioClips::load(path), nullptr);
    EXPECT_FALSE(errors.lines.empty()) << "no log line for " << path;
    // A scene script times its next step by the returned length: 0, so it goes straight on.
    EXPECT_EQ(Zell::Audio::AudioController::PlaySound(fs::path(path).filename().string()), 0.0f);
    game_->step();
  }
}

TEST_F(BadAssetsTest, BrokenAnimationClipsAndSceneFilesAreLoggedAndLeftOut) {
  for (const char* path : {"Anim/Bad/truncated", "Anim/Bad/garbage", "Anim/Bad/missing"}) {
    SCOPED_TRACE(path);
    Errors errors;
    EXPECT_EQ(eng::anim::loadClip(path), nullptr);
    EXPECT_TRUE(errors.has(path)) << errors.all();
  }
  for (const char* scene : {"Truncated", "Garbage", "Missing"}) {
    SCOPED_TRACE(scene);
    Errors errors;
    EXPECT_EQ(eng::SceneFileLoader::buildScene(scene), nullptr);
    EXPECT_TRUE(errors.has("SceneManager: ", scene)) << errors.all();
  }
  game_->step(2);
}

// A data folder that takes no more writes: the temporary file of the next save is a link to a
// device that is always full, or a folder (what a folder without write permission gives, which a
// test that may run as root cannot otherwise have).
TEST(BadStorageTest, AFullOrUnwritableDataFolderKeepsWhatWasSavedAndPlaysOn) {
  for (const char* blocker : {"full", "unwritable"}) {
    SCOPED_TRACE(blocker);
    eng::testing::HeadlessGame::Options o;
    o.startup_routines = false;
    eng::testing::HeadlessGame game(o);
    ASSERT_TRUE(game.ok());
    const fs::path file = eng::Prefs::file();
    eng::Prefs::setInt("Hp_g1", 1);
    ASSERT_TRUE(eng::Prefs::save());
    const std::string saved = readAll(file);

    fs::path tmp = file;
    tmp += ".tmp";
    if (std::string(blocker) == "full") fs::create_symlink("/dev/full", tmp);
    else fs::create_directory(tmp);
    Errors errors;
    eng::Prefs::setInt("Hp_g2", 1);
    EXPECT_FALSE(eng::Prefs::save());
    EXPECT_TRUE(errors.has("Prefs: ")) << errors.all();
    EXPECT_EQ(readAll(file), saved) << "the last saved file must stay as it was";
    game.runSeconds(1.0);  // the game plays on
    EXPECT_EQ(eng::Prefs::getInt("Hp_g1"), 1);
    EXPECT_EQ(eng::Prefs::getInt("Hp_g2"), 1);
    EXPECT_TRUE(eng::Prefs::dirty());

    // Once the folder takes writes again, the next save holds everything.
    fs::remove_all(tmp);
    ASSERT_TRUE(eng::Prefs::save());
    eng::Prefs::open(file);
    EXPECT_EQ(eng::Prefs::getInt("Hp_g1"), 1);
    EXPECT_EQ(eng::Prefs::getInt("Hp_g2"), 1);
  }
}
