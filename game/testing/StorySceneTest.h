#pragma once
// The fixture every story-scene test builds on: the real scene started headless (fixed 1/60 s step,
// seeded random) with the game's assets after an optional fixture folder; the sounds it plays, the
// progress keys it writes, the scene switches it asks for and its log lines recorded from the trace;
// objects looked up in the active scene; a child's taps and drags.
//
// Switches: `switches` holds the targets of the requests the scene loader accepted, in order, since
// the scene under test opened (the switch that opened it is not in it). A refused request (a
// transition already running) changes nothing a child would see, so no test counts it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Inject.h"
#include "engine/physics/Physics2D.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"
#include "tests/support/SettledIn.h"
#include "BuildPaths.h"

namespace game::testing {

struct HeardSound {
  std::string name, group;
  double at;  // game time it began
  float length;
};

class StorySceneTest : public ::testing::Test {
 public:
  void start(const std::string& scene, std::uint64_t seed = 1) {
    eng::testing::HeadlessGame::Options o;
    if (!fixture.empty()) o.asset_roots.push_back(fixture);
    o.asset_roots.push_back(FB_GENERATED_ASSETS);
    o.asset_roots.push_back(FB_SOURCE_ASSETS);
    o.start_scene = scene;
    o.seed = seed;
    trace_ = eng::trace::addListener([this](const nlohmann::json& e) {
      const std::string ev = e.value("ev", "");
      if (ev == "sound")
        sounds.push_back({e.value("name", ""), e.value("group", ""), eng::Time::time(), e.value("length", 0.0f)});
      else if (ev == "pref")
        prefs.push_back(e.value("key", ""));
      else if (ev == "switch_request" && e.value("result", "") == "accepted")
        switches.push_back(e.value("target", ""));
      else if (ev == "scene_loaded")
        loaded_at = eng::Time::time();
    });
    log_ = eng::log::addSink([this](eng::LogLevel, std::string_view line) { logs.emplace_back(line); });
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game->ok());
    ASSERT_TRUE(game->runUntil([&] { return sceneIs(scene); }, 5));
    switches.clear();  // the way in
    prefs.clear();
  }
  void TearDown() override {
    game.reset();
    eng::trace::removeListener(trace_);
    eng::log::removeSink(log_);
  }
  bool waitFor(const std::function<bool()>& done, double seconds) { return game->runUntil(done, seconds); }

  // ---- what the scene played, wrote, asked for and logged
  // Sound `nth` (0 = first) of that name, or null.
  const HeardSound* sound(const std::string& name, int nth = 0) const {
    for (auto& s : sounds)
      if (s.name == name && nth-- == 0) return &s;
    return nullptr;
  }
  // The first sound whose name begins with `prefix`, or null.
  const HeardSound* startingWith(const std::string& prefix) const {
    for (auto& s : sounds)
      if (s.name.rfind(prefix, 0) == 0) return &s;
    return nullptr;
  }
  // How often `name` began in game time [from, to).
  int count(const std::string& name, double from = -1, double to = 1e9) const {
    int n = 0;
    for (auto& s : sounds) n += s.name == name && s.at >= from && s.at < to;
    return n;
  }
  int count(std::initializer_list<const char*> names) const {
    int n = 0;
    for (auto* name : names) n += count(name);
    return n;
  }
  // Copies: the list grows while the game runs.
  std::vector<HeardSound> heard(std::initializer_list<const char*> names) const {
    std::vector<HeardSound> out;
    for (auto& h : sounds)
      for (auto* n : names)
        if (h.name == n) out.push_back(h);
    return out;
  }
  bool requested(const std::string& target) const {
    for (auto& s : switches)
      if (s == target) return true;
    return false;
  }
  bool logged(std::string_view text) const { return countLog(text) > 0; }
  // Log lines containing `text`.
  int countLog(std::string_view text) const {
    int n = 0;
    for (auto& l : logs) n += l.find(text) != std::string::npos;
    return n;
  }
  // Log lines that are exactly `line`.
  int countLogLine(std::string_view line) const {
    int n = 0;
    for (auto& l : logs) n += l == line;
    return n;
  }

  // ---- the active scene
  // "Root/child/..." in the active scene, active or not; a bare name that is no root is looked up
  // anywhere. A missing object fails the test at once instead of crashing it.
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
    if (slash == std::string_view::npos)
      if (auto* g = eng::GameObject::findByName(path)) return g;
    ADD_FAILURE() << "no object " << path;
    return eng::GameObject::create("missing (test)");
  }
  static bool state(const std::string& object, const std::string& st) { return state(find(object), st); }
  static bool state(const eng::GameObject* object, const std::string& st) {
    auto* a = object ? object->getComponent<eng::Animator>() : nullptr;
    return a && a->isState(st);
  }
  // The middle of the object's collider (its position when it has none).
  static eng::Vec3 centre(const std::string& path) {
    auto* c = find(path)->getComponent<eng::Collider2D>();
    if (!c) return find(path)->transform().position();
    eng::Bounds2D b = c->bounds();
    return {(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, 0};
  }
  static bool sceneIs(const std::string& s) { return fbtest::isSettledIn(s); }

  // ---- a child's hands: each lets the frames pass that the scene needs to answer
  void tap(const std::string& name) {
    ASSERT_TRUE(eng::inject::tap(name)) << name;
    game->step(3);
  }
  void tapAt(const eng::GameObject* object) {
    ASSERT_TRUE(eng::inject::tap(object));
    game->step(3);
  }
  // Drags along world points and lets the drop land (`settle` frames after the last move).
  void drag(const std::vector<eng::Vec3>& path, int frames_per_segment = 6, int settle = 2) {
    eng::inject::dragWorld(path, frames_per_segment);
    game->runUntil([] { return !eng::inject::busy(); }, 5);
    game->step(settle);
  }
  // Pointer steps, one frame each.
  void press(eng::Vec3 p) {
    eng::inject::pressWorld(p);
    game->step(1);
  }
  void moveTo(eng::Vec3 p) {
    eng::inject::moveWorld(p);
    game->step(1);
  }
  void release(eng::Vec3 p) {
    eng::inject::releaseWorld(p);
    game->step(1);
  }

  std::filesystem::path fixture;  // a test's own asset folder, searched first; set before start()
  std::unique_ptr<eng::testing::HeadlessGame> game;
  std::vector<HeardSound> sounds;
  std::vector<std::string> prefs, switches, logs;
  double loaded_at = 0;  // game time the last scene was loaded (the scene under test, until it switches)

 private:
  int trace_ = 0, log_ = 0;
};

}  // namespace game::testing
