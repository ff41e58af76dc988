// The current language: the start language, changes, what they load and store, text lookups.

#include "localization/LocalizationTestSupport.h"

#include "audio/ClipRegistry.h"
#include "engine/core/Prefs.h"
#include "framework/ProjectSettings.h"
#include "framework/SceneLoader.h"
#include "framework/ServiceFade.h"
#include "localization/Languages.h"

using namespace Zell::Localization;
using loctest::LocalizationTest;

namespace {
// Only the first scene is given, so Chinese is not among the offered languages and no text format
// is selected.
const char* kDefaultSettings = R"({"first_scene": "MainMenu"})";
}

// SetLanguage refuses Chinese before it changes anything. The other sounds are loaded all the
// same, because StaticStartup loads them before it chooses a language.
TEST_F(LocalizationTest, WithoutChineseTheStartIsRefusedAndNoLanguageIsSet) {
  start(kDefaultSettings);
  EXPECT_EQ(countErrors("Language are not available for project Chinese"), 1);
  EXPECT_EQ(countLines("Languages: SetLanguage to Chinese"), 1);
  EXPECT_EQ(sound_loads, std::vector<std::string>{"Sounds/NonLanguage/ (sounds)"}) << "no voice folder is loaded";
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(eng::Prefs::hasKey("CurrentLanguage"));

  // While no language is set, each GetLanguage call tries the start again. One refusal at start-up
  // and two from these lookups make the three errors counted below.
  EXPECT_EQ(Languages::GetLanguage(), Language::None);
  EXPECT_EQ(Languages::GetLanguage(), Language::None);
  EXPECT_EQ(countErrors("Language are not available for project Chinese"), 3) << "every lookup tries again";
  EXPECT_EQ(GameSettings::GetCurrentLang(), 0);

  // The default settings select no text format.
  errors.clear();
  // The error list was emptied just before, so the comparison below also proves that the lookup
  // logs one message and no more.
  EXPECT_EQ(LocalizationManager::GetString("play_btn"), "####");
  EXPECT_EQ(errors, std::vector<std::string>{
                        "LocalizationManager: Localization Text format is not selected! You can select format in "
                        "Window/ZellSettings/Resource. Impossible to get a string [play_btn]."});
}

TEST_F(LocalizationTest, WithChineseTheStartSetsChineseLoadsItsVoicesAndTable) {
  start();
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(Languages::locale_lang(), Language::Chinese);
  // The language event is written before the text load and the voice event after it, so this order
  // follows the steps of SetLanguage.
  EXPECT_EQ(events, (std::vector<std::string>{"language:Chinese", "voice_folder:Chinese"}));
  EXPECT_EQ(sound_loads,
            (std::vector<std::string>{"Sounds/NonLanguage/ (sounds)", "Sounds/MultiLanguage/Chinese/ (voices)"}));
  // The default of -1 tells a missing entry from a stored one; 6 is the value of Chinese.
  EXPECT_EQ(eng::Prefs::getInt("CurrentLanguage", -1), 6);
  EXPECT_EQ(LocalizationManager::loaded_text_lang(), Language::Chinese);
  EXPECT_EQ(LocalizationManager::GetString("play_btn"), "开始") << "the first entry of a key wins";
  EXPECT_EQ(GameSettings::GetCurrentLang(), 6);
  // SetLanguage only asks for the preferences to be saved, and the write happens once frames run.
  game->step(2);
  EXPECT_FALSE(eng::Prefs::dirty()) << "the stored language is flushed in the next frame";
}

TEST_F(LocalizationTest, TheNextStartKeepsThePlayersChoice) {
  // Both sessions share this directory, so the second one reads the preferences that the first one
  // wrote.
  auto data = tempDir();
  start(std::nullopt, data);
  Languages::SetLanguage(Language::French, true);
  // The frames let the new choice reach the disk before the session is stopped.
  game->step(2);
  EXPECT_EQ(eng::Prefs::getInt("CurrentLanguage"), 14);
  stop();

  // Without this, events.front() below would still be the first session's Chinese entry.
  events.clear();
  start(std::nullopt, data);
  EXPECT_EQ(Languages::GetLanguage(), Language::French);
  EXPECT_EQ(events.front(), "language:French");
  EXPECT_EQ(LocalizationManager::GetString("yes"), "Oui");
  // The last load is checked, since the language-independent sounds are loaded first in each
  // session.
  EXPECT_EQ(sound_loads.back(), "Sounds/MultiLanguage/French/ (voices)");
}

