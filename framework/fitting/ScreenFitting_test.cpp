// Screen fitting: camera sizes for screen shapes, pins to the visible area at every shape, a resize
// refitting from the authored values, backgrounds covering every shape, the spinner and the camera
// finder.

#include "framework/fitting/ScreenFitting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "engine/core/Backend.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/render/testing/PresentationFixture.h"
#include "engine/testing/HeadlessGame.h"
#include "tests/support/ScreenShapes.h"
#include "tests/support/SettledIn.h"

using namespace Zell;
using Type = SmartAspectRatio::IncreaseType;

namespace {

class FittingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::testing::HeadlessGame::Options o;
    o.start_scene = "MainMenu";
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game->ok());
    ASSERT_TRUE(game->runUntil(fbtest::settledIn("MainMenu"), 10));
  }
  void TearDown() override {
    game.reset();
    eng::Screen::setSize(1280, 720);
  }
  // The screen changes size as a window would; the fits run at the start of the next frame.
  void resize(int w, int h) {
    eng::Screen::setSize(w, h);
    game->step(1);
  }
  std::unique_ptr<eng::testing::HeadlessGame> game;
};

TEST(SmartAspectRatio, EachScreenShapeGetsTheSizeOfItsEntry) {
  SmartAspectRatio fit;
  struct Case {
    float aspect;
    Type type;
    float size;  // for an authored size of 5
  };
  for (const Case& c : {Case{4.0f / 3, Type::Half, 5.714f}, Case{16.0f / 9, Type::Width, 5.0f},
                        Case{2.0f, Type::Half, 4.706f}, Case{1.6f, Type::Height, 5.556f},
                        Case{1.7f, Type::Height, 5.229f}, Case{1.5f, Type::Half, 5.424f},
                        Case{1.25f, Type::Width, 5.0f}, Case{2340.0f / 1080, Type::Width, 5.0f}}) {
    SCOPED_TRACE(c.aspect);
    EXPECT_EQ(fit.TypeFor(c.aspect), c.type);
    EXPECT_NEAR(SmartAspectRatio::SizeFor(5, c.aspect, fit.TypeFor(c.aspect)), c.size, 2e-3f);
  }
  // The last matching entry wins.
  fit.aspects.push_back({4, 3, Type::Height});
  EXPECT_EQ(fit.TypeFor(4.0f / 3), Type::Height);
  fit.aspects = {{0, 0, Type::Height}};
  EXPECT_EQ(fit.TypeFor(1.0f), Type::Width) << "an entry without a height matches nothing";
}

TEST_F(FittingTest, EverySceneCameraGetsTheDefaultFitAndAResizeRefitsFromTheAuthoredSize) {
  eng::Camera* camera = GetScreen::FindCamera();
  ASSERT_TRUE(camera);
  auto* fit = camera->gameObject()->getComponent<SmartAspectRatio>();
  ASSERT_TRUE(fit) << "added when the scene was loaded";
  const float authored = fit->authoredSize();
  for (const fbtest::ScreenShape& s : fbtest::kScreenShapes) {
    SCOPED_TRACE(s.aspect);
    resize(s.w, s.h);
    const float a = static_cast<float>(s.w) / static_cast<float>(s.h);
    EXPECT_NEAR(camera->orthographicSize(), SmartAspectRatio::SizeFor(authored, a, fit->TypeFor(a)), 1e-4f);
    // The authored 16:9 width is never narrowed by more than the Half entry allows.
    EXPECT_GE(GetScreen::MaxWorld(*camera).x - GetScreen::MinWorld(*camera).x, 16.4f);
  }
  resize(1920, 1080);
  EXPECT_NEAR(camera->orthographicSize(), authored, 1e-5f) << "back to the authored size, not compounded";
}

