// Every scene of the build fills the screen at every screen shape the game supports: wherever the
// camera looks, some background picture (the background itself or its mirrored edges) is drawn, so
// the camera's clear colour never shows as bars beside or above the scene. Checked twice: by the
// rectangles of the background pictures, and in the drawn frame itself.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Backend.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"
#include "framework/fitting/ScreenFitting.h"
#include "tests/support/EveryScene.h"
#include "tests/support/ScreenShapes.h"
#include "tests/support/SettledIn.h"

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
  eng::testing::HeadlessGame game(fbtest::screenOptions(1920, 1080));
  ASSERT_TRUE(game.ok());
  ASSERT_TRUE(game.runUntil(fbtest::settledIn("MainMenu"), 15));
  std::ostringstream failures;
  const int scenes = fbtest::visitEveryScene(game, 1.5, [&](const std::string& name) {
    for (const fbtest::ScreenShape& shape : fbtest::kScreenShapes) {
      eng::Screen::setSize(shape.w, shape.h);
      game.step(2);
      std::string first;
      if (const int n = uncovered(first); n > 0)
        failures << name << " at " << shape << ": " << n << " points without a background, first at " << first << "\n";
    }
    eng::Screen::setSize(1920, 1080);
    game.step(1);
  });
  EXPECT_GT(scenes, 10);
  EXPECT_EQ(failures.str(), "");
}

// ---- Drawn: the frame itself at each screen shape ----
//
// Each shape gets its own off-screen target of that shape, and every scene of the build is drawn
// into it twice: once with the screen and the cameras cleared to one marker colour, once to
// another. A pixel that is not the same in both frames shows the clear colour (bare, or through
// something see-through): a bar, a gap between the background and its edges, a seam.

struct Shape {
  const char* name;
  int w, h;
};

std::ostream& operator<<(std::ostream& os, const Shape& s) { return os << s.name; }

// The pixels of a frame drawn now, with everything that clears cleared to `marker`.
std::vector<Uint32> drawnWith(SDL_Color marker) {
  SDL_Renderer* r = eng::Engine::backend().renderer();
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r, &w, &h);
  std::vector<std::pair<eng::Camera*, eng::Color>> saved;
  for (eng::Camera* camera : eng::Camera::allCameras()) {
    saved.emplace_back(camera, camera->background_color);
    camera->background_color = {marker.r / 255.0f, marker.g / 255.0f, marker.b / 255.0f, 1};
  }
  SDL_SetRenderDrawColor(r, marker.r, marker.g, marker.b, 255);
  SDL_RenderClear(r);
  eng::RenderSystem::drawFrame(r, w, h);
  for (auto& [camera, colour] : saved) camera->background_color = colour;
  std::vector<Uint32> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4);
  return pixels;
}

// Where the clear colour shows in the frame: how many pixels, and the box around them (top-left
// origin, output pixels).
struct Bare {
  int count = 0;
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

Bare bareNow() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(eng::Engine::backend().renderer(), &w, &h);
  const std::vector<Uint32> a = drawnWith({255, 0, 255, 255}), b = drawnWith({0, 255, 0, 255});
  Bare bare;
  bare.x0 = w;
  bare.y0 = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Uint32 pa = a[static_cast<std::size_t>(y * w + x)], pb = b[static_cast<std::size_t>(y * w + x)];
      bool differs = false;
      for (int shift = 0; shift <= 16; shift += 8)
        differs = differs || std::abs(static_cast<int>((pa >> shift) & 0xFF) - static_cast<int>((pb >> shift) & 0xFF)) > 8;
      if (!differs) continue;
      ++bare.count;
      bare.x0 = std::min(bare.x0, x);
      bare.y0 = std::min(bare.y0, y);
      bare.x1 = std::max(bare.x1, x);
      bare.y1 = std::max(bare.y1, y);
    }
  return bare;
}

// Whether the active scene draws any background art: the test menu does not (its buttons stand on
// the camera's plain colour, which is then no bar but the scene's own backdrop).
bool drawsBackgroundArt() {
  eng::Scene& scene = eng::World::active();
  for (std::size_t i = 0; i < scene.rootCount(); ++i)
    for (eng::SpriteRenderer* r : scene.root(i)->getComponentsInChildren<eng::SpriteRenderer>())
      if (Zell::BackgroundCover::IsBackground(*r)) return true;
  return false;
}

class ScenesDrawnAtShape : public ::testing::TestWithParam<Shape> {};

