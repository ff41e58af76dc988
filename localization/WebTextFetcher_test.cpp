// Text tables served over a loopback connection, through the engine's web GET.

#include <string>
#include <vector>

#include "localization/Languages.h"
#include "localization/LocalizationTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/SettledIn.h"

using namespace Zell::Localization;
using loctest::LocalizationTest;

namespace {

// Runs the fixture's session against a local HTTP server in place of the fake answers. A test sets
// its replies with serve() first and then calls startServed(), because the session asks for its
// table while it starts.
class ServedTableTest : public LocalizationTest {
 protected:
  void startServed() {
    // Replaces the fake that SetUp installed, so it has to come before start(). TearDown restores
    // the saved fetcher afterwards.
    Zell::Localization::LoadableLangText::Fetcher = nullptr;  // the engine's client
    ASSERT_NE(server.port(), 0);
    // The port is known only at run time, so the settings text is put together around it. The
    // loader adds the language and ".json" to the path, which gives
    // "/LanguageText/TextChinese.json".
    start(R"({"first_scene": "MainMenu", "available_languages": ["Chinese", "English"], "locale_text_format": "json",
              "locale_text_path": "http://127.0.0.1:)" +
          std::to_string(server.port()) + "/LanguageText/Text\"}");
  }
  // Frames until the first switch is over; the network answers in real time, so frames are spaced.
  bool reachMainMenu() { return fbtest::stepUntil(*game, fbtest::settledIn("MainMenu"), 20); }
  // The paths asked for, in order.
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const fbtest::HttpRequestRecord& r : server.requests()) out.push_back(r.path);
    return out;
  }
  fbtest::LoopbackHttpServer server;
};

}  // namespace

TEST_F(ServedTableTest, AServedTableIsLoaded) {
  // The j delimiter is needed because the text contains a closing bracket followed by a quote,
  // which would end a plain raw string early.
  server.serve("/LanguageText/TextChinese.json", {200, R"j({"data":[{"key":"play_btn","text":"开始 (served)"}]})j", "application/json"});
  startServed();
  ASSERT_TRUE(reachMainMenu());
  EXPECT_EQ(LocalizationManager::loaded_text_lang(), Language::Chinese);
  EXPECT_EQ(LocalizationManager::GetString("play_btn"), "开始 (served)");
  // One path in the list also shows that the English table is not requested once the Chinese one
  // has loaded.
  EXPECT_EQ(paths(), std::vector<std::string>{"/LanguageText/TextChinese.json"});
}

TEST_F(ServedTableTest, NotFoundAndGarbageFallBackToEnglish) {
  struct Case {
    const char* name;
    fbtest::HttpReply chinese, english;
    Language loaded;
    int not_found;
  };
  // With two 404 replies no table is loaded and the English error is logged once. In the second
  // row the Chinese reply has status 200 but is not JSON, so the English table is loaded without
  // that error.
  const Case cases[] = {
      {"not found twice", {404, "Not Found"}, {404, "Not Found"}, Language::None, 1},
      {"garbage, then English", {200, "\x89PNG\r\n\x1a\ngarbage"}, {200, R"({"data":[{"key":"play_btn","text":"Play"}]})"},
       Language::English, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture gathers errors over the whole test, so they are cleared to count only this
    // row's.
    errors.clear();
    server.serve("/LanguageText/TextChinese.json", c.chinese);
    server.serve("/LanguageText/TextEnglish.json", c.english);
    startServed();
    ASSERT_TRUE(reachMainMenu());
    EXPECT_EQ(LocalizationManager::loaded_text_lang(), c.loaded);
    EXPECT_EQ(countErrors("LocalizationManager: Text file for English not found !"), c.not_found);
    // Falling back changes only which table is loaded; the chosen language stays Chinese.
    EXPECT_EQ(Languages::GetLanguage(), Language::Chinese);
    // Ends this session before the next one is built, because start() creates the new game before
    // it lets go of the old one.
    stop();
  }
}
