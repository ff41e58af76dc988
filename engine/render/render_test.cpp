#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Workers.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/testing/PresentationFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace eng {
namespace {

using testing::colorNear;
using testing::PresentationSession;

// ---------------------------------------------------------------- sorting

TEST(SortingTest, LayerThenOrderThenDistanceThenEnableOrder) {
  PresentationSession session(64, 64, "sort");
  ASSERT_TRUE(session.start());
  struct Case {
    const char* name;
    const char* layer;
    int order;
    float z;
  };
  // Enabled in this order; the expected drawing order is below.
  const Case cases[] = {
      {"front_default", "Default", 5, 0},    {"bg", "Background", 100, 0},  {"l5", "Layer_5", -10, 0},
      {"default_far", "Default", 5, 3},      {"tie_first", "Layer_1", 0, 0}, {"tie_second", "Layer_1", 0, 0},
      {"l1_low", "Layer_1", -2147483647, 0}, {"default_neg", "Default", -1, 0},
  };
  const char* expected[] = {"bg",       "default_neg", "default_far", "front_default",
                            "l1_low",   "tie_first",   "tie_second",  "l5"};
  std::vector<Renderer*> list;
  for (const Case& c : cases) {
    GameObject* go = GameObject::create(c.name);
    go->transform().setPosition({0, 0, c.z});
    auto* sr = go->addComponent<SpriteRenderer>();
    sr->setSortingLayerName(c.layer);
    sr->setSortingOrder(c.order);
    list.push_back(sr);
  }
  Renderer::sortForCamera(list, {0, 0, -10}, {0, 0, 1});
  ASSERT_EQ(list.size(), std::size(expected));
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i]->gameObject()->name(), expected[i]) << i;
}

TEST(SortingTest, LayerCanBeChangedAndRestoredAtRunTime) {
  PresentationSession session(64, 64, "sort2");
  ASSERT_TRUE(session.start());
  auto* a = GameObject::create("a")->addComponent<SpriteRenderer>();
  auto* b = GameObject::create("b")->addComponent<SpriteRenderer>();
  a->setSortingLayerName("Layer_2");
  b->setSortingLayerName("Layer_3");
  std::vector<Renderer*> list{b, a};
  Renderer::sortForCamera(list, {0, 0, -10}, {0, 0, 1});
  EXPECT_EQ(list.front(), a);

  std::string saved = a->sortingLayerName();
  a->setSortingLayerName("Layer_5");
  list = {a, b};
  Renderer::sortForCamera(list, {0, 0, -10}, {0, 0, 1});
  EXPECT_EQ(list.front(), b);
  a->setSortingLayerName(saved);
  list = {b, a};
  Renderer::sortForCamera(list, {0, 0, -10}, {0, 0, 1});
  EXPECT_EQ(list.front(), a);

  // An unknown name is reported and falls back to "Default".
  std::vector<std::string> lines;
  int token = log::addSink([&](LogLevel, std::string_view t) { lines.emplace_back(t); });
  a->setSortingLayerName("NoSuchLayer");
  log::removeSink(token);
  EXPECT_EQ(a->sortingLayerName(), "Default");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("NoSuchLayer"), std::string::npos);
  EXPECT_LT(SortingLayers::rank("Background"), SortingLayers::rank("Default"));
  EXPECT_LT(SortingLayers::rank("Layer_4"), SortingLayers::rank("Layer_5"));
}

// ---------------------------------------------------------------- cameras

struct ScreenShape {
  const char* name;
  int width, height;
};

void PrintTo(const ScreenShape& s, std::ostream* os) { *os << s.name; }

class CameraRoundTrip : public ::testing::TestWithParam<ScreenShape> {};

