#pragma once
// A headless game on the pause fixtures (tests/fixtures/pause): the real UI templates and text
// tables, the generated sprites, and an 8-second hum among the language-independent sounds.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/Inject.h"
#include "engine/testing/AssetRoot.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/SceneLoader.h"
#include "tests/support/SettledIn.h"
#include "BuildPaths.h"

namespace fbtest {

class PauseTest : public ::testing::Test {
 protected:
  static constexpr double kHumSeconds = 8.0;

  void SetUp() override {
    root_.tone("resources/Sounds/NonLanguage/hum.wav", kHumSeconds);
    // Only the sprites of the generated assets (not the game's whole sound library).
    const std::filesystem::path sprites = std::filesystem::path(FB_GENERATED_ASSETS) / "resources/Sprites";
    if (std::filesystem::exists(sprites)) root_.link(sprites, "resources/Sprites");
    sink_ = eng::log::addSink([this](eng::LogLevel level, std::string_view text) {
      if (level == eng::LogLevel::Error) errors.emplace_back(text);
      if (level == eng::LogLevel::Info) infos.emplace_back(text);
    });
  }
  void TearDown() override {
    eng::inject::clear();
    game.reset();
    eng::log::removeSink(sink_);
  }
  // Starts the game and waits until `scene` is on screen with no transition running.
  void start(const std::string& scene, std::function<void(eng::EngineConfig&)> tweak = nullptr) {
    eng::testing::HeadlessGame::Options o;
    o.tweak = std::move(tweak);
    o.asset_roots = {std::filesystem::path(FB_TEST_FIXTURES) / "pause", root_.path(), FB_SOURCE_ASSETS};
    if (scene != "MainMenu") o.start_scene = scene;
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game->ok());
    ASSERT_TRUE(settleOn(scene));
  }
  bool settleOn(std::string_view scene, double seconds = 5) {
    return game->runUntil(fbtest::settledIn(scene), seconds);
  }
  // Frames of 1/60 s (game time may stand still meanwhile).
  void frames(int n) { game->step(n); }
  // Steps until the frame that sees the last injected step, then `extra_frames` more.
  void flushInput(int extra_frames = 0) {
    for (int guard = 0; eng::inject::busy() && guard < 100; ++guard) game->step();
    game->step(1 + extra_frames);
  }
  // A tap in the middle of a user-interface element.
  static void tapUI(const eng::GameObject* go) {
    ASSERT_NE(go, nullptr);
    auto* rect = go->getComponent<eng::ui::RectTransform>();
    auto* canvas = go->getComponentInParent<eng::ui::Canvas>();
    ASSERT_TRUE(rect && canvas);
    auto c = rect->worldCorners();
    eng::inject::tapScreen(canvas->rootCanvas()->worldToScreen((c[0] + c[2]) * 0.5f));
  }
  static eng::GameObject* find(std::string_view path) { return eng::GameObject::findByPath(path); }
  int countInfos(std::string_view text) const {
    int n = 0;
    for (auto& e : infos) n += e == text;
    return n;
  }

  std::unique_ptr<eng::testing::HeadlessGame> game;
  std::vector<std::string> errors, infos;

 private:
  eng::testing::AssetRoot root_{"fb-pause"};  // the game is reset before it goes
  int sink_ = 0;
};

}  // namespace fbtest