TEST_F(LocalizationTest, AStoredLanguageThatIsNotOfferedStartsInChinese) {
  struct Case {
    const char* name;
    int stored;
  };
  // The numbers stand for a real language that is not offered, a number without a language, and
  // None. StartLanguage treats them alike, because none of them matches an offered language.
  for (const Case& c : {Case{"a language the edition does not offer", 15}, Case{"no language at all", 999},
                        Case{"None", 0}}) {
    SCOPED_TRACE(c.name);
    // Each case needs its own directory, because the second start stores Chinese over the bad
    // value.
    auto data = tempDir();
    start(std::nullopt, data);
    // The value is written straight to the preferences, since SetLanguage would refuse it.
    eng::Prefs::setInt("CurrentLanguage", c.stored);
    game->step(2);
    stop();
    errors.clear();
    start(std::nullopt, data);
    EXPECT_EQ(Languages::GetLanguage(), Language::Chinese);
    EXPECT_EQ(countErrors("LocalizationManager: the stored language " + std::to_string(c.stored) +
                          " is not offered; starting in Chinese"),
              1);
    // The start saves the language it fell back to, so the bad value is gone from the preferences.
    EXPECT_EQ(eng::Prefs::getInt("CurrentLanguage"), 6);
    stop();
  }
}

// Russian is stored first, so the cases can show both that the option wins over the stored choice
// and that the stored choice is used when the option is refused.
TEST_F(LocalizationTest, TheCommandLineLanguageIsUsedForTheRunWithoutBeingStored) {
  auto data = tempDir();
  start(std::nullopt, data);
  Languages::SetLanguage(Language::Russian, true);
  game->step(2);
  stop();

  struct Case {
    const char* option;
    Language expected;
    const char* error;
  };
  // The lower-case name shows that letter case does not matter. German is a valid name that is not
  // offered, so that run logs an error and starts in the stored Russian.
  for (const Case& c : {Case{"english", Language::English, nullptr}, Case{"Spanish", Language::Spanish, nullptr},
                        Case{"German", Language::Russian, "LocalizationManager: --lang German is not a language of this edition"}}) {
    SCOPED_TRACE(c.option);
    errors.clear();
    eng::testing::HeadlessGame::Options o;
    o.asset_roots = {std::filesystem::path(FB_TEST_FIXTURES) / "localization"};
    o.data_dir = data;
    // The directory has to outlive each game, because the next case reads the same stored choice.
    o.keep_data_dir = true;
    // The option must be in the configuration before the engine starts, since StaticStartup reads
    // it during start-up.
    o.tweak = [&](eng::EngineConfig& config) { config.options["--lang"] = c.option; };
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game->ok());
    EXPECT_EQ(Languages::GetLanguage(), c.expected);
    // When no error is expected, the search is for the bare option name, so any message about the
    // option would fail the case.
    EXPECT_EQ(countErrors(c.error ? c.error : "--lang"), c.error ? 1 : 0);
    game->step(2);
    // 30 is the value of Russian. It stays because the option calls SetLanguage without saving,
    // and the refused German leads to Russian being stored again.
    EXPECT_EQ(eng::Prefs::getInt("CurrentLanguage"), 30) << "the player's own choice stays stored";
    stop();
  }
}

// None has an entry among the language names but is turned down on purpose, so it gives the same
// empty result as an unknown or an empty name.
TEST(LanguageNames, ReadInAnyLetterCase) {
  EXPECT_EQ(LanguageFromName("French"), Language::French);
  EXPECT_EQ(LanguageFromName("fRENCH"), Language::French);
  EXPECT_EQ(LanguageFromName("Klingon"), std::nullopt);
  EXPECT_EQ(LanguageFromName("None"), std::nullopt);
  EXPECT_EQ(LanguageFromName(""), std::nullopt);
}

