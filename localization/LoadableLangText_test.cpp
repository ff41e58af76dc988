// The text loader: identifiers, resources, and downloads through the web hook.

#include "localization/LocalizationTestSupport.h"

#include "engine/core/Scene.h"
#include "framework/SceneLoader.h"
#include "localization/Languages.h"
#include "tests/support/SettledIn.h"

using namespace Zell::Localization;
using loctest::LocalizationTest;

// The expected identifiers show the rules side by side. The language name is added to the path
// except for Obsolete and for Language::None, and the format's extension is added only when the
// path is a web address. So json with Russian gives "TextRussian.json" on the web, while json with
// French gives "TextFrench" in the resources, where json and xml share one identifier.
TEST(LoadableLangText, IdentifiersNameTheResourceOrTheAddress) {
  struct Case {
    std::string path;
    TextFormat format;
    Language lang;
    std::string identifier;
    bool in_resources;
  };
  const Case cases[] = {
      {"LanguageText/Text", TextFormat::json, Language::French, "LanguageText/TextFrench", true},
      {"LanguageText/Text", TextFormat::xml, Language::French, "LanguageText/TextFrench", true},
      {"LanguageText/Text", TextFormat::Obsolete, Language::French, "LanguageText/Text", true},
      {"LanguageText/Text", TextFormat::json, Language::None, "LanguageText/Text", true},
      {"https://example.org/t/Text", TextFormat::json, Language::Russian, "https://example.org/t/TextRussian.json", false},
      {"http://example.org/t/Text", TextFormat::xml, Language::Chinese, "http://example.org/t/TextChinese.xml", false},
      {"http://example.org/t/Table.csv", TextFormat::Obsolete, Language::Chinese, "http://example.org/t/Table.csv", false},
      {"http://example.org/t/Text", TextFormat::none, Language::English, "http://example.org/t/TextEnglish", false},
  };
  for (const auto& c : cases) {
    // No callback is needed, because the loader is only constructed here and Load is not called.
    auto loader = std::make_shared<LoadableLangText>(c.path, c.format, nullptr, c.lang);
    EXPECT_EQ(loader->identifier(), c.identifier);
    EXPECT_EQ(loader->in_resources, c.in_resources) << c.identifier;
    // The static function has to agree with the constructed loader, so that an identifier can be
    // worked out without making one.
    EXPECT_EQ(LoadableLangText::MakeIdentifier(c.path, c.format, c.lang), c.identifier);
  }
}

// A resource load runs its callback inside Load, so this test steps no frames between Load and the
// checks.
TEST_F(LocalizationTest, AResourceLoaderReportsItsResultAtOnce) {
  start();
  struct Case {
    std::string path;
    TextFormat format;
    Language lang;
    bool success;
    std::string play;
  };
  // Obsolete keeps the path as it is, so one Table resource serves several languages and the
  // language passed to the loader selects the texts. The three failing rows fail for different
  // reasons: a missing file, a file of another format, and no format at all.
  const Case cases[] = {
      {"LanguageText/Text", TextFormat::json, Language::French, true, "Jouer"},
      {"LanguageText/Table", TextFormat::Obsolete, Language::Russian, true, "Играть"},
      {"LanguageText/Text", TextFormat::json, Language::German, false, ""},   // no such file
      {"LanguageText/Text", TextFormat::xml, Language::English, false, ""},   // a json file read as xml
      {"LanguageText/Text", TextFormat::none, Language::English, false, ""},
  };
  for (const auto& c : cases) {
    // The counter is made anew for each case and captured by reference, so it catches a callback
    // that is left out as well as one that is run twice.
    int calls = 0;
    auto loader = std::make_shared<LoadableLangText>(
        c.path, c.format,
        [&](std::shared_ptr<LocalizationText> table, bool ok, Language lang) {
          ++calls;
          EXPECT_EQ(ok, c.success);
          EXPECT_EQ(lang, c.lang);
          // A failed load passes a null table, which is why the text is looked up only inside the
          // check below.
          EXPECT_EQ(table != nullptr, c.success);
          if (table) {
            EXPECT_EQ((*table)["play_btn"], c.play);
          }
        },
        c.lang);
    loader->Load(Zell::Scenes::None);
    EXPECT_EQ(calls, 1) << loader->identifier();
    EXPECT_TRUE(Zell::SceneLoader::loaddable_list().empty()) << "resources never hold up a scene switch";
  }
}

namespace {
// Chinese is offered, so the start picks it and asks for its table first. English is offered too,
// because InitLanguageText ignores a language that is not available and the fallback would
// otherwise request nothing.
const char* kWebSettings =
    R"({"first_scene": "MainMenu", "available_languages": ["Chinese", "English"], "locale_text_format": "json",
        "locale_text_path": "http://127.0.0.1:9/LanguageText/Text"})";
}

