#pragma once
// A story scene started on its own for tests: the real scene file and assets, the trace's sounds,
// switch requests and log lines collected, objects looked up by path in the active scene.

#include <gtest/gtest.h>

#include <filesystem>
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

struct HeardSound {
  std::string name;
  double at;
  float length;
};

class StorySceneTest : public ::testing::Test {
 public:
  void start(const std::string& scene) {
    eng::testing::HeadlessGame::Options o;
    o.asset_roots = {FB_GENERATED_ASSETS, FB_SOURCE_ASSETS};
    if (!fixture.empty()) o.asset_roots.insert(o.asset_roots.begin(), fixture);
    o.start_scene = scene;
    trace_ = eng::trace::addListener([this](const nlohmann::json& e) {
      const std::string ev = e.value("ev", "");
      if (ev == "sound") sounds.push_back({e.value("name", ""), eng::Time::time(), e.value("length", 0.0f)});
      if (ev == "switch_request" && e.value("result", "") == "accepted") switches.push_back(e.value("target", ""));
    });
    log_ = eng::log::addSink([this](eng::LogLevel, std::string_view line) { logs.emplace_back(line); });
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game->ok());
    ASSERT_TRUE(game->runUntil([&] { return Zell::SceneLoader::IsSceneActive(scene) && !Zell::SceneLoader::in_transition(); }, 5));
    switches.clear();  // the switch that opened the scene
  }
  void TearDown() override {
    game.reset();
    eng::trace::removeListener(trace_);
    eng::log::removeSink(log_);
  }
  bool waitFor(const std::function<bool()>& done, double seconds) { return game->runUntil(done, seconds); }
  // Sound `nth` (0 = first) of that name, or null.
  const HeardSound* sound(const std::string& name, int nth = 0) const {
    for (auto& s : sounds)
      if (s.name == name && nth-- == 0) return &s;
    return nullptr;
  }
  int count(const std::string& name, double from = -1, double to = 1e9) const {
    int n = 0;
    for (auto& s : sounds) n += s.name == name && s.at >= from && s.at < to;
    return n;
  }
  bool logged(std::string_view text) const {
    for (auto& l : logs)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // Active or not, in the active scene; a missing object fails the test instead of crashing it.
  static eng::GameObject* find(const std::string& path) {
    eng::Scene* scene = eng::SceneManager::activeScene();
    std::string_view p(path);
    auto slash = p.find('/');
    std::string_view first = p.substr(0, slash);
    for (std::size_t i = 0; scene && i < scene->rootCount(); ++i) {
      eng::GameObject* r = scene->root(i);
      if (!r || r->name() != first) continue;
      if (slash == std::string_view::npos) return r;
      if (auto* g = r->find(p.substr(slash + 1))) return g;
    }
    ADD_FAILURE() << "no object " << path;
    return eng::GameObject::create("missing (test)");
  }
  static bool state(const std::string& object, const std::string& st) {
    auto* a = find(object)->getComponent<eng::Animator>();
    return a && a->isState(st);
  }
  // Drags along world points and lets the drop land.
  void drag(const std::vector<eng::Vec3>& path, int frames_per_segment = 6) {
    eng::inject::dragWorld(path, frames_per_segment);
    game->runUntil([] { return !eng::inject::busy(); }, 5);
    game->step(2);
  }

  std::filesystem::path fixture;  // a test's own asset folder, searched first when set
  std::unique_ptr<eng::testing::HeadlessGame> game;
  std::vector<HeardSound> sounds;
  std::vector<std::string> switches;
  std::vector<std::string> logs;

 private:
  int trace_ = 0, log_ = 0;
};

}  // namespace game::testing