TEST_F(LocalizationTest, ChangingTheLanguageReloadsWhatItShouldAndStoresOnlyWhenAsked) {
  start();
  game->step(2);
  // The count is taken after the start has written its own language, so a later increase could
  // only come from the changes made below.
  const int saves = eng::Prefs::saveCount();
  std::vector<Language> told;
  // The lookup inside the handler runs at each change. It may expect French every time, because
  // the only other language tried below is refused and calls no handler.
  Languages::AddOnLangChange([&](Language l) {
    told.push_back(l);
    EXPECT_EQ(LocalizationManager::GetString("yes"), "Oui") << "handlers see the new table already";
  });
  sound_loads.clear();

  Languages::SetLanguage(Language::French, false);
  EXPECT_EQ(Languages::GetLanguage(), Language::French);
  EXPECT_EQ(eng::Prefs::getInt("CurrentLanguage"), 6) << "not saved";
  EXPECT_EQ(LocalizationManager::GetString("play_btn"), "Jouer");
  EXPECT_EQ(told, std::vector<Language>{Language::French});
  EXPECT_EQ(sound_loads, std::vector<std::string>{"Sounds/MultiLanguage/French/ (voices)"});
  // SetLanguage asks for a save even when it stores nothing; these frames show that unchanged
  // preferences are not written.
  game->step(2);
  EXPECT_EQ(eng::Prefs::saveCount(), saves) << "nothing changed, so nothing is written";

  // The same language again reloads the voices but not the table.
  auto table = LocalizationManager::localization_text();
  Languages::SetLanguage(Language::French, false);
  EXPECT_EQ(sound_loads.size(), 2u);
  // The pointers are compared, not the texts, so a table that was loaded again with the same
  // content would fail here.
  EXPECT_EQ(LocalizationManager::localization_text(), table);

  // An unavailable language changes nothing.
  Languages::SetLanguage(Language::German, true);
  EXPECT_EQ(countErrors("Language are not available for project German"), 1);
  EXPECT_EQ(Languages::GetLanguage(), Language::French);
  EXPECT_EQ(sound_loads.size(), 2u);
  // Both French calls told the handler, the repeated one included; the refused German added
  // nothing.
  EXPECT_EQ(told.size(), 2u);
  EXPECT_EQ(eng::Prefs::getInt("CurrentLanguage"), 6);
}

// The language changes even when its table fails. Spanish becomes current with its own voices,
// while the Chinese table goes on serving the texts.
TEST_F(LocalizationTest, ABrokenTableKeepsTheTableThatIsLoaded) {
  start();
  Languages::SetLanguage(Language::Spanish, false);  // its file is cut off in the middle
  EXPECT_EQ(Languages::GetLanguage(), Language::Spanish);
  EXPECT_EQ(countErrors("LocalizationManager: Text file for Spanish not found !"), 1);
  EXPECT_EQ(LocalizationManager::loaded_text_lang(), Language::Chinese);
  EXPECT_EQ(LocalizationManager::GetString("play_btn"), "开始");
  // Russian has no file at all; still no English fallback once a table was loaded.
  Languages::SetLanguage(Language::Russian, false);
  EXPECT_EQ(countErrors("LocalizationManager: Text file for Russian not found !"), 1);
  EXPECT_EQ(LocalizationManager::loaded_text_lang(), Language::Chinese);
}

TEST_F(LocalizationTest, AMissingFirstTableFallsBackToEnglishOnce) {
  struct Case {
    const char* name;
    std::string path;
    Language loaded;
    int english_not_found;
  };
  // Both cases ask for Russian, which has no table. In the first the English fallback loads; in
  // the second the path leads nowhere for either language, so English fails as well and is the one
  // logged.
  const Case cases[] = {
      // The Russian table is missing, the English one exists.
      {"english exists", "LanguageText/Text", Language::English, 0},
      {"english missing too", "Nowhere/Text", Language::None, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    // Chinese is left out of the offered languages, so the start is refused and loads no table.
    // Russian is then the first load, which the fallback needs, because it only works while no
    // table exists.
    start(R"({"available_languages": ["Russian", "English"], "locale_text_format": "json", "locale_text_path": ")" + c.path +
          "\"}");
    Languages::SetLanguage(Language::Russian, false);
    EXPECT_EQ(Languages::GetLanguage(), Language::Russian);
    EXPECT_EQ(LocalizationManager::loaded_text_lang(), c.loaded);
    EXPECT_EQ(countErrors("Text file for English not found !"), c.english_not_found);
    EXPECT_EQ(countErrors("Text file for Russian not found !"), 0) << "the fallback replaces the message";
    if (c.loaded == Language::None) {
      errors.clear();
      EXPECT_EQ(LocalizationManager::GetString("play_btn"), "####");
      EXPECT_EQ(errors, std::vector<std::string>{
                            "LocalizationManager: Impossible to get a string [play_btn]. LocalizationText is empty now!"});
    } else {
      EXPECT_EQ(LocalizationManager::GetString("play_btn"), "Play");
    }
    // The session has to end here, since an English table left from the first case would rule out
    // the fallback in the second.
    stop();
  }
}