TEST_P(CameraRoundTrip, ScreenAndWorldMapBothWays) {
  const ScreenShape shape = GetParam();
  PresentationSession session(shape.width, shape.height, "cam");
  ASSERT_TRUE(session.start());
  GameObject* go = GameObject::create("Main Camera");
  go->setTag("MainCamera");
  go->transform().setPosition({1.5f, -2, -10});
  auto* cam = go->addComponent<Camera>();
  ASSERT_EQ(Camera::main(), cam);
  float aspect = static_cast<float>(shape.width) / shape.height;
  EXPECT_NEAR(cam->aspect(), aspect, 1e-5f);
  EXPECT_EQ(cam->pixelWidth(), shape.width);
  EXPECT_EQ(cam->pixelHeight(), shape.height);

  // The visible area: size 5.4 is half the height.
  Vec2 mn = cam->visibleMin(), mx = cam->visibleMax();
  EXPECT_NEAR(mx.y - mn.y, 10.8f, 1e-4f);
  EXPECT_NEAR(mx.x - mn.x, 10.8f * aspect, 1e-3f);
  Vec3 ll = cam->worldToScreenPoint({mn.x, mn.y, 0});
  Vec3 ur = cam->worldToScreenPoint({mx.x, mx.y, 0});
  EXPECT_NEAR(ll.x, 0, 1e-2f);
  EXPECT_NEAR(ll.y, 0, 1e-2f);
  EXPECT_NEAR(ur.x, shape.width, 1e-2f);
  EXPECT_NEAR(ur.y, shape.height, 1e-2f);
  EXPECT_NEAR(ll.z, 10, 1e-4f);

  const Vec3 points[] = {{0, 0, 0}, {1.5f, -2, 0}, {-3.25f, 4.1f, 2}, {7, -5.3f, 0}};
  for (Vec3 w : points) {
    Vec3 s = cam->worldToScreenPoint(w);
    Vec3 back = cam->screenToWorldPoint(s);
    EXPECT_NEAR(back.x, w.x, 1e-3f);
    EXPECT_NEAR(back.y, w.y, 1e-3f);
    EXPECT_NEAR(back.z, w.z, 1e-3f);
    Ray ray = cam->screenPointToRay(s.xy());
    EXPECT_NEAR(ray.direction.z, 1, 1e-5f);
    Vec3 on = ray.at(w.z - ray.origin.z);
    EXPECT_NEAR(on.x, w.x, 1e-3f);
    EXPECT_NEAR(on.y, w.y, 1e-3f);
  }
  // The centre of the screen is the camera's position.
  Vec3 c = cam->screenToWorldPoint({shape.width / 2.0f, shape.height / 2.0f, 10});
  EXPECT_NEAR(c.x, 1.5f, 1e-3f);
  EXPECT_NEAR(c.y, -2, 1e-3f);
  EXPECT_NEAR(cam->unitsPerPixel(), 10.8f / shape.height, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CameraRoundTrip,
                         ::testing::Values(ScreenShape{"4x3", 1024, 768}, ScreenShape{"16x9", 1280, 720},
                                           ScreenShape{"19_5x9", 2340, 1080}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CameraTest, DepthOrderActivationAndRotation) {
  PresentationSession session(200, 100, "cams");
  ASSERT_TRUE(session.start());
  auto* a = GameObject::create("A")->addComponent<Camera>();
  auto* b = GameObject::create("B")->addComponent<Camera>();
  a->setDepth(5);
  b->setDepth(-1);
  auto all = Camera::allCameras();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], b);
  EXPECT_EQ(Camera::main(), nullptr);  // nothing tagged
  b->gameObject()->setActive(false);
  EXPECT_EQ(Camera::allCameras().size(), 1u);
  b->gameObject()->setActive(true);

  // A camera turned by 90 degrees anticlockwise sees world +x below the screen's centre.
  a->transform().setEulerAngles({0, 0, 90});
  Vec3 s = a->worldToScreenPoint({1, 0, 0});
  EXPECT_NEAR(s.x, 100, 1e-2f);
  EXPECT_LT(s.y, 50);
  Vec3 back = a->screenToWorldPoint(s);
  EXPECT_NEAR(back.x, 1, 1e-4f);
  EXPECT_NEAR(back.y, 0, 1e-4f);
}

// ---------------------------------------------------------------- pixels of a small fixture

// 200x100 output; the camera sees 2x1 world units, so one unit is 100 pixels and the world origin
// is the screen's centre (100, 50).
// Every case runs three times: sprites drawn directly by our pixel loops, directly through the
// renderer (as into a window), and from resampled copies.
enum class PixelPath { Loops, Renderer, Copies };
class PixelFixture : public ::testing::TestWithParam<PixelPath> {
 protected:
  void TearDown() override {
    draw::setCaching(draw::Caching::Steady);
    draw::setPixelLoops(true);
    draw::setDrawThreads(threads_before_);
  }
  void SetUp() override {
    session_.writeSprite("Sprites/Test/red", 20, 20, 0xFFFF0000, 0xFFFF0000);
    session_.writeSprite("Sprites/Test/halves", 40, 20, 0xFF00FF00, 0xFFFFFF00);
    // Pivot at the lower-left corner, 10 pixels per unit: 2x2 units.
    session_.writeSprite("Sprites/Test/blue", 20, 20, 0xFF0000FF, 0xFF0000FF, {{"pivot", {0, 0}}, {"ppu", 100}});
    ASSERT_TRUE(session_.start());
    GameObject* go = GameObject::create("Main Camera");
    go->setTag("MainCamera");
    go->transform().setPosition({0, 0, -10});
    cam_ = go->addComponent<Camera>();
    cam_->setOrthographicSize(0.5f);
    cam_->background_color = Color::fromHex(0x202020FF);
    draw::setCaching(GetParam() == PixelPath::Copies ? draw::Caching::Eager : draw::Caching::Off);
    draw::setPixelLoops(GetParam() != PixelPath::Renderer);
  }
  SpriteRenderer* sprite(const char* path, Vec3 pos) {
    GameObject* go = GameObject::create(path);
    go->transform().setPosition(pos);
    auto* sr = go->addComponent<SpriteRenderer>();
    EXPECT_TRUE(sr->setSprite(path));
    return sr;
  }
  PresentationSession session_{200, 100, "pixels"};
  Camera* cam_ = nullptr;
  const int threads_before_ = draw::drawThreads();
};