// The first table is requested during start(), while the bootstrap scene is active. Such a
// download is entered in loaddable_list, and the switch to MainMenu waits until it has finished.
TEST_F(LocalizationTest, AServedTableHoldsTheFirstSwitchUntilItArrives) {
  start(kWebSettings);
  ASSERT_EQ(requested, std::vector<std::string>{"http://127.0.0.1:9/LanguageText/TextChinese.json"});
  ASSERT_EQ(Zell::SceneLoader::loaddable_list().size(), 1u);
  EXPECT_EQ(Zell::SceneLoader::loaddable_list()[0]->identifier(), requested[0]);
  EXPECT_EQ(Languages::locale_lang(), Language::Chinese) << "the language is set before its table arrives";

  std::vector<Language> told;
  // This handler is added after start(), so it misses the call at the end of SetLanguage. The one
  // entry expected in told can only come from ResultLoadTextHandler, when the table arrives.
  Languages::AddOnLangChange([&](Language l) { told.push_back(l); });
  // Time alone must not release the switch while the request is unanswered.
  game->runSeconds(2);
  EXPECT_FALSE(Zell::SceneLoader::IsSceneActive("MainMenu")) << "the switch waits for the table";
  EXPECT_EQ(LocalizationManager::GetString("play_btn"), "####");

  // The raw string needs the delimiter j, because the text holds a closing parenthesis followed by
  // a quote, which would end a plain raw string early.
  answers[0]->answer(200, R"j({"data":[{"key":"play_btn","text":"开始 (served)"}]})j");
  ASSERT_TRUE(game->runUntil([] { return Zell::SceneLoader::IsSceneActive("MainMenu"); }, 5));
  EXPECT_EQ(LocalizationManager::GetString("play_btn"), "开始 (served)");
  EXPECT_EQ(told, std::vector<Language>{Language::Chinese}) << "texts hear about the late table";
  // A table that arrives well leads to no English request.
  EXPECT_EQ(requested.size(), 1u);
}

