// Every scene of the build fills the screen at every screen shape the game supports: wherever the
// camera looks, some background picture (the background itself or its mirrored edges) is drawn, so
// the camera's clear colour never shows as bars beside or above the scene.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"
#include "framework/fitting/ScreenFitting.h"

namespace {

struct Rect {
  float x0, y0, x1, y1;
};

// The world rectangles of the drawn background-layer pictures of the active scene.
std::vector<Rect> backgrounds() {
  std::vector<Rect> out;
  eng::Scene& scene = eng::World::active();
  for (std::size_t i = 0; i < scene.rootCount(); ++i)
    for (eng::SpriteRenderer* r : scene.root(i)->getComponentsInChildren<eng::SpriteRenderer>()) {
      if (!r->isVisible() || !r->sprite() || r->color().a < 0.99f || r->sortingLayerName() != "Background") continue;
      auto c = r->worldCorners();
      Rect b{c[0].x, c[0].y, c[0].x, c[0].y};
      for (const eng::Vec3& p : c) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
      }
      out.push_back(b);
    }
  return out;
}

// Points of a grid over the visible area that no background covers, as "x, y" of the first one.
int uncovered(std::string& first) {
  eng::Camera* camera = Zell::GetScreen::FindCamera();
  if (!camera) return 0;
  const auto rects = backgrounds();
  if (rects.empty()) return 0;  // a scene of the user interface alone
  const eng::Vec3 min = Zell::GetScreen::MinWorld(*camera), max = Zell::GetScreen::MaxWorld(*camera);
  int missing = 0;
  constexpr int kCols = 48, kRows = 24;
  for (int j = 0; j <= kRows; ++j)
    for (int i = 0; i <= kCols; ++i) {
      const float x = min.x + (max.x - min.x) * (0.002f + 0.996f * static_cast<float>(i) / kCols);
      const float y = min.y + (max.y - min.y) * (0.002f + 0.996f * static_cast<float>(j) / kRows);
      const bool covered =
          std::any_of(rects.begin(), rects.end(), [&](const Rect& r) { return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1; });
      if (covered) continue;
      if (missing++ == 0) first = std::to_string(x) + ", " + std::to_string(y);
    }
  return missing;
}

TEST(BackgroundsCover, EverySceneFillsTheScreenAtEveryShape) {
  eng::testing::HeadlessGame::Options o;
  o.tweak = [](eng::EngineConfig& c) {
    c.width = 1920;
    c.height = 1080;
  };
  eng::testing::HeadlessGame game(o);
  ASSERT_TRUE(game.ok());
  ASSERT_TRUE(game.runUntil([] { return Zell::SceneLoader::IsSceneActive("MainMenu") && !Zell::SceneLoader::in_transition(); }, 15));
  struct Shape {
    const char* name;
    int w, h;
  };
  const Shape shapes[] = {{"1920x1080 (16:9)", 1920, 1080},     {"1024x768 (4:3)", 1024, 768},
                          {"1280x800 (16:10)", 1280, 800},      {"2340x1080 (19.5:9)", 2340, 1080},
                          {"2520x1080 (21:9)", 2520, 1080}};
  std::ostringstream failures;
  int scenes = 0;
  for (const std::string& name : eng::SceneManager::buildList()) {
    if (name == "InitScene") continue;
    eng::SceneManager::loadScene(name);
    game.runSeconds(1.5);
    if (eng::SceneManager::activeSceneName() != name) continue;  // it moved on at once; its next scene has its own turn
    ++scenes;
    for (const Shape& shape : shapes) {
      eng::Screen::setSize(shape.w, shape.h);
      game.step(2);
      std::string first;
      if (const int n = uncovered(first); n > 0)
        failures << name << " at " << shape.name << ": " << n << " points without a background, first at " << first << "\n";
    }
    eng::Screen::setSize(1920, 1080);
    game.step(1);
  }
  EXPECT_GT(scenes, 10);
  EXPECT_EQ(failures.str(), "");
}

}  // namespace