TEST_P(PixelFixture, SpritesLayersTintMirrorAndRotation) {
  auto* red = sprite("Sprites/Test/red", {0, 0, 0});  // 20x20 px around the centre
  auto* blue = sprite("Test/blue", {0.05f, 0.05f, 0});  // lower-left pivot at (105, 55)
  blue->setSortingOrder(1);
  auto* halves = sprite("Sprites/Test/halves", {-0.6f, 0, 0});  // 40x20 px around (40, 50)
  EXPECT_EQ(halves->sprite()->name(), "halves");
  PresentationSession::drawNow();
  EXPECT_TRUE(colorNear(PresentationSession::pixel(5, 5), 0xFF202020));      // background
  EXPECT_TRUE(colorNear(PresentationSession::pixel(95, 45), 0xFFFF0000));    // red only
  EXPECT_TRUE(colorNear(PresentationSession::pixel(108, 58), 0xFF0000FF));   // blue over red
  EXPECT_TRUE(colorNear(PresentationSession::pixel(30, 50), 0xFF00FF00));    // left half green
  EXPECT_TRUE(colorNear(PresentationSession::pixel(50, 50), 0xFFFFFF00));    // right half yellow

  // Swap the order: red on top now.
  red->setSortingOrder(2);
  PresentationSession::drawNow();
  EXPECT_TRUE(colorNear(PresentationSession::pixel(108, 58), 0xFFFF0000));

  // Mirroring by a negative scale swaps the halves; a half-transparent white tint blends.
  halves->transform().setLocalScale({-1, 1, 1});
  red->setColor({1, 1, 1, 0.5f});
  PresentationSession::drawNow();
  EXPECT_TRUE(colorNear(PresentationSession::pixel(30, 50), 0xFFFFFF00));
  EXPECT_TRUE(colorNear(PresentationSession::pixel(50, 50), 0xFF00FF00));
  EXPECT_TRUE(colorNear(PresentationSession::pixel(95, 45), 0xFF901010, 10));

  // Rotating the wide sprite by 90 degrees makes it tall: 20 wide, 40 high.
  halves->transform().setLocalScale({1, 1, 1});
  halves->transform().setEulerAngles({0, 0, 90});
  PresentationSession::drawNow();
  EXPECT_TRUE(colorNear(PresentationSession::pixel(40, 35), 0xFF00FF00));   // left half is now at the bottom
  EXPECT_TRUE(colorNear(PresentationSession::pixel(40, 65), 0xFFFFFF00));
  EXPECT_TRUE(colorNear(PresentationSession::pixel(25, 50), 0xFF202020));

  // A deactivated object is not drawn; a culled layer is not drawn.
  red->gameObject()->setActive(false);
  blue->gameObject()->setLayer(5);
  cam_->culling_mask = ~(1 << 5);
  PresentationSession::drawNow();
  EXPECT_TRUE(colorNear(PresentationSession::pixel(95, 45), 0xFF202020));
  EXPECT_TRUE(colorNear(PresentationSession::pixel(108, 58), 0xFF202020));
}

TEST_P(PixelFixture, LinesAndFilledImagesAndOverlayCanvasOnTop) {
  auto* line = GameObject::create("line")->addComponent<LineRenderer>();
  line->setPositionCount(2);
  line->setPosition(0, {-0.9f, -0.3f, 0});
  line->setPosition(1, {0.9f, -0.3f, 0});
  line->setWidth(0.1f);
  line->setColor(Color::fromHex(0x00FFFFFF));
  line->setPosition(5, {0, 0, 0});  // out of range: ignored
  EXPECT_EQ(line->positionCount(), 2);

  GameObject* cgo = GameObject::create("Canvas");
  cgo->addComponent<ui::RectTransform>();
  cgo->addComponent<ui::Canvas>();
  GameObject* igo = GameObject::create("Fill");
  igo->setParent(cgo, false);
  auto* rt = igo->addComponent<ui::RectTransform>();
  rt->setSizeDelta({40, 40});
  rt->setAnchoredPosition({50, 0});  // centre at (150, 50): covers 130..170, 30..70
  auto* img = igo->addComponent<ui::Image>();
  img->setColor(Color::fromHex(0xFF00FFFF));
  img->image_type = ui::ImageType::Filled;
  img->fill_method = draw::FillMethod::Horizontal;
  img->setFillAmount(0.5f);

  PresentationSession::drawNow();
  EXPECT_TRUE(colorNear(PresentationSession::pixel(20, 20), 0xFF00FFFF));   // on the line (y = 20)
  EXPECT_TRUE(colorNear(PresentationSession::pixel(20, 30), 0xFF202020));   // above it
  EXPECT_TRUE(colorNear(PresentationSession::pixel(135, 50), 0xFFFF00FF));  // left half filled
  EXPECT_TRUE(colorNear(PresentationSession::pixel(165, 50), 0xFF202020));  // right half empty

  // Radial fill: a quarter from the top, clockwise, is the upper-right quarter.
  img->fill_method = draw::FillMethod::Radial360;
  img->fill_origin = 2;
  img->setFillAmount(0.25f);
  PresentationSession::drawNow();
  EXPECT_TRUE(colorNear(PresentationSession::pixel(160, 60), 0xFFFF00FF));
  EXPECT_TRUE(colorNear(PresentationSession::pixel(140, 60), 0xFF202020));
  EXPECT_TRUE(colorNear(PresentationSession::pixel(160, 40), 0xFF202020));

  // The canvas draws above sprites, whatever their layer.
  auto* s = sprite("Sprites/Test/red", {0.5f, 0, 0});
  s->setSortingLayerName("Layer_5");
  s->setSortingOrder(32767);
  img->setFillAmount(1);
  PresentationSession::drawNow();
  EXPECT_TRUE(colorNear(PresentationSession::pixel(150, 50), 0xFFFF00FF));
}

