/*
 * Lets a test run a headless game and decide what the game's text requests receive. SetUp installs
 * the log sink, the trace listener and the two static hooks before a test calls start(), so output
 * from session startup is captured too. The callbacks append to the fixture's public vectors,
 * which the tests read directly. A text request stays pending until the test calls answer() on its
 * entry in answers. The static hooks outlive a single test, so TearDown puts the saved ones back.
 */
#pragma once
// Headless game sessions for the localization tests: the fixture assets (optionally with another
// settings asset in front), captured log lines and trace events, and stand-ins for the sound and
// web hooks.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Trace.h"
#include "engine/testing/AssetRoot.h"
#include "engine/testing/HeadlessGame.h"
#include "localization/LoadableLangText.h"
#include "localization/LocalizationManager.h"
#include "BuildPaths.h"

namespace loctest {

// A web request whose outcome the test decides.
struct FakeAnswer {
  bool done = false;
  std::string error;
  long status = 0;
  std::string body;
  // The transport error is separate from the HTTP status: answer(404, "") is a finished request
  // with an empty error, while a lost connection needs the third argument.
  void answer(long http_status, std::string content, std::string transport_error = {}) {
    status = http_status;
    body = std::move(content);
    error = std::move(transport_error);
    done = true;
  }
};

class FakeRequest : public Zell::Localization::TextRequest {
 public:
  explicit FakeRequest(std::shared_ptr<FakeAnswer> a) : a_(std::move(a)) {}
  bool isDone() const override { return a_->done; }
  std::string error() const override { return a_->error; }
  long status() const override { return a_->status; }
  const std::string& body() const override { return a_->body; }

 private:
  // Shared with the fixture's answers vector, so the test can fill in the outcome after the loader
  // has taken ownership of the request.
  std::shared_ptr<FakeAnswer> a_;
};

class LocalizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the Error level goes to errors; warnings and all other levels land in lines, so
    // countLines never sees an error.
    sink_ = eng::log::addSink([this](eng::LogLevel level, std::string_view text) {
      (level == eng::LogLevel::Error ? errors : lines).emplace_back(text);
    });
    trace_ = eng::trace::addListener([this](const nlohmann::json& line) {
      // A trace line without "ev" gives an empty string here and is ignored.
      std::string ev = line.value("ev", "");
      if (ev == "language" || ev == "voice_folder") events.push_back(ev + ":" + line.value("lang", ""));
    });
    // The hooks are static, so the old values must be saved before the next lines overwrite them.
    saved_loader_ = Zell::Localization::LocalizationManager::SoundLoader;
    saved_fetcher_ = Zell::Localization::LoadableLangText::Fetcher;
    Zell::Localization::LocalizationManager::SoundLoader = [this](const std::string& folder, bool multi) {
      sound_loads.push_back(folder + (multi ? " (voices)" : " (sounds)"));
    };
    // Both vectors grow in the same call, so requested[i] and answers[i] belong to the same
    // request.
    Zell::Localization::LoadableLangText::Fetcher = [this](const std::string& url) {
      requested.push_back(url);
      answers.push_back(std::make_shared<FakeAnswer>());
      return std::make_unique<FakeRequest>(answers.back());
    };
  }
  void TearDown() override {
    // The session goes first, while the hooks and sinks are still in place, so whatever it does on
    // shutdown still reaches the fixture.
    game.reset();
    Zell::Localization::LocalizationManager::SoundLoader = saved_loader_;
    Zell::Localization::LoadableLangText::Fetcher = saved_fetcher_;
    eng::trace::removeListener(trace_);
    eng::log::removeSink(sink_);
    // The error_code overload does not throw, so a directory that cannot be deleted does not fail
    // the test.
    std::error_code ec;
    for (auto& dir : temp_dirs_) std::filesystem::remove_all(dir, ec);
  }

  // A session on the fixture assets; `settings` (a JSON text) replaces the fixture's settings asset.
  void start(std::optional<std::string> settings = std::nullopt, std::filesystem::path data_dir = {}) {
    eng::testing::HeadlessGame::Options o;
    const std::filesystem::path fixture = std::filesystem::path(FB_TEST_FIXTURES) / "localization";
    o.asset_roots = {fixture};
    if (settings) {
      auto root = std::make_shared<eng::testing::AssetRoot>("fb-loc-settings");
      root->write("resources/ProjectSettings.json", *settings);
      o.asset_root = std::move(root);
    }
    if (!data_dir.empty()) {
      o.data_dir = data_dir;
      // Keeping the directory lets a test call stop() and then start() again on the same data.
      o.keep_data_dir = true;
    }
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game->ok());
  }
  void stop() { game.reset(); }
  std::filesystem::path tempDir() {
    auto dir = eng::testing::HeadlessGame::makeTempDir("fb-loc-data");
    temp_dirs_.push_back(dir);
    return dir;
  }

  int countErrors(std::string_view text) const {
    int n = 0;
    // Adds one per matching message, however often the text occurs within it.
    for (auto& e : errors) n += e.find(text) != std::string::npos;
    return n;
  }
  int countLines(std::string_view text) const {
    int n = 0;
    for (auto& e : lines) n += e.find(text) != std::string::npos;
    return n;
  }

  std::unique_ptr<eng::testing::HeadlessGame> game;
  std::vector<std::string> errors, lines;
  std::vector<std::string> events;       // "language:Chinese", "voice_folder:Chinese"
  std::vector<std::string> sound_loads;  // what the sound hook was asked to load
  std::vector<std::string> requested;    // web addresses asked for
  std::vector<std::shared_ptr<FakeAnswer>> answers;

 private:
  int sink_ = 0, trace_ = 0;
  std::function<void(const std::string&, bool)> saved_loader_;
  Zell::Localization::TextFetcher saved_fetcher_;
  std::vector<std::filesystem::path> temp_dirs_;
};

}  // namespace loctest