// Both requests get the same bad answer. The Chinese failure finds no table loaded and asks for
// English; the English failure has no further fallback, so it is logged and the waiting switch
// goes ahead.
TEST_F(LocalizationTest, AFailedDownloadFallsBackToEnglishAndThenGivesUp) {
  struct Case {
    const char* name;
    long status;
    std::string body;
    std::string transport_error;
  };
  // The cases cover a bad status, three bodies that are no table despite status 200, and a
  // transport error that comes with status 0.
  const Case cases[] = {
      {"not found", 404, "<html>Not Found</html>", ""},
      {"garbage", 200, "\x89PNG\r\n\x1a\n garbage that is no table", ""},
      {"empty body", 200, "", ""},
      {"json without data", 200, R"({"items": []})", ""},
      {"no connection", 0, "", "Couldn't connect to server"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The game is started several times within one test, so the records are emptied first.
    // Otherwise answers[0] and requested[1] would belong to an earlier case.
    errors.clear();
    requested.clear();
    answers.clear();
    start(kWebSettings);
    ASSERT_EQ(answers.size(), 1u);
    answers[0]->answer(c.status, c.body, c.transport_error);
    ASSERT_TRUE(game->runUntil([&] { return answers.size() == 2; }, 3));
    EXPECT_EQ(requested[1], "http://127.0.0.1:9/LanguageText/TextEnglish.json");
    answers[1]->answer(c.status, c.body, c.transport_error);
    ASSERT_TRUE(game->runUntil([] { return Zell::SceneLoader::IsSceneActive("MainMenu"); }, 5))
        << "a failed table does not keep the game from going on";
    // Only English is named in the log, since the Chinese failure leads to the fallback and not to
    // a message.
    EXPECT_EQ(countErrors("LocalizationManager: Text file for English not found !"), 1);
    EXPECT_EQ(LocalizationManager::loaded_text_lang(), Language::None);
    EXPECT_EQ(LocalizationManager::GetString("play_btn"), "####");
    EXPECT_EQ(requested.size(), 2u);
    // Ending the session resets the manager, so the next case begins without a language or a
    // table.
    stop();
  }
}

TEST_F(LocalizationTest, AnEnglishTableServedAfterAFailedOneIsUsed) {
  start(kWebSettings);
  answers[0]->answer(404, "Not Found");
  ASSERT_TRUE(game->runUntil([&] { return answers.size() == 2; }, 3));
  answers[1]->answer(200, R"({"data":[{"key":"play_btn","text":"Play"}]})");
  ASSERT_TRUE(game->runUntil([] { return Zell::SceneLoader::IsSceneActive("MainMenu"); }, 5));
  // The current language and the language of the loaded table may differ: the player stays on
  // Chinese while English texts serve.
  EXPECT_EQ(Languages::GetLanguage(), Language::Chinese);
  EXPECT_EQ(LocalizationManager::loaded_text_lang(), Language::English);
  EXPECT_EQ(LocalizationManager::GetString("play_btn"), "Play");
}

TEST_F(LocalizationTest, ARequestThatCannotStartFailsCleanly) {
  // The replacement has to be in place before start(), which already requests the first table. A
  // null request counts as a failed load, so it takes the same way through the English fallback as
  // a bad answer.
  Zell::Localization::LoadableLangText::Fetcher = [this](const std::string& url) -> std::unique_ptr<TextRequest> {
    requested.push_back(url);
    return nullptr;
  };
  start(kWebSettings);
  ASSERT_TRUE(game->runUntil([] { return Zell::SceneLoader::IsSceneActive("MainMenu"); }, 5));
  EXPECT_EQ(countErrors("LoadableLangText: the request for http://127.0.0.1:9/LanguageText/TextChinese.json could not start"), 1);
  EXPECT_EQ(countErrors("LocalizationManager: Text file for English not found !"), 1);
  EXPECT_EQ(requested.size(), 2u) << "Chinese, then English";
}

TEST_F(LocalizationTest, ALaterDownloadRunsInTheBackground) {
  start(kWebSettings);
  answers[0]->answer(200, R"({"data":[{"key":"play_btn","text":"开始"}]})");
  // The bootstrap scene has to be left first, because a download begun there would hold up the
  // switch instead of running in the background.
  ASSERT_TRUE(game->runUntil(fbtest::settledIn("MainMenu"), 5));
  Languages::SetLanguage(Language::English, false);
  ASSERT_EQ(requested.size(), 2u);
  EXPECT_TRUE(Zell::SceneLoader::loaddable_list().empty()) << "outside the bootstrap scene it does not hold up switches";
  ASSERT_EQ(LoadableLangText::async_load_objects().size(), 1u);
  auto loading = std::dynamic_pointer_cast<LoadableLangText>(LoadableLangText::async_load_objects()[0]);
  ASSERT_NE(loading, nullptr);
  // The optional must hold a value before the next check reads it; a list that is set but empty
  // has a meaning of its own.
  ASSERT_TRUE(loading->necessary_for_scenes.has_value());
  EXPECT_TRUE(loading->necessary_for_scenes->empty()) << "needed by every scene";
  EXPECT_EQ(loading->GetProgressBytesString(), "") << "no byte counts";
  game->step(3);
  EXPECT_EQ(LocalizationManager::GetString("play_btn"), "开始") << "the old table serves until the new one arrives";
  answers[1]->answer(200, R"({"data":[{"key":"play_btn","text":"Play"}]})");
  // The answer is taken up while frames run, not inside answer().
  game->step(2);
  EXPECT_EQ(LocalizationManager::GetString("play_btn"), "Play");
  EXPECT_TRUE(LoadableLangText::async_load_objects().empty());
}

// The answers come in reverse order. English is loaded first, so when the Chinese table arrives
// its language is not the current one and a table already exists, and ResultLoadTextHandler drops
// it.
TEST_F(LocalizationTest, ATableThatArrivesAfterTheLanguageChangedIsNotUsed) {
  start(kWebSettings);
  Languages::SetLanguage(Language::English, false);
  ASSERT_EQ(requested.size(), 2u);
  EXPECT_EQ(Zell::SceneLoader::loaddable_list().size(), 2u) << "both hold up the first switch";
  answers[1]->answer(200, R"({"data":[{"key":"play_btn","text":"Play"}]})");
  game->step(2);
  EXPECT_EQ(LocalizationManager::GetString("play_btn"), "Play");
  // The old request still has to finish, although its table is dropped, because it is one of the
  // two entries that hold up the switch.
  answers[0]->answer(200, R"({"data":[{"key":"play_btn","text":"开始"}]})");
  ASSERT_TRUE(game->runUntil([] { return Zell::SceneLoader::IsSceneActive("MainMenu"); }, 5));
  EXPECT_EQ(LocalizationManager::loaded_text_lang(), Language::English);
  EXPECT_EQ(LocalizationManager::GetString("play_btn"), "Play");
  // Back to Chinese: its table is asked for again, since it never became the loaded one.
  Languages::SetLanguage(Language::Chinese, false);
  // The three requests are Chinese, English and Chinese again.
  EXPECT_EQ(requested.size(), 3u);
}