// A nine-slice image at a fractional canvas scale and place: its slices meet without gaps or
// overlaps, which a partly transparent colour would show as lighter or darker lines.
TEST_P(PixelFixture, SlicedImagesHaveNoSeams) {
  session_.writeSprite("Sprites/Test/panel", 24, 24, 0x80FF0000, 0x80FF0000, {{"border", {7, 7, 7, 7}}});
  GameObject* cgo = GameObject::create("Canvas");
  cgo->addComponent<ui::RectTransform>();
  auto* canvas = cgo->addComponent<ui::Canvas>();
  canvas->setScaleFactor(0.737f);
  GameObject* igo = GameObject::create("Panel");
  igo->setParent(cgo, false);
  auto* rt = igo->addComponent<ui::RectTransform>();
  rt->setSizeDelta({151.3f, 83.9f});
  rt->setAnchoredPosition({3.3f, 1.7f});
  auto* img = igo->addComponent<ui::Image>();
  img->setSprite(Sprite::load("Test/panel"));
  ASSERT_NE(img->sprite(), nullptr);
  img->image_type = ui::ImageType::Sliced;
  for (int frame = 0; frame < 3; ++frame) {
    PresentationSession::drawNow();
    // The panel covers about (100 + 2.4) +- 55.8 by (50 + 1.3) +- 30.9; look inside its rim.
    Uint32 first = PresentationSession::pixel(102, 51);
    EXPECT_FALSE(colorNear(first, 0xFF202020));
    int seams = 0;
    for (int y = 22; y <= 80; ++y)
      for (int x = 49; x <= 156; ++x) seams += !colorNear(PresentationSession::pixel(x, y), first, 2);
    EXPECT_EQ(seams, 0) << "frame " << frame;
    EXPECT_TRUE(colorNear(PresentationSession::pixel(40, 51), 0xFF202020));  // outside
  }
}

TEST_P(PixelFixture, SceneFilesReadSpritesAndReportMissingOnes) {
  nlohmann::json tmpl = {
      {"name", "Prop"},
      {"components",
       {{{"type", "SpriteRenderer"},
         {"sprite", "Test/red"},
         {"color", "#FFFFFF80"},
         {"sortingLayerName", "Layer_2"},
         {"sortingOrder", 7}}}},
      {"children", {{{"name", "Broken"}, {"components", {{{"type", "SpriteRenderer"}, {"sprite", "Test/none"}}}}}}}};
  Template t("Props/Prop", tmpl);
  GameObject* go = SceneFileLoader::instantiate(t);
  ASSERT_NE(go, nullptr);
  auto* sr = go->getComponent<SpriteRenderer>();
  ASSERT_NE(sr, nullptr);
  ASSERT_NE(sr->sprite(), nullptr);
  EXPECT_EQ(sr->sprite()->name(), "red");
  EXPECT_EQ(sr->sortingLayerName(), "Layer_2");
  EXPECT_EQ(sr->sortingOrder(), 7);
  EXPECT_EQ(go->find("Broken")->getComponent<SpriteRenderer>()->sprite(), nullptr);
  PresentationSession::drawNow();  // a renderer without a sprite draws nothing and does not fail
  EXPECT_TRUE(colorNear(PresentationSession::pixel(100, 50), 0xFF901010, 10));
}

// What the renderer draws itself (lines, radial fills, plain fills) and what our pixel loops draw
// keep their order in the frame, whichever comes first; the frame is the same drawn at once and
// drawn in bands by several threads.
TEST_P(PixelFixture, RendererAndPixelDrawsKeepTheirOrder) {
  sprite("Sprites/Test/red", {-0.5f, 0, 0});  // 20x20 px around (50, 50)
  auto* line = GameObject::create("line")->addComponent<LineRenderer>();
  line->setPositionCount(2);
  line->setPosition(0, {-0.9f, 0, 0});
  line->setPosition(1, {0.9f, 0, 0});
  line->setWidth(0.06f);
  line->setColor(Color::fromHex(0x00FFFFFF));
  line->setSortingOrder(1);
  auto* over = sprite("Test/blue", {-0.3f, -0.1f, 0});  // lower-left pivot: 70..90, 40..60
  over->setSortingOrder(2);

  GameObject* cgo = GameObject::create("Canvas");
  cgo->addComponent<ui::RectTransform>();
  cgo->addComponent<ui::Canvas>();
  auto image = [&](const char* name, Vec2 at, Vec2 size, Uint32 rgba, const char* sprite_path) {
    GameObject* go = GameObject::create(name);
    go->setParent(cgo, false);
    auto* rt = go->addComponent<ui::RectTransform>();
    rt->setSizeDelta(size);
    rt->setAnchoredPosition(at);
    auto* img = go->addComponent<ui::Image>();
    img->setColor(Color::fromHex(rgba));
    if (sprite_path) img->setSprite(Sprite::load(sprite_path));
    return img;
  };
  image("pixels first", {40, 0}, {30, 30}, 0xFFFFFFFF, "Test/halves");     // 125..155, 35..65
  image("plain fill", {55, 0}, {20, 20}, 0x40FF4080, nullptr);            // 145..165, 40..60, blended
  image("pixels again", {70, 0}, {20, 40}, 0xFFFFFFFF, "Test/red");       // 160..180, 30..70
  image("opaque fill", {80, -20}, {10, 10}, 0xFF00FFFF, nullptr);          // 175..185, 25..35

  for (int threads : {0, 3}) {
    SCOPED_TRACE(threads);
    draw::setDrawThreads(threads);
    PresentationSession::drawNow();
    EXPECT_TRUE(colorNear(PresentationSession::pixel(50, 50), 0xFF00FFFF));   // the line over the red sprite
    EXPECT_TRUE(colorNear(PresentationSession::pixel(50, 56), 0xFFFF0000));   // the red sprite beside it
    EXPECT_TRUE(colorNear(PresentationSession::pixel(80, 50), 0xFF0000FF));   // the blue sprite over the line
    EXPECT_TRUE(colorNear(PresentationSession::pixel(150, 50), 0xFF9FFF20, 10));  // the fill over yellow
    EXPECT_TRUE(colorNear(PresentationSession::pixel(162, 50), 0xFFFF0000));  // red over the fill
    EXPECT_TRUE(colorNear(PresentationSession::pixel(178, 32), 0xFFFF00FF));  // the opaque fill over red
  }
  draw::setDrawThreads(0);
  PresentationSession::drawNow();
  std::vector<Uint32> at_once(200 * 100), banded(200 * 100);
  SDL_Renderer* r = Engine::backend().renderer();
  SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, at_once.data(), 200 * 4);
  draw::setDrawThreads(3);
  PresentationSession::drawNow();
  SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, banded.data(), 200 * 4);
  int differing = 0;
  for (std::size_t i = 0; i < at_once.size(); ++i) differing += at_once[i] != banded[i];
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Drawing, PixelFixture, ::testing::Values(PixelPath::Loops, PixelPath::Renderer, PixelPath::Copies),
                         [](const auto& info) {
                           return info.param == PixelPath::Loops ? "Direct" : info.param == PixelPath::Renderer ? "Renderer" : "Resampled";
                         });