// Each scene is looked at as it has opened and again after the moves it makes by itself (pans and
// zooms that wait for no tap).
TEST_P(ScenesDrawnAtShape, NoPixelShowsTheClearColour) {
  const Shape shape = GetParam();
  eng::testing::HeadlessGame game(fbtest::screenOptions(shape.w, shape.h));
  ASSERT_TRUE(game.ok());
  ASSERT_TRUE(game.runUntil(fbtest::settledIn("MainMenu"), 15));
  std::ostringstream failures;
  int scenes = 0;
  for (const std::string& name : eng::SceneManager::buildList()) {
    if (name == "InitScene") continue;
    eng::SceneManager::loadScene(name);
    bool looked = false;
    double now = 0;
    for (const double at : {1.5, 6.0}) {
      game.runSeconds(at - now);
      now = at;
      if (eng::SceneManager::activeSceneName() != name) break;  // it moved on; its next scene has its own turn
      if (!drawsBackgroundArt()) break;
      looked = true;
      if (const Bare bare = bareNow(); bare.count > 0) {
        failures << name << " at " << at << " s: " << bare.count << " pixels show the clear colour, within x " << bare.x0
                 << ".." << bare.x1 << ", y " << bare.y0 << ".." << bare.y1 << " of " << shape.w << "x" << shape.h << "\n";
        break;
      }
    }
    scenes += looked ? 1 : 0;
  }
  EXPECT_GT(scenes, 30);
  EXPECT_EQ(failures.str(), "");
}

// Small targets of each shape keep the drawing quick; one of a phone's full size besides (the
// places where the background meets its strips fall between other screen pixels there).
INSTANTIATE_TEST_SUITE_P(Shapes, ScenesDrawnAtShape,
                         ::testing::Values(Shape{"4:3", 360, 270}, Shape{"3:2", 405, 270}, Shape{"16:10", 432, 270},
                                           Shape{"16:9", 480, 270}, Shape{"18:9", 540, 270}, Shape{"19.5:9", 585, 270},
                                           Shape{"21:9", 630, 270}, Shape{"19.5:9", 2340, 1080}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == ':' || ch == '.') ch = '_';
                           return "aspect_" + n + "_at_" + std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

// ---- Drawn while the scripted child plays each story ----
//
// The zooms and pans that follow a child's taps (a zoom out over the room, the camera rising over
// the road) show views the opening of a scene never does: the scripted child plays each story and
// the circus through at the narrowest and the widest shape, and every few frames the frame is
// looked at.

struct StoryAtShape {
  int story;
  Shape shape;
};

std::ostream& operator<<(std::ostream& os, const StoryAtShape& s) { return os << "story " << s.story << " at " << s.shape.name; }

class StoriesDrawnAtShape : public ::testing::TestWithParam<StoryAtShape> {};

TEST_P(StoriesDrawnAtShape, NoFrameShowsTheClearColour) {
  const StoryAtShape param = GetParam();
  eng::testing::HeadlessGame::Options o;
  o.tweak = [&](eng::EngineConfig& c) {
    c.width = param.shape.w;
    c.height = param.shape.h;
    c.autoplay = "normal";
    c.story = param.story;
  };
  eng::testing::HeadlessGame game(o);
  ASSERT_TRUE(game.ok());
  constexpr int kEvery = 15;             // frames between looks
  constexpr int kFrames = 60 * 60 * 20;  // far beyond the longest story
  std::ostringstream failures;
  std::set<std::string> scenes, failed;
  int frame = 0, looks = 0;
  for (; frame < kFrames && eng::Engine::step(); ++frame) {
    if (frame % kEvery != 0 || Zell::SceneLoader::in_transition()) continue;
    const std::string name = eng::SceneManager::activeSceneName();
    if (failed.count(name) || !drawsBackgroundArt()) continue;
    scenes.insert(name);
    ++looks;
    if (const Bare bare = bareNow(); bare.count > 0) {
      failed.insert(name);
      failures << name << " at " << eng::Time::time() << " s: " << bare.count << " pixels show the clear colour, within x "
               << bare.x0 << ".." << bare.x1 << ", y " << bare.y0 << ".." << bare.y1 << "\n";
    }
  }
  EXPECT_LT(frame, kFrames) << "the story ran to its end";
  EXPECT_GE(scenes.size(), 3u) << "the menu, the story's choice and at least one scene of it";
  EXPECT_EQ(failures.str(), "") << looks << " frames looked at";
}

INSTANTIATE_TEST_SUITE_P(Stories, StoriesDrawnAtShape,
                         ::testing::Values(StoryAtShape{0, {"4:3", 240, 180}}, StoryAtShape{0, {"21:9", 420, 180}},
                                           StoryAtShape{1, {"4:3", 240, 180}}, StoryAtShape{1, {"21:9", 420, 180}},
                                           StoryAtShape{2, {"4:3", 240, 180}}, StoryAtShape{2, {"21:9", 420, 180}},
                                           StoryAtShape{3, {"4:3", 240, 180}}, StoryAtShape{3, {"21:9", 420, 180}},
                                           StoryAtShape{eng::EngineConfig::kCircusStory, {"4:3", 240, 180}},
                                           StoryAtShape{eng::EngineConfig::kCircusStory, {"21:9", 420, 180}}),
                         [](const ::testing::TestParamInfo<StoryAtShape>& info) {
                           std::string n = info.param.shape.name;
                           for (char& ch : n)
                             if (ch == ':' || ch == '.') ch = '_';
                           const std::string story = info.param.story == eng::EngineConfig::kCircusStory
                                                         ? std::string("circus")
                                                         : "story_" + std::to_string(info.param.story);
                           return story + "_at_" + n;
                         });

}  // namespace
