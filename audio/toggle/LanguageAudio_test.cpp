// Clips by name without playing them: the current language first, then the language-independent clips.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "audio/ClipRegistry.h"
#include "audio/toggle/LanguageAudio.h"
#include "engine/audio/AudioClip.h"
#include "engine/testing/HeadlessGame.h"

namespace fs = std::filesystem;
using Zell::Audio::ClipRegistry;
using Zell::Audio::LanguageAudio;

namespace {

void writeTone(const fs::path& file, double seconds) {
  std::vector<float> samples(static_cast<std::size_t>(seconds * 8000), 0.1f);
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(eng::WavWriter::writeFile(file, 8000, 1, samples));
}

}  // namespace

TEST(LanguageAudio, FindsLanguageClipsFirstAndFallsBackToTheOthers) {
  fs::path root = eng::testing::HeadlessGame::makeTempDir("fb-language-audio");
  fs::create_directories(root / "scenes");
  std::ofstream(root / "scenes/build.json") << R"({"scenes": ["InitScene", "MainMenu"]})";
  std::ofstream(root / "scenes/InitScene.json") << "{}";
  std::ofstream(root / "scenes/MainMenu.json") << "{}";
  writeTone(root / "resources/Sounds/NonLanguage/Door - Knock.wav", 0.5);
  writeTone(root / "resources/Sounds/NonLanguage/greeting.wav", 1.0);
  writeTone(root / "resources/Sounds/MultiLanguage/English/greeting.wav", 2.0);
  {
    eng::testing::HeadlessGame::Options o;
    o.asset_roots = {root};
    eng::testing::HeadlessGame game(o);
    ASSERT_TRUE(game.ok());
    ClipRegistry::InitNonLanguage();
    ClipRegistry::InitLanguage("English");

    struct Case {
      const char* name;
      bool multilanguage;
      float length;  // 0: none
    } cases[] = {
        {"greeting", true, 2.0f},       // the language's own clip wins
        {"greeting", false, 2.0f},      // the flag does not narrow the look-up
        {"Door - Knock", true, 0.5f},   // only among the language-independent clips
        {"door - knock", false, 0.5f},  // names ignore case
        {"missing", true, 0.0f},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      auto clip = LanguageAudio::GetSoundByName(c.name, c.multilanguage);
      if (c.length == 0) {
        EXPECT_FALSE(clip);
        EXPECT_EQ(LanguageAudio::GetSoundLength(c.name), 0.0f);
      } else {
        ASSERT_TRUE(clip);
        EXPECT_NEAR(clip->length(), c.length, 1e-3);
        EXPECT_NEAR(LanguageAudio::GetSoundLength(c.name), c.length, 1e-3);
      }
    }
  }
  fs::remove_all(root);
}
