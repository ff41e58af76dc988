// Presentation figures: a frame of 300 sprites and a full user-interface canvas at 1280x720 with the
// software renderer (aim: under 8 ms a frame), and the text layout of a UI label.

#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/Backend.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace {

using namespace eng;

// Draws a disc of one colour that touches the edges of the surface, with clear corners; widths of
// 1920 and more are filled completely, which is how the background gets no transparent pixels.
SpriteRef makeSprite(int w, int h, Uint32 argb) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  auto* px = static_cast<Uint32*>(s->pixels);
  // A soft disc on a clear square, like a prop with transparent corners.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Maps the pixel's centre to -1..1 on both axes: with w = 48, x = 0 gives -0.979 and x = 47
      // gives 0.979, so the disc is symmetric.
      float dx = (x + 0.5f) / w * 2 - 1, dy = (y + 0.5f) / h * 2 - 1;
      // `pitch` is in bytes and may be more than w * 4, hence the row step of pitch / 4 pixels and
      // not w.
      px[y * (s->pitch / 4) + x] = (w >= 1920 || dx * dx + dy * dy <= 1) ? argb : 0;
    }
  return Sprite::fromSurface("bench", s);
}

// Makes a child of `parent` placed by anchors. Equal `amin` and `amax` pin it to a point, with
// `size` as its own size; where they differ it stretches with the parent and `size` is added to
// the stretch.
GameObject* uiElement(GameObject* parent, const char* name, Vec2 amin, Vec2 amax, Vec2 pos, Vec2 size) {
  GameObject* go = GameObject::create(name);
  go->setParent(parent, false);
  auto* rt = go->addComponent<ui::RectTransform>();
  rt->setAnchors(amin, amax);
  rt->setSizeDelta(size);
  rt->setAnchoredPosition(pos);
  return go;
}

