// Clips by name without playing them: the current language first, then the language-independent clips.

#include <gtest/gtest.h>

#include "audio/AudioTestSession.h"
#include "audio/toggle/LanguageAudio.h"

using Zell::Audio::LanguageAudio;

namespace {

using LanguageAudioTest = audiotest::AudioSessionTest;

TEST_F(LanguageAudioTest, FindsLanguageClipsFirstAndFallsBackToTheOthers) {
  ASSERT_NO_FATAL_FAILURE(start({"InitScene", "MainMenu"}, {{"NonLanguage/Door - Knock", 0.5},
                                                            {"NonLanguage/greeting", 1.0},
                                                            {"MultiLanguage/English/greeting", 2.0}}));
  registerClips();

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

}  // namespace