TEST_F(FittingTest, PinnedObjectsStayOnTheirEdgeAtEveryShape) {
  using V = Alignment::vAlignment;
  using H = Alignment::hAlignment;
  struct Pin {
    const char* name;
    H h;
    V v;
    bool relative;
    float xOffset, yOffset;
  };
  const Pin pins[] = {{"right edge, one unit in", H::right, V::none, false, -1, 0},
                      {"top left corner", H::left, V::top, false, 0.5f, -0.5f},
                      {"bottom, relative", H::none, V::bottom, true, 1, 0.5f},
                      {"centre, relative", H::center, V::center, true, 0.5f, -0.5f}};
  std::vector<Alignment*> objects;
  for (const Pin& p : pins) {
    eng::GameObject* go = eng::GameObject::create(p.name);
    go->transform().setPosition({0.3f, 0.7f, 2});
    auto* a = go->addComponent<Alignment>();
    a->hAlign = p.h;
    a->vAlign = p.v;
    a->relative = p.relative;
    a->xOffset = p.xOffset;
    a->yOffset = p.yOffset;
    objects.push_back(a);
  }
  game->step(2);
  eng::Camera* camera = GetScreen::FindCamera();
  for (const fbtest::ScreenShape& s : fbtest::kScreenShapes) {
    SCOPED_TRACE(s.aspect);
    resize(s.w, s.h);
    const eng::Vec3 min = GetScreen::MinWorld(*camera), max = GetScreen::MaxWorld(*camera);
    const eng::Vec3 c = camera->transform().position();
    auto at = [&](std::size_t i) { return objects[i]->transform().position(); };
    EXPECT_NEAR(at(0).x, max.x - 1, 1e-4f);
    EXPECT_NEAR(at(0).y, 0.7f, 1e-4f) << "an axis without alignment keeps its place";
    EXPECT_NEAR(at(1).x, min.x + 0.5f, 1e-4f);
    EXPECT_NEAR(at(1).y, max.y - 0.5f, 1e-4f);
    EXPECT_NEAR(at(2).y, min.y * 0.5f, 1e-4f);
    EXPECT_NEAR(at(3).x, c.x + (max.x - c.x) * 0.5f, 1e-4f);
    EXPECT_NEAR(at(3).y, c.y - (max.y - c.y) * 0.5f, 1e-4f);
    EXPECT_EQ(at(1).z, 2) << "depth stays";
  }
  // Authoring: the relative position of an object in the middle of the right half.
  objects[1]->transform().setPosition({camera->transform().position().x + 2, camera->transform().position().y - 1, 0});
  objects[1]->GetRelativePosition();
  EXPECT_EQ(objects[1]->hAlign, H::center);
  EXPECT_NEAR(objects[1]->xOffset, 2 / (GetScreen::MaxWorld(*camera).x - camera->transform().position().x), 1e-5f);
  EXPECT_NEAR(objects[1]->yOffset, -1 / (GetScreen::MaxWorld(*camera).y - camera->transform().position().y), 1e-5f);
}

TEST_F(FittingTest, TheSpinnerTurnsAFixedAngleEveryFrame) {
  eng::GameObject* go = eng::GameObject::create("Wheel");
  auto* spin = go->addComponent<EndlessRotation>();
  game->step(10);
  EXPECT_NEAR(go->transform().localEulerAngles().z, 10, 1e-2f);
  spin->setSpeed({0, 0, -3});
  game->step(5);
  EXPECT_NEAR(go->transform().localEulerAngles().z, 355, 1e-2f);
}

TEST_F(FittingTest, TheCameraFinderPrefersTheMainCameraThenTheNameThenTheFirst) {
  eng::Camera* main = GetScreen::FindCamera();
  ASSERT_TRUE(main);
  EXPECT_EQ(main->gameObject()->tag(), "MainCamera");
  eng::GameObject* named = eng::GameObject::create("Main Camera");
  named->addComponent<eng::Camera>();
  main->gameObject()->setTag("Untagged");
  main->gameObject()->setName("Scene Camera");
  EXPECT_EQ(GetScreen::FindCamera(), named->getComponent<eng::Camera>());
  named->setName("Other");
  EXPECT_EQ(GetScreen::FindCamera(), eng::Camera::allCameras().front());
  for (eng::Camera* c : eng::Camera::allCameras()) c->gameObject()->setActive(false);
  EXPECT_EQ(GetScreen::FindCamera(), nullptr);
}