ui::Text* label(GameObject* parent, const char* text, int size) {
  // Anchors from corner to corner with no extra size: the label fills its parent and follows it
  // when a layout group resizes it.
  GameObject* go = uiElement(parent, "Label", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* t = go->addComponent<ui::Text>();
  t->setText(text);
  t->setFontSize(size);
  t->alignment = text::Align::MiddleCenter;
  return t;
}

void buildScene(bool sprites = true, bool canvas_too = true) {
  GameObject* cam = GameObject::create("Main Camera");
  cam->setTag("MainCamera");
  cam->transform().setPosition({0, 0, -10});
  cam->addComponent<Camera>();

  if (sprites) {
  SpriteRef bg = makeSprite(1920, 1080, 0xFFB0D8F0);
  auto* bgr = GameObject::create("bg")->addComponent<SpriteRenderer>();
  bgr->setSprite(bg);
  bgr->setSortingLayerName("Background");
  // Props of a busy scene: a few big ones, more middle-sized ones, many small ones (markers, confetti).
  SpriteRef props[3] = {makeSprite(256, 256, 0xFFF08080), makeSprite(128, 128, 0xFF80C080), makeSprite(48, 48, 0xFF8080F0)};
  // 299 props and the background make the 300 sprites.
  for (int i = 0; i < 299; ++i) {
    GameObject* go = GameObject::create("prop");
    // Spreads the props without random numbers, so every run draws the same picture. x lies in
    // -8.5..8.5 and y in -4.5..4.5: i = 13 gives 17.81 mod 17 - 8.5 = -7.69 and 11.83 mod 9 - 4.5
    // = -1.67.
    go->transform().setPosition({std::fmod(i * 1.37f, 17.0f) - 8.5f, std::fmod(i * 0.91f, 9.0f) - 4.5f, 0});
    // Every tenth prop is turned, i = 60 by 420 % 360 = 60 degrees, and every fifth is mirrored by
    // a negative x scale, so the slower ways of drawing are in the mix.
    if (i % 10 == 0) go->transform().setEulerAngles({0, 0, static_cast<float>(i * 7 % 360)});
    if (i % 5 == 0) go->transform().setLocalScale({-1, 1, 1});
    auto* sr = go->addComponent<SpriteRenderer>();
    // 20 big props, 80 middle-sized ones and 199 small ones.
    sr->setSprite(props[i < 20 ? 0 : i < 100 ? 1 : 2]);
    // Orders 0 to 16 cut across the three sizes, so neighbours in drawing order often use
    // different sprites.
    sr->setSortingOrder(i % 17);
    if (i % 4 == 0) sr->setColor({1, 1, 1, 0.7f});
  }
  }
  if (!canvas_too) return;

  GameObject* canvas = GameObject::create("Canvas");
  canvas->addComponent<ui::RectTransform>();
  canvas->addComponent<ui::Canvas>()->setSortingOrder(10);
  auto* scaler = canvas->addComponent<ui::CanvasScaler>();
  scaler->ui_scale_mode = ui::ScaleMode::ScaleWithScreenSize;
  // At 1280x720 both axes give the same factor, 1280 / 1920 = 720 / 1080 = 2/3, so the canvas
  // keeps its layout, only smaller.
  scaler->reference_resolution = {1920, 1080};
  scaler->screen_match_mode = ui::ScreenMatchMode::Expand;
  canvas->addComponent<ui::GraphicRaycaster>();

  GameObject* panel = uiElement(canvas, "Panel", {0, 1}, {0, 1}, {400, -330}, {700, 580});
  panel->addComponent<ui::Image>()->setColor({1, 1, 1, 0.85f});
  auto* v = panel->addComponent<ui::VerticalLayoutGroup>();
  v->padding = {20, 20, 20, 20};
  v->spacing = 8;
  // The group sets the width and height of its children, so the 10x10 given to the rows below is
  // only a starting size. The button bar and the list do the same.
  v->child_control_width = v->child_control_height = true;
  // Latin, Cyrillic, Hebrew, Arabic, Chinese and Japanese lines: they need several writing systems
  // and both reading directions.
  const char* lines[] = {"Happy birthday, Tessa!", "С днём рождения!", "יום הולדת שמח", "عيد ميلاد سعيد",
                         "生日快乐", "お誕生日おめでとう"};
  for (const char* line : lines) {
    GameObject* row = uiElement(panel, "Row", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
    label(row, line, 40)->setColor({0.3f, 0.2f, 0.4f, 1});
  }
  GameObject* bar = uiElement(canvas, "Buttons", {0.5f, 0}, {0.5f, 0}, {0, 120}, {1600, 140});
  auto* h = bar->addComponent<ui::HorizontalLayoutGroup>();
  h->spacing = 20;
  h->child_control_width = h->child_control_height = true;
  for (int i = 0; i < 8; ++i) {
    GameObject* b = uiElement(bar, "Button", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
    b->addComponent<ui::Image>()->setColor({1, 0.6f, 0.3f, 1});
    b->addComponent<ui::Button>();
    label(b, "Play", 48);
  }
  GameObject* meter = uiElement(canvas, "Meter", {1, 1}, {1, 1}, {-200, -200}, {240, 240});
  auto* m = meter->addComponent<ui::Image>();
  m->image_type = ui::ImageType::Filled;
  m->setFillAmount(0.65f);
  GameObject* view = uiElement(canvas, "List", {1, 0.5f}, {1, 0.5f}, {-250, 0}, {360, 400});
  view->addComponent<ui::Image>();
  view->addComponent<ui::RectMask>();
  auto* scroll = view->addComponent<ui::ScrollRect>();
  // Stretched along the top edge of the view and 1000 high in a view of 400, so the mask has
  // content to cut off.
  GameObject* content = uiElement(view, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 1000});
  scroll->content = content->getComponent<ui::RectTransform>();
  auto* cv = content->addComponent<ui::VerticalLayoutGroup>();
  cv->spacing = 10;
  cv->child_control_width = cv->child_control_height = true;
  for (int i = 0; i < 10; ++i) {
    GameObject* item = uiElement(content, "Item", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
    item->addComponent<ui::Image>()->setColor({0.8f, 0.9f, 1, 1});
    label(item, "Story", 36);
  }
  GameObject* slider = uiElement(canvas, "Slider", {0.5f, 1}, {0.5f, 1}, {0, -60}, {600, 40});
  slider->addComponent<ui::Image>()->setColor({0.5f, 0.5f, 0.5f, 1});
  // The right anchor at 0.5 makes the fill half the slider's width, 300 of 600.
  GameObject* fill = uiElement(slider, "Fill", {0, 0}, {0.5f, 1}, {0, 0}, {0, 0});
  fill->addComponent<ui::Image>()->setColor({0.3f, 0.8f, 0.4f, 1});
}

}  // namespace

// Shared body of the three frame benchmarks; the flags choose which half of the scene is built.
// The window size in the config and the size passed to drawFrame() must agree.
static void runFrames(benchmark::State& state, bool sprites, bool canvas) {
  eng::testing::HeadlessGame::Options o;
  o.startup_routines = false;
  o.tweak = [](EngineConfig& c) {
    c.width = 1280;
    c.height = 720;
  };
  eng::testing::HeadlessGame game(o);
  buildScene(sprites, canvas);
  SDL_Renderer* r = Engine::backend().renderer();
  // Warm-up: texts are laid out once, and sprites that keep their size get resampled copies.
  for (int i = 0; i < 3; ++i) RenderSystem::drawFrame(r, 1280, 720);
  for (auto _ : state) {
    // Only clearing and drawing are timed: no engine step runs here, so updates are not in the
    // figure.
    SDL_RenderClear(r);
    RenderSystem::drawFrame(r, 1280, 720);
  }
}
static void BM_Frame300SpritesAndFullCanvas(benchmark::State& state) { runFrames(state, true, true); }
BENCHMARK(BM_Frame300SpritesAndFullCanvas)->Unit(benchmark::kMillisecond);
// The two halves on their own.
static void BM_Frame300Sprites(benchmark::State& state) { runFrames(state, true, false); }
BENCHMARK(BM_Frame300Sprites)->Unit(benchmark::kMillisecond);
static void BM_FrameFullCanvas(benchmark::State& state) { runFrames(state, false, true); }
BENCHMARK(BM_FrameFullCanvas)->Unit(benchmark::kMillisecond);

static void BM_TextLayoutMixedScripts(benchmark::State& state) {
  text::Style st;
  st.size = 32;
  // With best fit the size is chosen between 10 and 48 to suit the 500x120 box, so the cost of
  // finding it is part of the measurement.
  st.best_fit = true;
  st.min_size = 10;
  st.max_size = 48;
  for (auto _ : state) {
    auto l = text::layout("Happy birthday! С днём рождения! יום הולדת שמח 生日快乐", st, 500, 120);
    benchmark::DoNotOptimize(l.size);
  }
}
BENCHMARK(BM_TextLayoutMixedScripts)->Unit(benchmark::kMillisecond);