// A sprite that keeps its shape is drawn directly in its first frame and from a copy after that;
// both look the same.
// A 200x100 frame with steady caching on: one two-coloured 40x20 sprite in front of its camera.
class ResampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.writeSprite("Sprites/Test/halves", 40, 20, 0xFF00FF00, 0xFFFFFF00);
    ASSERT_TRUE(session_.start());
    draw::setCaching(draw::Caching::Steady);
    GameObject* cam = GameObject::create("cam");
    cam->transform().setPosition({0, 0, -10});
    cam->addComponent<Camera>()->setOrthographicSize(0.5f);
    sr = GameObject::create("s")->addComponent<SpriteRenderer>();
    ASSERT_TRUE(sr->setSprite("Test/halves"));
  }

  PresentationSession session_{200, 100, "resample"};
  SpriteRenderer* sr = nullptr;
};

TEST_F(ResampleTest, SteadySpritesSwitchToTheirCopyUnchanged) {
  sr->transform().setLocalScale({-2, 2, 1});  // 80x40 pixels, mirrored
  std::vector<Uint32> frames[3];
  for (auto& f : frames) {
    PresentationSession::drawNow();
    for (int x = 62; x < 140; x += 4) f.push_back(PresentationSession::pixel(x, 50));
  }
  for (std::size_t i = 0; i < frames[0].size(); ++i) {
    EXPECT_TRUE(colorNear(frames[1][i], frames[0][i], 12)) << i;
    EXPECT_TRUE(colorNear(frames[2][i], frames[0][i], 12)) << i;
  }
  EXPECT_TRUE(colorNear(frames[2].front(), 0xFFFFFF00));  // mirrored: yellow on the left
  EXPECT_TRUE(colorNear(frames[2].back(), 0xFF00FF00));
}

// A still sprite gets its copy in its second frame; one that holds each shape for only two frames
// (a slow wobble) stops getting copies after a few go unused, and gets one again once it stays still.
TEST_F(ResampleTest, CopiesAreMadeForSpritesThatStayStill) {
  PresentationSession::drawNow();
  EXPECT_EQ(Sprite::resampledCopies(), 0u);
  PresentationSession::drawNow();
  EXPECT_EQ(Sprite::resampledCopies(), 1u);

  std::size_t before = Sprite::resampledCopies();
  for (int step = 0; step < 30; ++step) {
    sr->transform().setLocalScale({1.0f + 0.01f * static_cast<float>(step + 1), 1, 1});
    PresentationSession::drawNow();
    PresentationSession::drawNow();
  }
  EXPECT_LE(Sprite::resampledCopies() - before, 3u);  // not one for each of the 30 shapes

  before = Sprite::resampledCopies();
  for (int f = 0; f < 70; ++f) PresentationSession::drawNow();
  EXPECT_EQ(Sprite::resampledCopies(), before + 1);
}

// ---------------------------------------------------------------- particles

TEST(ParticleTest, BurstsLifetimeStopAndSpawnedEffectsCleanUp) {
  PresentationSession session(64, 64, "particles");
  std::filesystem::create_directories(session.resources() / "Effects");
  std::ofstream(session.resources() / "Effects/pop.json") << R"({
    "name": "pop",
    "components": [{"type": "ParticleSystem", "looping": false, "duration": 0.5, "rateOverTime": 0,
                    "bursts": [{"time": 0, "count": 12}], "startLifetime": 0.3, "randomness": 0,
                    "playOnAwake": false}]})";
  ASSERT_TRUE(session.start());

  GameObject* pgo = GameObject::create("ps");
  pgo->setActive(false);
  auto* ps = pgo->addComponent<ParticleSystem>();
  ps->play_on_awake = false;
  pgo->setActive(true);
  ps->rate = 20;
  ps->bursts = {{0, 5}, {0.5f, 3}};
  ps->start_lifetime = 10;
  ps->randomness = 0;
  ps->duration = 1;
  ps->looping = false;
  EXPECT_FALSE(ps->isPlaying());
  ps->play();
  EXPECT_TRUE(ps->isPlaying());
  ps->simulate(0.25f);  // burst at 0 and 5 from the rate
  EXPECT_EQ(ps->particleCount(), 10);
  ps->simulate(0.5f);  // burst at 0.5 and 10 more
  EXPECT_EQ(ps->particleCount(), 23);
  ps->simulate(0.5f);  // the cycle ends at 1 s: no further emission after it
  int after_cycle = ps->particleCount();
  ps->simulate(0.5f);
  EXPECT_EQ(ps->particleCount(), after_cycle);
  EXPECT_TRUE(ps->isPlaying());  // particles still alive
  ps->stop(true);
  ps->simulate(0.01f);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FALSE(ps->isAlive());

  GameObject* fx = ParticleEffects::spawn("Effects/pop", {1, 2, 0}, {0, 0, 45});
  ASSERT_NE(fx, nullptr);
  EXPECT_NEAR(fx->transform().position().x, 1, 1e-5f);
  Handle<GameObject> h(fx);
  for (int i = 0; i < 3; ++i) Engine::step();
  EXPECT_EQ(fx->getComponent<ParticleSystem>()->particleCount(), 12);
  for (int i = 0; i < 120 && h; ++i) Engine::step();
  EXPECT_FALSE(h) << "a finished effect removes itself";
  EXPECT_EQ(ParticleEffects::spawn("Effects/missing", {}), nullptr);
}

}  // namespace
}  // namespace eng