// A full-screen background (19.2 x 10.8 units at 10 pixels per unit, or `scale` times as many)
// whose edges carry bands of their own colours, half a unit wide, round a grey middle.
constexpr Uint32 kLeft = 0xFFE04040, kRight = 0xFF40C040, kTop = 0xFF4060E0, kBottom = 0xFFE0C040, kMiddle = 0xFF808080;
constexpr Uint32 kClear = 0xFF000000;

void writeBandedBackground(const std::filesystem::path& file, int scale = 1) {
  std::filesystem::create_directories(file.parent_path());
  const int w = 192 * scale, h = 108 * scale, band = 5 * scale;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  auto* px = static_cast<Uint32*>(s->pixels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[y * (s->pitch / 4) + x] = y < band ? kTop : y >= h - band ? kBottom : x < band ? kLeft : x >= w - band ? kRight : kMiddle;
  IMG_SavePNG(s, file.c_str());
  SDL_FreeSurface(s);
  std::ofstream(file.parent_path() / (file.stem().string() + ".json")) << nlohmann::json{{"ppu", 10 * scale}}.dump();
}

// The scene's main camera as the story scenes have it: tagged, 10 units in front of the scene,
// orthographic with `size` units from the centre to the top edge.
eng::Camera* addMainCamera(float x, float y, float size) {
  eng::GameObject* go = eng::GameObject::create("Main Camera");
  go->setTag("MainCamera");
  go->transform().setPosition({x, y, -10});
  auto* camera = go->addComponent<eng::Camera>();
  camera->setOrthographicSize(size);
  return camera;
}

// Pixels of the drawn frame that show the clear colour.
int barePixels() {
  SDL_Renderer* r = eng::Engine::backend().renderer();
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r, &w, &h);
  std::vector<Uint32> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4);
  return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](Uint32 p) { return eng::testing::colorNear(p, kClear, 20); }));
}

// Drawn at every screen shape: no pixel shows the camera's clear colour, and beyond each edge the
// picture continues as the mirror of that edge (its band first, then the middle again), not as a
// smear of the edge or a copy of the opposite side; stretched, the edge's own colour goes on. Both
// ways on every edge (the corners taking the mix of their two edges).
TEST(BackgroundCover, TheBackgroundCoversEveryShapeMirroringOrStretchingItsEdges) {
  struct Case {
    const char* name;
    int w, h;
  };
  for (BackgroundCover::Mode mode : {BackgroundCover::Mode::Mirror, BackgroundCover::Mode::Stretch})
  for (const Case& c : {Case{"4:3", 512, 384}, Case{"16:10", 512, 320}, Case{"16:9", 512, 288}, Case{"19.5:9", 624, 288},
                        Case{"21:9", 672, 288}}) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(mode == BackgroundCover::Mode::Mirror ? "mirrored" : "stretched");
    const bool mirror = mode == BackgroundCover::Mode::Mirror;
    eng::testing::PresentationSession session(c.w, c.h, "cover");
    // Fine enough that the few screen pixels the strips start under the edges stay well inside a band.
    writeBandedBackground(session.resources() / "Sprites/Backgrounds/banded.png", 4);
    ASSERT_TRUE(session.start());
    auto* camera = addMainCamera(0, 0, 5.4f);
    camera->background_color = eng::Color::fromHex(0x000000FF);
    camera->gameObject()->addComponent<SmartAspectRatio>();
    eng::GameObject* bg = eng::GameObject::create("Background");
    auto* sr = bg->addComponent<eng::SpriteRenderer>();
    ASSERT_TRUE(sr->setSprite("Sprites/Backgrounds/banded"));
    sr->setSortingLayerName("Background");
    eng::GameObject* root = eng::GameObject::create("Scene");
    bg->setParent(root);
    BackgroundCover::CoverAll(*root);
    ASSERT_TRUE(bg->getComponent<BackgroundCover>());
    bg->getComponent<BackgroundCover>()->sides = mode;
    bg->getComponent<BackgroundCover>()->ends = mode;
    eng::Engine::step();
    eng::Engine::step();
    eng::testing::PresentationSession::drawNow();

    const float size = camera->orthographicSize(), ppx = static_cast<float>(c.h) / (2 * size);
    auto pixelAt = [&](float x, float y) {
      return eng::testing::PresentationSession::pixel(static_cast<int>(c.w / 2.0f + x * ppx), static_cast<int>(c.h / 2.0f + y * ppx));
    };
    auto visible = [&](float x, float y) { return std::fabs(x) * ppx < c.w / 2.0f - 1 && std::fabs(y) * ppx < c.h / 2.0f - 1; };
    EXPECT_EQ(barePixels(), 0);
    // Just beyond an edge its band again; a unit beyond, the middle (where the screen reaches that far).
    struct Probe {
      float x, y;
      Uint32 colour;
    };
    for (const Probe& p : {Probe{-9.85f, 0, kLeft}, Probe{-10.8f, 0, mirror ? kMiddle : kLeft}, Probe{9.85f, 0, kRight},
                           Probe{10.8f, 0, mirror ? kMiddle : kRight}, Probe{0, 5.65f, kTop}, Probe{0, 6.05f, mirror ? kMiddle : kTop},
                           Probe{0, -5.65f, kBottom}, Probe{0, -6.05f, mirror ? kMiddle : kBottom}}) {
      if (!visible(p.x, p.y)) continue;
      SCOPED_TRACE(testing::Message() << "at " << p.x << ", " << p.y);
      EXPECT_TRUE(eng::testing::colorNear(pixelAt(p.x, p.y), p.colour, 24));
    }
    // The background itself stays where it was authored, at its size: the play area does not move.
    EXPECT_EQ(bg->transform().position().x, 0);
    EXPECT_EQ(bg->transform().lossyScale().x, 1);
  }
}

