/*
 * Runs one story scene in a headless game and turns trace events and log lines into plain lists
 * that a test can check. start() attaches both listeners before it builds the game, so events from
 * loading are recorded too, and returns once the scene is active. tap() and drag() inject input
 * and step the game so that it takes effect, while count(), heard() and logged() read the lists
 * afterwards. TearDown() must mirror that order, because the listeners capture the fixture.
 */
#pragma once
// Test support for the card and tray scenes: a headless session started in a story scene with the
// game's assets (after an optional fixture folder), what it plays, writes and asks to switch to
// recorded from the trace, and a child's taps and drags.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Inject.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"
#include "BuildPaths.h"

namespace game::card_testing {

struct Heard {
  std::string name;
  double at;
  float length;
};

class CardSceneTest : public ::testing::Test {
 public:
  void start(const std::string& scene, const std::string& fixture = "") {
    eng::testing::HeadlessGame::Options o;
    if (!fixture.empty()) o.asset_roots.push_back(std::filesystem::path(FB_TEST_FIXTURES) / fixture);
    o.asset_roots.push_back(FB_GENERATED_ASSETS);
    o.asset_roots.push_back(FB_SOURCE_ASSETS);
    o.start_scene = scene;
    trace_ = eng::trace::addListener([this](const nlohmann::json& e) {
      const std::string ev = e.value("ev", "");
      if (ev == "sound") sounds.push_back({e.value("name", ""), eng::Time::time(), e.value("length", 0.0f)});
      if (ev == "pref") prefs.push_back(e.value("key", ""));
      // Refused requests are left out, so an entry here means the loader took the switch.
      if (ev == "switch_request" && e.value("result", "") == "accepted") switches.push_back(e.value("target", ""));
    });
    log_ = eng::log::addSink([this](eng::LogLevel, std::string_view line) { logs.emplace_back(line); });
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    // A failed ASSERT leaves only this function; the test body that called it runs on.
    ASSERT_TRUE(game->ok());
    ASSERT_TRUE(game->runUntil([&] { return Zell::SceneLoader::IsSceneActive(scene); }, 5));
    // Only these two lists are emptied: sounds and log lines from the scene's first frames stay
    // countable.
    switches.clear();  // the way in
    prefs.clear();
  }
  void TearDown() override {
    // The game closes while the listeners are still attached, so its last events have somewhere to
    // go.
    game.reset();
    eng::trace::removeListener(trace_);
    eng::log::removeSink(log_);
  }
  void tap(const std::string& name) {
    ASSERT_TRUE(eng::inject::tap(name)) << name;
    game->step(3);
  }
  void drag(const std::vector<eng::Vec3>& path) {
    eng::inject::dragWorld(path, 6);
    while (eng::inject::busy()) game->step();
    game->step(2);
  }
  int count(const std::string& name) const {
    int n = 0;
    for (auto& s : sounds) n += s.name == name;
    return n;
  }
  int count(std::initializer_list<const char*> names) const {
    int n = 0;
    for (auto* name : names) n += count(name);
    return n;
  }
  // Copies: the list grows while the game runs.
  std::vector<Heard> heard(std::initializer_list<const char*> names) const {
    // The outer loop walks the sounds, so the result is in playing order, not in the order of the
    // names.
    std::vector<Heard> out;
    for (auto& h : sounds)
      for (auto* n : names)
        if (h.name == n) out.push_back(h);
    return out;
  }
  // Compares whole lines; a part of a line counts as no match.
  int logged(const std::string& text) const {
    int n = 0;
    for (auto& l : logs) n += l == text;
    return n;
  }
  static eng::GameObject* find(const std::string& name) {
    auto* go = eng::GameObject::findByName(name);
    // Marks the test as failed but still returns null, so the caller must check before using the
    // result.
    if (!go) ADD_FAILURE() << "no object " << name;
    return go;
  }

  std::unique_ptr<eng::testing::HeadlessGame> game;
  std::vector<Heard> sounds;
  std::vector<std::string> prefs, switches, logs;

 private:
  int trace_ = 0, log_ = 0;
};

}  // namespace game::card_testing