namespace eng {
namespace {

// Full-screen and larger textured quads, turned at odd angles, draw (the software rasteriser
// cannot take such triangles whole).
TEST(LargeSpriteTest, ScreenSizedSpritesDrawAtAnyAngle) {
  testing::PresentationSession session(1280, 720, "large");
  session.writeSprite("Sprites/Test/wide", 1920, 1080, 0xFF3060A0, 0xFF3060A0);
  ASSERT_TRUE(session.start());
  GameObject* cam = GameObject::create("cam");
  cam->transform().setPosition({0, 0, -10});
  cam->addComponent<Camera>();
  auto* sr = GameObject::create("bg")->addComponent<SpriteRenderer>();
  ASSERT_TRUE(sr->setSprite("Test/wide"));
  for (float angle : {0.0f, 0.3f, 17.0f, 45.0f, 90.0f, 200.0f}) {
    sr->transform().setEulerAngles({0, 0, angle});
    sr->transform().setLocalScale({1.3f, 1.3f, 1});
    testing::PresentationSession::drawNow();
    EXPECT_TRUE(testing::colorNear(testing::PresentationSession::pixel(640, 360), 0xFF3060A0)) << angle;
  }
  // Seams between the pieces of a large quad leave no gaps.
  sr->transform().setEulerAngles({0, 0, 0});
  testing::PresentationSession::drawNow();
  for (int x = 0; x < 1280; x += 7)
    ASSERT_TRUE(testing::colorNear(testing::PresentationSession::pixel(x, 300), 0xFF3060A0)) << x;
}

}  // namespace
}  // namespace eng

#include "engine/input/Picking.h"