// Wherever the background and its strips meet, at any position between screen pixels, the screen
// shows no line of the clear colour between them: the strips start a little under the background.
TEST(BackgroundCover, NoSeamWhereTheBackgroundMeetsItsStrips) {
  struct Case {
    const char* name;
    int w, h;
    eng::Vec2 background, camera;
  };
  for (const Case& c : {Case{"4:3", 256, 192, {0.37f, -0.45f}, {0.13f, -1.11f}}, Case{"4:3", 256, 192, {-0.21f, 0.33f}, {0, 0.05f}},
                        Case{"16:10", 256, 160, {0.05f, -0.93f}, {0.41f, 0.27f}}, Case{"19.5:9", 312, 144, {0.37f, -0.45f}, {0.13f, -1.11f}},
                        Case{"21:9", 336, 144, {-0.29f, 0.11f}, {0.07f, -0.62f}}, Case{"21:9", 336, 144, {0.44f, 0}, {0, 0}}}) {
    for (BackgroundCover::Mode mode : {BackgroundCover::Mode::Mirror, BackgroundCover::Mode::Stretch}) {
      SCOPED_TRACE(testing::Message() << c.name << " background at " << c.background.x << ", " << c.background.y << ", camera at "
                                      << c.camera.x << ", " << c.camera.y << (mode == BackgroundCover::Mode::Mirror ? ", mirrored" : ", stretched"));
      eng::testing::PresentationSession session(c.w, c.h, "seam");
      writeBandedBackground(session.resources() / "Sprites/Backgrounds/banded.png");
      ASSERT_TRUE(session.start());
      auto* camera = addMainCamera(c.camera.x, c.camera.y, 6.1f);
      camera->background_color = eng::Color::fromHex(0x000000FF);
      eng::GameObject* root = eng::GameObject::create("Scene");
      eng::GameObject* bg = eng::GameObject::create("Background");
      bg->setParent(root);
      bg->transform().setPosition({c.background.x, c.background.y, 0});
      auto* sr = bg->addComponent<eng::SpriteRenderer>();
      ASSERT_TRUE(sr->setSprite("Sprites/Backgrounds/banded"));
      sr->setSortingLayerName("Background");
      BackgroundCover::CoverAll(*root);
      ASSERT_TRUE(bg->getComponent<BackgroundCover>());
      bg->getComponent<BackgroundCover>()->sides = mode;
      bg->getComponent<BackgroundCover>()->ends = mode;
      eng::Engine::step();
      eng::testing::PresentationSession::drawNow();
      EXPECT_EQ(barePixels(), 0);
    }
  }
}

