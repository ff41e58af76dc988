#pragma once
// The circus scene started headless for tests, with helpers to tap, drag and count trace events.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "circus/Circus.h"
#include "engine/core/Trace.h"
#include "engine/input/Inject.h"
#include "engine/input/Picking.h"
#include "engine/physics/Physics3D.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"
#include "game/autoplay/ScriptedChild.h"
#include "tests/support/SettledIn.h"

namespace circus_testing {

using namespace circus;

inline float dist(eng::Vec3 a, eng::Vec3 b) {
  eng::Vec3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

class CircusTest : public ::testing::Test {
 public:
  void SetUp() override {
    eng::testing::HeadlessGame::Options o;
    o.asset_roots = {FB_GENERATED_ASSETS, FB_SOURCE_ASSETS};
    o.start_scene = "Circus";
    trace_ = eng::trace::addListener([this](const nlohmann::json& e) { events.push_back(e); });
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game->ok());
    ASSERT_TRUE(game->runUntil(fbtest::settledIn("Circus"), 5));
    g1 = C_Game1::instance.get();
    ASSERT_NE(g1, nullptr);
  }
  void TearDown() override {
    game.reset();
    eng::trace::removeListener(trace_);
  }

  // The introduction is over and every performer stands in its place.
  void waitForDressing() {
    ASSERT_TRUE(game->runUntil([&] { return !g1->m_isAnim; }, 40)) << "the introduction ends";
    ASSERT_TRUE(game->runUntil([&] {
      for (auto& p : g1->ml_pers)
        if (dist(p->transform().position(), p->m_endPos) > 1e-3f) return false;
      return true;
    }, 30)) << "the performers have run in";
  }
  // The piece a press at `where` takes: the nearest along the camera's ray.
  static C_Item* under(eng::Vec3 where) {
    auto* cam = eng::Camera::main();
    auto hit = eng::Physics3D::raycast(cam->screenPointToRay(eng::picking::worldToScreen(where)), 100);
    return hit && hit->gameObject()->compareTag("item") ? hit->gameObject()->getComponent<C_Item>() : nullptr;
  }
  // Drags the piece lying on top of `wanted`'s place in the box home (or to `to`); returns that piece.
  C_Item* dragTop(C_Item* wanted, const eng::Vec3* to = nullptr) {
    const eng::Vec3 from = wanted->transform().position();
    C_Item* top = under(from);
    EXPECT_NE(top, nullptr);
    if (!top) return nullptr;
    drag(from, to ? *to : top->m_startPos);
    return top;
  }
  // Straight to the hub, as the end of the warm-up does.
  void openHub() {
    C_Menu::instance->NEXT();
    game->step(2);
    ASSERT_EQ(C_Menu::m_typeLocation, me_typeLocation::Game2);
  }
  // Taps an active object by name or path, a scene object or a user-interface element.
  void tap(const std::string& name) {
    eng::GameObject* target = game::child::find(name);
    ASSERT_TRUE(target && target->activeInHierarchy()) << name;
    eng::inject::tapScreenNamed(game::child::screenPointOf(*target), target->name());
    game->step(3);
  }
  void drag(eng::Vec3 from, eng::Vec3 to) {
    eng::inject::dragWorld({from, (from + to) * 0.5f, to}, 6);
    while (eng::inject::busy()) game->step(1);
    game->step(2);
  }
  C_Item* item(const std::string& name) {
    for (auto& i : g1->ml_items)
      if (i && i->name() == name) return i.get();
    ADD_FAILURE() << "no piece " << name;
    return nullptr;
  }
  int count(const std::string& ev, const std::string& key = {}, const std::string& value = {}) const {
    int n = 0;
    for (auto& e : events)
      if (e.value("ev", "") == ev && (key.empty() || (e.contains(key) && e[key].is_string() && e[key] == value))) ++n;
    return n;
  }
  int soundCount(const std::string& clip) const { return count("sound", "name", clip); }

  std::unique_ptr<eng::testing::HeadlessGame> game;
  std::vector<nlohmann::json> events;
  C_Game1* g1 = nullptr;

 private:
  int trace_ = 0;
};

}  // namespace circus_testing
