/*
 * Checks the platform services: which links are opened and how, the language taken from the
 * locale, overrides, quitting and the real process launcher. The link tests share a fixture that
 * swaps in a recording launcher and listens to the trace, so they can compare what was started
 * with what was logged without opening anything. The language test changes the process environment
 * and puts it back, and the last test spawns a real child and watches the file system for its
 * effect.
 */
#include "engine/platform/Platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/core/Input.h"
#include "engine/core/Trace.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/testing/TempDir.h"
#include "tests/support/CoreFixture.h"

namespace fs = std::filesystem;

namespace {

class PlatformLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both callbacks capture this fixture, so TearDown has to detach them before it is destroyed:
    // one by its token, the other through reset().
    eng::Platform::setLauncher([this](const std::vector<std::string>& argv) {
      launched_.push_back(argv);
      return true;
    });
    token_ = eng::trace::addListener([this](const nlohmann::json& line) {
      // Other trace events are dropped, which lets the tests count entries exactly.
      if (line.value("ev", "") == "open_url") traced_.push_back(line);
    });
  }
  void TearDown() override {
    eng::trace::removeListener(token_);
    eng::Platform::reset();
  }
  std::vector<std::vector<std::string>> launched_;
  std::vector<nlohmann::json> traced_;
  int token_ = 0;
};

TEST_F(PlatformLinks, HostileTextReachesTheLauncherAsOneArgument) {
  // Spaces, quotes and shell characters must all survive, and so must the upper-case scheme, since
  // matching ignores case but the link is not rewritten.
  const std::string cases[] = {
      "https://example.org/a b\"c'd;rm -rf ~;`id`$(id)|&>x",
      "http://example.org/?q=$HOME&x=*",
      "mailto:help@example.org?subject=Hi there; echo pwned",
      "HTTPS://EXAMPLE.ORG/-- --help",
  };
  for (const auto& url : cases) {
    SCOPED_TRACE(url);
    // Cleared for each link so that the size check proves exactly one start per call.
    launched_.clear();
    EXPECT_TRUE(eng::Platform::openURL(url));
    ASSERT_EQ(launched_.size(), 1u);
    EXPECT_EQ(launched_[0], (std::vector<std::string>{"xdg-open", url}));
  }
}

TEST_F(PlatformLinks, OnlyTheGamesSchemesAreOpened) {
  // Each entry fails at a different point or in a different way: "--help" has no colon, "mailto:"
  // has nothing after it, "ftp" is not a listed scheme. The explicit length of 21 keeps the NUL
  // that follows the 20 visible characters, which a plain literal would lose.
  const std::string refused[] = {
      "",
      "javascript:alert(1)",
      "file:///etc/passwd",
      "--help",
      "-e http://x",
      "ftp://example.org/",
      "http:relative",
      "https://example.org/\nsecond line",
      std::string("https://example.org/\0x", 21),
      "mailto:",
      "sms:123",
  };
  for (const auto& url : refused) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(eng::Platform::openURL(url));
  }
  EXPECT_TRUE(launched_.empty());
  // One trace entry per link shows that no refusal is silent, the empty string included.
  ASSERT_EQ(traced_.size(), std::size(refused));
  EXPECT_EQ(traced_[1]["via"], "refused");
}

TEST_F(PlatformLinks, StoreLinksGoToTheStandIn) {
  EXPECT_TRUE(eng::Platform::openURL("market://details?id=com.example.game"));
  EXPECT_TRUE(eng::Platform::openURL("market://search?q=pub:Some Publisher"));
  // The store branch returns before the launcher is consulted, even though the fixture has
  // installed one.
  EXPECT_TRUE(launched_.empty());
  EXPECT_EQ(eng::Platform::storeLinksOpened(),
            (std::vector<std::string>{"market://details?id=com.example.game", "market://search?q=pub:Some Publisher"}));
  ASSERT_EQ(traced_.size(), 2u);
  EXPECT_EQ(traced_[0]["via"], "store");
}

TEST_F(PlatformLinks, HeadlessRunsNeverStartAProgram) {
  // With the fixture's launcher still in place the call would end there, so it is removed to reach
  // the headless branch.
  eng::Platform::setLauncher(nullptr);
  eng::testing::HeadlessGame game(fbtest::coreFixture());
  ASSERT_TRUE(game.ok());
  EXPECT_TRUE(eng::Platform::openURL("https://example.org/"));
  ASSERT_EQ(traced_.size(), 1u);
  EXPECT_EQ(traced_[0]["url"], "https://example.org/");
}