// Only background art in the background layer is covered; a zoom-out later grows the strips, and
// a strip never reaches further than one image width.
TEST(BackgroundCover, CoversOnlyBackgroundArtAndGrowsWithTheView) {
  eng::testing::PresentationSession session(336, 144, "cover2");
  writeBandedBackground(session.resources() / "Sprites/Backgrounds/banded.png");
  writeBandedBackground(session.resources() / "Sprites/Props/banded.png");
  ASSERT_TRUE(session.start());
  auto* camera = addMainCamera(0, 0, 5.4f);
  eng::GameObject* root = eng::GameObject::create("Scene");
  auto add = [&](const char* name, const char* sprite, const char* layer) {
    eng::GameObject* go = eng::GameObject::create(name);
    go->setParent(root);
    auto* sr = go->addComponent<eng::SpriteRenderer>();
    EXPECT_TRUE(sr->setSprite(sprite));
    sr->setSortingLayerName(layer);
    return go;
  };
  eng::GameObject* bg = add("Background", "Sprites/Backgrounds/banded", "Background");
  eng::GameObject* prop = add("Prop", "Sprites/Props/banded", "Background");
  eng::GameObject* front = add("Front", "Sprites/Backgrounds/banded", "Default");
  front->setActive(false);
  BackgroundCover::CoverAll(*root);
  EXPECT_FALSE(prop->getComponent<BackgroundCover>());
  EXPECT_FALSE(front->getComponent<BackgroundCover>());
  auto* cover = bg->getComponent<BackgroundCover>();
  ASSERT_TRUE(cover);
  // Zoomed in, the view ends well inside the background's top and bottom: nothing there.
  camera->setOrthographicSize(4.8f);
  eng::Engine::step();
  EXPECT_EQ(cover->reach()[1], 0);
  EXPECT_EQ(cover->reach()[3], 0);
  // 21:9 at the authored height: three units beyond each side (and a few screen pixels more at
  // both ends: under the background's edge and past the screen's); where the screen's top and
  // bottom meet the background's, a strip of those few pixels alone.
  camera->setOrthographicSize(5.4f);
  eng::Engine::step();
  EXPECT_GE(cover->under(), 1);
  EXPECT_GE(cover->reach()[0], 30 + 2 * cover->under());
  EXPECT_LT(cover->reach()[0], 30 + 2 * cover->under() + BackgroundCover::kStep);
  EXPECT_GT(cover->reach()[1], 0);
  EXPECT_LE(cover->reach()[1], BackgroundCover::kStep);
  EXPECT_LE(cover->reach()[3], BackgroundCover::kStep);
  camera->setOrthographicSize(14);
  eng::Engine::step();
  EXPECT_GT(cover->reach()[1], BackgroundCover::kStep) << "a zoom-out reaches above and below";
  EXPECT_EQ(cover->reach()[0], 192) << "no further than the image is wide";
  camera->setOrthographicSize(5.4f);
  eng::Engine::step();
  EXPECT_EQ(cover->reach()[0], 192) << "strips only grow";
  // The strips follow the background's tint and hide with it.
  bg->getComponent<eng::SpriteRenderer>()->setColor({1, 1, 1, 0.5f});
  bg->getComponent<eng::SpriteRenderer>()->setEnabled(false);
  eng::Engine::step();
  int strips = 0;
  for (std::size_t i = 0; i < bg->childCount(); ++i) {
    auto* strip = bg->child(i)->getComponent<eng::SpriteRenderer>();
    if (!strip || !bg->child(i)->activeSelf()) continue;
    ++strips;
    EXPECT_FALSE(strip->enabled());
    EXPECT_FLOAT_EQ(strip->color().a, 0.5f);
    EXPECT_EQ(strip->sortingOrder(), -BackgroundCover::kBehind);
  }
  EXPECT_EQ(strips, 8);
}

}  // namespace
