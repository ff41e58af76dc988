/*
 * Runs one scene per test and turns what the engine reports into lists the test can query. start()
 * hooks the trace and log streams, then builds the game and steps it until the scene has settled.
 * From then on waitFor() advances the game, the hooks append to the vectors, and the query methods
 * scan them. TearDown() undoes this in an order that matters.
 */
#pragma once
// Test harness for story 3's scenes (included by their tests only): starts the real scene headless,
// records the sounds, scene-switch requests and log lines, and finds objects of the active scene.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Inject.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"
#include "BuildPaths.h"

namespace game::testing {

struct Heard {
  std::string name, group;
  double at;
  float length;
};

class StoryThreeScene : public ::testing::Test {
 public:
  void start(const std::string& scene, std::uint64_t seed = 1) {
    eng::testing::HeadlessGame::Options o;
    o.asset_roots = {FB_GENERATED_ASSETS, FB_SOURCE_ASSETS};
    o.start_scene = scene;
    o.seed = seed;
    // Hooked up before the game exists, so that events from its construction and the scene's first
    // frames are recorded too.
    trace_ = eng::trace::addListener([this](const nlohmann::json& e) {
      const std::string ev = e.value("ev", "");
      if (ev == "sound")
        sounds.push_back({e.value("name", ""), e.value("group", ""), eng::Time::time(), e.value("length", 0.0f)});
      else if (ev == "switch_request")
        switches.push_back(e.value("target", ""));
    });
    log_ = eng::log::addSink([this](eng::LogLevel, std::string_view line) { logs.emplace_back(line); });
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game->ok());
    // A failed ASSERT leaves only start(), not the calling test body.
    ASSERT_TRUE(game->runUntil([&] { return sceneIs(scene); }, 5));
  }
  void TearDown() override {
    // The game goes first, while both callbacks are still registered; they capture this, so they
    // must be removed before the fixture dies.
    game.reset();
    eng::trace::removeListener(trace_);
    eng::log::removeSink(log_);
  }
  bool waitFor(const std::function<bool()>& done, double seconds) { return game->runUntil(done, seconds); }
  const Heard* sound(const std::string& name, int nth = 0) const {
    // nth counts from 0 and drops only on a name match: with a, b, a recorded, sound("a", 1) gives
    // the third entry. The pointer aims into the vector, so a sound recorded later may invalidate
    // it.
    for (auto& s : sounds)
      if (s.name == name && nth-- == 0) return &s;
    return nullptr;
  }
  int count(const std::string& name) const {
    int n = 0;
    for (auto& s : sounds) n += s.name == name;
    return n;
  }
  int countLog(const std::string& line) const {
    int n = 0;
    // Matches a substring, and a line holding it twice still counts once.
    for (auto& l : logs) n += l.find(line) != std::string::npos;
    return n;
  }
  bool requested(const std::string& target) const {
    for (auto& s : switches)
      if (s == target) return true;
    return false;
  }
  // Active or not, in the active scene; a missing object fails the test at once rather than crash it.
  static eng::GameObject* find(const std::string& path) {
    eng::Scene* scene = eng::SceneManager::activeScene();
    std::string_view p(path);
    auto slash = p.find('/');
    std::string_view first = p.substr(0, slash);
    for (std::size_t i = 0; scene && i < scene->rootCount(); ++i) {
      eng::GameObject* r = scene->root(i);
      if (!r || r->name() != first) continue;
      if (slash == std::string_view::npos) return r;
      // Roots may share a name, so a miss here moves on to the next one.
      if (auto* g = r->find(p.substr(slash + 1))) return g;
    }
    ADD_FAILURE() << "no object " << path;
    return eng::GameObject::create("missing (test)");
  }
  static bool state(const std::string& object, const std::string& st) {
    auto* a = find(object)->getComponent<eng::Animator>();
    return a && a->isState(st);
  }
  static bool sceneIs(const std::string& s) {
    return Zell::SceneLoader::IsSceneActive(s) && !Zell::SceneLoader::in_transition();
  }

  std::unique_ptr<eng::testing::HeadlessGame> game;
  std::vector<Heard> sounds;
  std::vector<std::string> switches, logs;

 private:
  int trace_ = 0, log_ = 0;
};

}  // namespace game::testing
