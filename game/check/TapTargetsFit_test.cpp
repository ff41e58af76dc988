// Every scene of the build keeps what a child must tap on screen at every screen shape the game
// supports: each scene is opened once, its tap targets (2D colliders of the world, buttons, toggles
// and sliders of the user interface) are measured as the scene was authored (1920x1080), and then
// again after the screen takes each other shape (as a resized window would).

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/Physics2D.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/RectTransform.h"
#include "framework/fitting/ScreenFitting.h"
#include "tests/support/EveryScene.h"
#include "tests/support/ScreenShapes.h"
#include "tests/support/SettledIn.h"

namespace {

struct Box {
  float x0, y0, x1, y1;
  float area() const { return std::max(0.0f, x1 - x0) * std::max(0.0f, y1 - y0); }
  Box intersect(const Box& o) const { return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)}; }
  bool contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// How much of a target is on screen: the fraction of its area, and whether its centre is.
struct Seen {
  float fraction = 0;
  bool centre = false;
};

Seen seen(const Box& target, const Box& view) {
  const float cx = (target.x0 + target.x1) / 2, cy = (target.y0 + target.y1) / 2;
  Seen s;
  s.centre = view.contains(cx, cy);
  s.fraction = target.area() > 0 ? target.intersect(view).area() / target.area() : (s.centre ? 1.0f : 0.0f);
  return s;
}

// The tap targets of the active scene, by path, with how much of each is on screen.
std::map<std::string, Seen> measure() {
  std::map<std::string, Seen> out;
  eng::Scene& scene = eng::World::active();
  eng::Camera* camera = Zell::GetScreen::FindCamera();
  Box world_view{};
  if (camera) {
    const eng::Vec3 min = Zell::GetScreen::MinWorld(*camera), max = Zell::GetScreen::MaxWorld(*camera);
    world_view = {min.x, min.y, max.x, max.y};
  }
  const Box screen{0, 0, static_cast<float>(eng::Screen::width()), static_cast<float>(eng::Screen::height())};
  for (std::size_t i = 0; i < scene.rootCount(); ++i) {
    eng::GameObject* root = scene.root(i);
    if (!root->activeInHierarchy()) continue;
    if (camera) {
      for (eng::Collider2D* c : root->getComponentsInChildren<eng::Collider2D>()) {
        if (!c->isActiveAndEnabled()) continue;
        const eng::Bounds2D b = c->bounds();
        out["world " + c->gameObject()->path()] = seen({b.min.x, b.min.y, b.max.x, b.max.y}, world_view);
      }
    }
    for (eng::ui::Selectable* s : root->getComponentsInChildren<eng::ui::Selectable>()) {
      if (!s->isActiveAndEnabled() || !s->interactable()) continue;
      auto* rect = s->getComponent<eng::ui::RectTransform>();
      auto* canvas = s->gameObject()->getComponentInParent<eng::ui::Canvas>();
      if (!rect || !canvas) continue;
      eng::ui::Canvas* root_canvas = canvas->rootCanvas() ? canvas->rootCanvas() : canvas;
      auto corners = rect->worldCorners();
      const eng::Vec2 a = root_canvas->worldToScreen(corners[0]), b = root_canvas->worldToScreen(corners[2]);
      out["ui " + s->gameObject()->path()] =
          seen({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}, screen);
    }
  }
  return out;
}

TEST(TapTargetsFit, EverySceneKeepsWhatAChildMustTapOnScreenAtEveryShape) {
  eng::testing::HeadlessGame game(fbtest::screenOptions(1920, 1080));
  ASSERT_TRUE(game.ok());
  ASSERT_TRUE(game.runUntil(fbtest::settledIn("MainMenu"), 15));
  std::ostringstream failures;
  // Each scene shows itself first: its first steps run, props slide in.
  const int scenes = fbtest::visitEveryScene(game, 1.5, [&](const std::string& name) {
    const auto authored = measure();
    for (const fbtest::ScreenShape& shape : fbtest::kScreenShapes) {
      if (shape.authored()) continue;
      eng::Screen::setSize(shape.w, shape.h);
      game.step(1);
      const auto now = measure();
      for (const auto& [target, was] : authored) {
        if (was.fraction <= 0) continue;  // not on screen as authored (waiting off screen)
        auto it = now.find(target);
        if (it == now.end()) continue;  // gone in that frame
        const Seen& is = it->second;
        if (is.fraction + 1e-4f >= 0.5f * was.fraction && (!was.centre || is.centre)) continue;
        failures << name << ": " << target << " at " << shape << ": " << static_cast<int>(is.fraction * 100)
                 << " % on screen (" << static_cast<int>(was.fraction * 100) << " % as authored)"
                 << (was.centre && !is.centre ? ", its centre off screen" : "") << "\n";
      }
    }
    eng::Screen::setSize(1920, 1080);
    game.step(1);
  });
  EXPECT_GT(scenes, 10);
  EXPECT_EQ(failures.str(), "");
}

}  // namespace