namespace eng {
namespace {

// The input layer's picking reads the presentation: camera mapping, drawing order and UI panels
// under the pointer.
TEST(PickingHooksTest, CameraSortKeysAndUiBlocking) {
  testing::PresentationSession session(400, 200, "hooks");
  ASSERT_TRUE(session.start());
  GameObject* cam = GameObject::create("Main Camera");
  cam->setTag("MainCamera");
  cam->transform().setPosition({2, 1, -10});
  cam->addComponent<Camera>()->setOrthographicSize(1);
  Vec3 w = picking::screenToWorld({300, 150});
  EXPECT_NEAR(w.x, 3, 1e-4f);
  EXPECT_NEAR(w.y, 1.5f, 1e-4f);
  EXPECT_NEAR(w.z, 0, 1e-4f);
  Vec2 s = picking::worldToScreen({3, 1.5f, 0});
  EXPECT_NEAR(s.x, 300, 1e-3f);
  EXPECT_NEAR(s.y, 150, 1e-3f);

  GameObject* prop = GameObject::create("prop");
  auto* sr = prop->addComponent<SpriteRenderer>();
  sr->setSortingLayerName("Layer_3");
  sr->setSortingOrder(12);
  picking::SortKey k = picking::sortKeyOf(*prop);
  EXPECT_EQ(k.layer, SortingLayers::rank("Layer_3"));
  EXPECT_EQ(k.order, 12);

  GameObject* canvas = GameObject::create("Canvas");
  canvas->addComponent<ui::RectTransform>();
  canvas->addComponent<ui::Canvas>();
  canvas->addComponent<ui::GraphicRaycaster>();
  GameObject* panel = GameObject::create("Panel");
  panel->setParent(canvas, false);
  panel->addComponent<ui::RectTransform>()->setSizeDelta({100, 100});
  panel->addComponent<ui::Image>();
  Engine::step();
  EXPECT_TRUE(picking::uiBlocks({200, 100}));
  EXPECT_FALSE(picking::uiBlocks({20, 20}));
}

// A scene's images are decoded ahead while it loads asynchronously, and the images of the scene
// before go with it unless the new scene uses them too.
TEST(SpriteCacheTest, ScenesDecodeTheirImagesAheadAndReleaseThePreviousOnes) {
  PresentationSession session(64, 64, "sprite-cache");
  for (const char* name : {"Shared", "OnlyOne", "OnlyTwo", "Unnamed"})
    session.writeSprite(std::string("Sprites/Test/") + name, 8, 8, 0xFF336699, 0xFF996633);
  std::filesystem::create_directories(session.resources() / "Props");
  std::ofstream(session.resources() / "Props/WithTwo.json")
      << R"({"name": "P", "components": [{"type": "SpriteRenderer", "sprite": "Test/OnlyTwo"}]})";
  auto object = [](const char* name, const char* sprite) {
    return nlohmann::json{{"name", name}, {"components", {{{"type", "SpriteRenderer"}, {"sprite", sprite}}}}};
  };
  std::ofstream(session.assets() / "scenes/One.json")
      << nlohmann::json{{"objects", {object("A", "Sprites/Test/Shared"), object("B", "Test/OnlyOne")}}}.dump();
  std::ofstream(session.assets() / "scenes/Two.json")
      << nlohmann::json{{"objects", {object("A", "Sprites/Test/Shared"), {{"template", "Props/WithTwo"}}}}}.dump();
  std::ofstream(session.assets() / "scenes/build.json") << R"({"scenes": ["InitScene", "One", "Two"]})";
  ASSERT_TRUE(session.start());
  auto runUntilActive = [](const char* name) {
    for (int i = 0; i < 10 && SceneManager::activeSceneName() != name; ++i) Engine::step();
    return SceneManager::activeSceneName() == name;
  };

  SceneManager::loadSceneAsync("One");
  ASSERT_TRUE(runUntilActive("One"));
  auto shared = Sprite::load("Sprites/Test/Shared");
  const Sprite* shared_before = shared.get();
  shared.reset();
  EXPECT_EQ(Sprite::cachedPaths(), (std::vector<std::string>{"Sprites/Test/Shared", "Test/OnlyOne"}));

  SceneManager::loadSceneAsync("Two");
  Engine::step();  // the file is read: what it names (through its template too) is on its way
  EXPECT_FALSE(Sprite::prefetch("Test/OnlyTwo"));
  EXPECT_TRUE(Sprite::prefetch("Test/Unnamed"));
  EXPECT_FALSE(Sprite::prefetch("Test/Nowhere"));
  ASSERT_TRUE(runUntilActive("Two"));
  EXPECT_EQ(Sprite::cachedPaths(), (std::vector<std::string>{"Sprites/Test/Shared", "Test/OnlyTwo"}));
  EXPECT_EQ(Sprite::load("Sprites/Test/Shared").get(), shared_before);  // kept, not decoded again
  auto* two = GameObject::findByName("P");
  ASSERT_NE(two, nullptr);
  ASSERT_NE(two->getComponent<SpriteRenderer>()->sprite(), nullptr);
  EXPECT_EQ(two->getComponent<SpriteRenderer>()->sprite()->size().x, 8 / 100.0f);

  // Spread over frames (as with a real clock), the build waits for the decodes, and for their
  // textures where the renderer draws the frames itself, and then finds them: the new scene's
  // first frame makes none. Frames drawn by our own pixel loops need no textures: none is made.
  SceneManager::setSpreadLoads(true);
  struct Case {
    const char* to;
    bool pixel_loops;
  };
  for (const Case c : {Case{"One", false}, Case{"Two", true}, Case{"One", true}}) {
    SCOPED_TRACE(std::string(c.to) + (c.pixel_loops ? ", drawn by our loops" : ", drawn by the renderer"));
    draw::setPixelLoops(c.pixel_loops);
    PresentationSession::drawNow();  // a frame drawn the new way before the load starts
    SceneManager::loadSceneAsync(c.to);
    Engine::step();
    Workers::drain();  // the decodes are done before the load's frames run out, however busy the machine
    for (int i = 0; i < 70 && SceneManager::activeSceneName() != c.to; ++i) Engine::step();
    ASSERT_EQ(SceneManager::activeSceneName(), c.to);
    EXPECT_TRUE(Sprite::prefetchesDone());
    GameObject* holder = GameObject::findByName(c.to == std::string("One") ? "B" : "P");
    ASSERT_NE(holder, nullptr);
    const auto& own = holder->getComponent<SpriteRenderer>()->sprite();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->image()->hasTexture(Engine::backend().renderer()), !c.pixel_loops);
  }
  EXPECT_EQ(Sprite::cachedPaths(), (std::vector<std::string>{"Sprites/Test/Shared", "Test/OnlyOne"}));
}

// A texture made a band of rows at a time holds the image's rows where they belong, counts as made
// only once whole, and is finished at once by a draw that needs it before.
TEST(SpriteCacheTest, TexturesMadeInBandsHoldEveryRowInItsPlace) {
  PresentationSession session(16, 10, "sprite-bands");
  ASSERT_TRUE(session.start());
  SDL_Renderer* renderer = Engine::backend().renderer();
  ASSERT_NE(renderer, nullptr);
  auto striped = [] {
    // Rows 0-2 red, 3-6 green, 7-9 blue: a band put at the wrong height shows.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 10, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < 10; ++y) {
      const Uint32 colour = y < 3 ? 0xFFFF0000 : y < 7 ? 0xFF00FF00 : 0xFF0000FF;
      SDL_Rect row{0, y, 16, 1};
      SDL_FillRect(s, &row, colour);
    }
    return Sprite::fromSurface("striped", s);
  };
  auto rowsOnScreen = [&](SDL_Texture* texture) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    std::vector<Uint32> rows;
    for (int y = 0; y < 10; ++y) rows.push_back(PresentationSession::pixel(8, 9 - y));
    return rows;
  };

  auto whole = striped();
  const std::vector<Uint32> expected = rowsOnScreen(whole->image()->texture(renderer));
  EXPECT_EQ(expected[0], 0xFFFF0000u);
  EXPECT_EQ(expected[9], 0xFF0000FFu);

  auto banded = striped();
  std::vector<bool> calls;
  for (int i = 0; i < 6 && (calls.empty() || !calls.back()); ++i) {
    calls.push_back(banded->image()->makeTextureRows(renderer, 3));
    EXPECT_EQ(banded->image()->hasTexture(renderer), calls.back());
  }
  EXPECT_EQ(calls, (std::vector<bool>{false, false, false, true})) << "rows 3, 6, 9, then 10";
  EXPECT_EQ(rowsOnScreen(banded->image()->texture(renderer)), expected);

  auto partial = striped();
  EXPECT_FALSE(partial->image()->makeTextureRows(renderer, 4));
  EXPECT_EQ(rowsOnScreen(partial->image()->texture(renderer)), expected) << "finished by the draw";
  EXPECT_TRUE(partial->image()->hasTexture(renderer));
}