// For Obsolete the path stays the same for all languages, so the three languages below read
// different texts from one table resource.
TEST_F(LocalizationTest, TheOtherFormatsLoadFromTheResources) {
  start(R"({"available_languages": ["Chinese", "English", "Russian"], "locale_text_format": "Obsolete",
           "locale_text_path": "LanguageText/Table"})");
  EXPECT_EQ(LocalizationManager::GetString("play_btn"), "开始");
  EXPECT_EQ(LocalizationManager::GetString("level"), "7");
  Languages::SetLanguage(Language::Russian, false);
  // A decimal comma inside a value has to survive reading, as does the comma in the English text
  // below.
  EXPECT_EQ(LocalizationManager::GetString("level"), "0,5");
  Languages::SetLanguage(Language::English, false);
  EXPECT_EQ(LocalizationManager::GetString("play_btn"), "Play, now");
  EXPECT_EQ(LocalizationManager::GetString("level"), "7");
  // The table is loaded at this point, so the error counted below comes from the key lookup and
  // not from the manager's messages about having no table.
  errors.clear();
  EXPECT_EQ(LocalizationManager::GetString("orphan"), "####") << "a row without a key is skipped";
  EXPECT_EQ(countErrors("Text with key 'orphan'  does not exist ."), 1);
  stop();

  // xml: Chinese is a table; the English file's root is something else, so it is a failure.
  errors.clear();
  // This start replaces the Obsolete settings. The stop above it dropped the old table, so the
  // Chinese text below can only come from the xml file.
  start(R"({"available_languages": ["Chinese", "English"], "locale_text_format": "xml",
           "locale_text_path": "LanguageXml/Text"})");
  EXPECT_EQ(LocalizationManager::GetString("play_btn"), "开始 & 玩");
  Languages::SetLanguage(Language::English, false);
  EXPECT_EQ(countErrors("Text file for English not found !"), 1);
  // English fails while a Chinese table is loaded, so there is no fallback; the failure is logged
  // and the table's language stays Chinese.
  EXPECT_EQ(LocalizationManager::loaded_text_lang(), Language::Chinese);
  EXPECT_EQ(LocalizationManager::GetString("yes"), "是") << "the good table stays";
}

TEST_F(LocalizationTest, TheDownloadMessageFollowsTheLanguage) {
  start();
  // The current language is Chinese here. Russian has a message of its own, and every other
  // language gets the English one.
  EXPECT_EQ(Zell::ServiceMessage::DownloadText(), " Please wait, the update is downloading.");
  Languages::SetLanguage(Language::Russian, false);
  EXPECT_EQ(LocalizationManager::DownloadMessageText(), " Пожалуйста, подождите, скачивается обновление.");
  EXPECT_EQ(Zell::ServiceMessage::DownloadText(), " Пожалуйста, подождите, скачивается обновление.");
}

TEST_F(LocalizationTest, TheClipRegistryFollowsTheLanguage) {
  // With the hook empty, the manager calls the clip registry itself. This has to happen before
  // start(), which loads both sets of sounds.
  Zell::Localization::LocalizationManager::SoundLoader = nullptr;  // the audio side's registry
  start();
  using Zell::Audio::ClipRegistry;
  EXPECT_EQ(ClipRegistry::nonLanguageCount(), 1u);
  EXPECT_EQ(ClipRegistry::languageCount(), 1u);
  // Clips are found in any letter case, as the different spellings in this test show.
  EXPECT_NE(ClipRegistry::GetSound("Hello"), nullptr);
  EXPECT_NE(ClipRegistry::GetSound("button - click"), nullptr);

  Languages::SetLanguage(Language::French, false);
  EXPECT_NE(ClipRegistry::GetSound("bonjour"), nullptr);
  // Setting a language refills the voice map instead of adding to it, so a lookup of a Chinese
  // clip fails and is logged.
  EXPECT_EQ(ClipRegistry::GetSound("hello"), nullptr) << "the voices of the previous language are gone";
  EXPECT_EQ(countErrors("LocalizationManager: Sound [hello] not found!"), 1);
  EXPECT_NE(ClipRegistry::GetSound("Button - Click"), nullptr) << "the other sounds stay";

  Languages::SetLanguage(Language::English, false);  // a language without voice clips
  // The map is emptied even when the new language brings no clips, so no French voices are left,
  // and the sounds that belong to no language are not touched.
  EXPECT_EQ(ClipRegistry::languageCount(), 0u);
  EXPECT_EQ(ClipRegistry::nonLanguageCount(), 1u);
}