TEST(PlatformServices, SystemLanguageFromTheLocale) {
  // A null lc_all means the variable is unset. "xx" has the shape of a code but no entry in the
  // name table, so the code is returned while the language is Unknown.
  struct Case {
    const char* lc_all;
    const char* lang;
    const char* code;
    const char* language;
  } cases[] = {
      {nullptr, "de_DE.UTF-8", "de", "German"},
      {"ru_RU.UTF-8", "en_US.UTF-8", "ru", "Russian"},  // LC_ALL wins
      {nullptr, "pt_BR", "pt", "Portuguese"},
      {nullptr, "C.UTF-8", "", "Unknown"},
      {nullptr, "POSIX", "", "Unknown"},
      {nullptr, "", "", "Unknown"},
      {nullptr, "xx_YY", "xx", "Unknown"},
      {nullptr, "1234", "", "Unknown"},
  };
  // The values are copied before anything is changed. LC_MESSAGES is then cleared because it ranks
  // above LANG and would decide the cases that have no LC_ALL.
  std::string saved_all = std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "";
  std::string saved_lang = std::getenv("LANG") ? std::getenv("LANG") : "";
  std::string saved_msg = std::getenv("LC_MESSAGES") ? std::getenv("LC_MESSAGES") : "";
  ::unsetenv("LC_MESSAGES");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    if (c.lc_all) ::setenv("LC_ALL", c.lc_all, 1);
    else ::unsetenv("LC_ALL");
    ::setenv("LANG", c.lang, 1);
    EXPECT_EQ(eng::Platform::systemLanguageCode(), c.code);
    EXPECT_EQ(eng::Platform::systemLanguage(), c.language);
  }
  // Unset and empty were both saved as "", and both come back as unset; the language lookup treats
  // them alike.
  auto restore = [](const char* var, const std::string& v) {
    if (v.empty()) ::unsetenv(var);
    else ::setenv(var, v.c_str(), 1);
  };
  restore("LC_ALL", saved_all);
  restore("LANG", saved_lang);
  restore("LC_MESSAGES", saved_msg);
}

TEST(PlatformServices, IdentityAndQuit) {
  eng::testing::HeadlessGame game(fbtest::coreFixture());
  ASSERT_TRUE(game.ok());
  EXPECT_EQ(eng::Platform::version(), FB_VERSION);
  eng::Platform::setPackageIdentifier("com.example.birthdays");
  EXPECT_EQ(eng::Platform::packageIdentifier(), "com.example.birthdays");
  // Expects the compile-time answer, so this holds only on a build that falls through to
  // LinuxPlayer.
  EXPECT_EQ(eng::Platform::platform(), eng::RuntimePlatform::LinuxPlayer);
  EXPECT_FALSE(eng::Platform::isMobile());
  eng::Platform::overridePlatform(eng::RuntimePlatform::Android);
  EXPECT_TRUE(eng::Platform::isMobile());
  eng::Platform::overrideReachability(eng::NetworkReachability::NotReachable);
  EXPECT_EQ(eng::Platform::internetReachability(), eng::NetworkReachability::NotReachable);
  // The fixed answer has to be dropped first, or the next call would return it without looking at
  // the interfaces.
  eng::Platform::overrideReachability(std::nullopt);
  (void)eng::Platform::internetReachability();  // whatever this machine has: must answer, not fail
  eng::Screen::setDpi(320);
  EXPECT_FLOAT_EQ(eng::Platform::screenDpi(), 320);
  eng::Platform::quit();
  EXPECT_FALSE(eng::Engine::step());  // the run ends after the frame in which quit was asked
}

}  // namespace

namespace {

// The real launcher: the text arrives as one argument, never read by a shell.
TEST(PlatformLaunch, ArgumentsPassUnchangedWithoutAShell) {
  const eng::testing::TempDir dir("fb-launch");
  // If a shell split this text, touch would create a file named "a" in the directory instead of
  // one with the full name.
  const std::string hostile = "a b;touch pwned$(touch pwned2)`touch pwned3`'\"&|";
  fs::path target = dir / hostile;
  // launch() returns before touch has done its work, hence the polling below, which sleeps for at
  // most 2000 times 5 ms, about 10 seconds.
  ASSERT_TRUE(eng::Platform::launch({"touch", target.string()}));
  // Wait for the child; the cap only keeps a broken system from hanging the test.
  for (int i = 0; i < 2000 && !fs::exists(target); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(fs::exists(target));
  // The directory must hold this one name and nothing else, which rules out stray files from a
  // split argument.
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{hostile});
  // The path contains a slash, so PATH is not searched and the spawn itself fails.
  EXPECT_FALSE(eng::Platform::launch({"/nonexistent/program-for-test", "x"}));
  EXPECT_FALSE(eng::Platform::launch({}));
}

}  // namespace