// Where loads are spread over frames, the pixels of released images are freed a few at a time,
// at least one per call (and per frame), instead of all in the frame that replaces a scene.
TEST(SpriteCacheTest, ReleasedPixelsAreFreedAFewAtATimeWhereParked) {
  PresentationSession session(64, 64, "sprite-park");
  for (const char* name : {"A", "B", "C"}) session.writeSprite(std::string("Sprites/Test/") + name, 8, 8, 0xFF336699, 0xFF996633);
  ASSERT_TRUE(session.start());
  auto releaseThree = [] {
    for (const char* name : {"Test/A", "Test/B", "Test/C"}) ASSERT_NE(Sprite::load(name), nullptr);
    Sprite::releaseUnused();
  };

  releaseThree();
  EXPECT_EQ(Sprite::freeParkedPixels(0), 0u) << "not parking: freed at once";

  Sprite::setParkFreedPixels(true);
  releaseThree();
  EXPECT_TRUE(Sprite::cachedPaths().empty());
  EXPECT_EQ(Sprite::freeParkedPixels(0), 2u) << "one freed, whatever the budget";
  EXPECT_EQ(Sprite::freeParkedPixels(0), 1u);
  EXPECT_EQ(Sprite::freeParkedPixels(-1), 0u);

  releaseThree();
  for (int frame = 0; frame < 3; ++frame) Engine::step();  // each frame frees one at least
  EXPECT_EQ(Sprite::freeParkedPixels(0), 0u);

  releaseThree();
  Sprite::setParkFreedPixels(false);  // frees every parked one
  EXPECT_EQ(Sprite::freeParkedPixels(0), 0u);
  releaseThree();
  EXPECT_EQ(Sprite::freeParkedPixels(0), 0u);
}

// One file is decoded once whichever path names it, and stays while any of its sprites is held;
// a sprite named on demand is neither decoded ahead nor built with the scene.
TEST(SpriteCacheTest, PathsShareTheirFileAndOnDemandSpritesWaitUntilAskedFor) {
  PresentationSession session(64, 64, "sprite-share");
  for (const char* name : {"Shared", "Later"})
    session.writeSprite(std::string("Sprites/Test/") + name, 8, 8, 0xFF336699, 0xFF996633);
  ASSERT_TRUE(session.start());

  auto full = Sprite::load("Sprites/Test/Shared");
  auto family = Sprite::load("Test/Shared");
  ASSERT_NE(full, nullptr);
  ASSERT_NE(family, nullptr);
  EXPECT_EQ(full->image(), family->image());
  const SpriteImage* image = full->image().get();
  full.reset();
  Sprite::releaseUnused();  // "Sprites/Test/Shared" goes; its file stays with the other path
  EXPECT_EQ(Sprite::cachedPaths(), (std::vector<std::string>{"Test/Shared"}));
  EXPECT_FALSE(Sprite::prefetch("Sprites/Test/Shared")) << "decoded and in use: nothing to do";
  EXPECT_EQ(Sprite::load("Sprites/Test/Shared")->image().get(), image);
  family.reset();
  Sprite::releaseUnused();
  EXPECT_TRUE(Sprite::cachedPaths().empty());
  EXPECT_TRUE(Sprite::prefetch("Sprites/Test/Shared")) << "released: decoded again when asked for";
  Sprite::releaseUnused();

  nlohmann::json file = {
      {"objects", {{{"name", "A"}, {"components", {{{"type", "Probe"}, {"later", {{"onDemand", "Test/Later"}}}}}}}}}};
  Sprite::prefetchNamedIn(file);
  EXPECT_TRUE(Sprite::prefetch("Test/Later")) << "a sprite named on demand is not decoded ahead";
  Sprite::releaseUnused();

  struct Case {
    nlohmann::json value;
    std::string path;
    bool read, problem;
  };
  const Case cases[] = {{{{"onDemand", "Test/Later"}}, "Test/Later", true, false},
                        {{{"onDemand", "Test/Nowhere"}}, "Test/Nowhere", true, true},
                        {nullptr, "", true, false},
                        {"Test/Later", "", false, false},
                        {{{"onDemand", 3}}, "", false, false}};
  for (const auto& c : cases) {
    LoadContext ctx("probe");
    SpriteOnDemand field{"before"};
    EXPECT_EQ(FieldCodec<SpriteOnDemand>::read(c.value, field, ctx), c.read) << c.value;
    if (c.read) {
      EXPECT_EQ(field.path, c.path) << c.value;
    }
    EXPECT_EQ(ctx.problems().size(), c.problem ? 1u : 0u) << c.value;
  }
  EXPECT_TRUE(Sprite::cachedPaths().empty()) << "reading the field decodes nothing";
  SpriteOnDemand later{"Test/Later"};
  ASSERT_NE(later.get(), nullptr);
  EXPECT_EQ(later.get()->size().x, 8 / 100.0f);
  EXPECT_EQ(SpriteOnDemand{}.get(), nullptr);
}

}  // namespace
}  // namespace eng
