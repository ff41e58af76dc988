// The generated voice clips as the game reads them: every language has the frame scene's lines,
// and the length the engine decodes is the length of the OGG file itself.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Resources.h"
#include "engine/testing/HeadlessGame.h"

namespace {

// The file's duration as sox reads it, or a negative number when it cannot tell.
double soxDuration(const std::filesystem::path& file) {
  std::string cmd = "soxi -D '" + file.string() + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  if (!pipe) return -1;
  double seconds = -1;
  if (std::fscanf(pipe.get(), "%lf", &seconds) != 1) return -1;
  return seconds;
}

}  // namespace

TEST(VoiceClipsTest, DecodedLengthsMatchTheirFiles) {
  eng::testing::HeadlessGame::Options o;
  o.startup_routines = false;
  eng::testing::HeadlessGame game(o);
  ASSERT_TRUE(game.ok());
  if (!eng::Resources::find("Sounds/MultiLanguage/English/hp-2", {".ogg"})) GTEST_SKIP() << "sound assets are not generated in this build";
  for (const char* lang : {"Chinese", "English", "French", "Portuguese", "Russian", "Spanish"}) {
    for (const char* clip : {"hp-2", "hp-18", "hp-39", "hp-60", "hp-77", "mh-66", "j-15", "dh-43"}) {
      std::string path = std::string("Sounds/MultiLanguage/") + lang + "/" + clip;
      auto file = eng::Resources::find(path, {".ogg"});
      ASSERT_TRUE(file) << path;
      auto decoded = eng::AudioClips::load(path);
      ASSERT_TRUE(decoded) << path;
      double expected = soxDuration(*file);
      if (expected < 0) GTEST_SKIP() << "soxi is not available";
      EXPECT_NEAR(decoded->length(), expected, 0.002) << path;
      EXPECT_GT(decoded->length(), 0.5) << path << ": a voice line is longer than a click";
    }
  }
}
