#include "engine/render/RenderSystem.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cmath>

#include "engine/core/Backend.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/input/Picking.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/Sprite.h"
#include "engine/text/Fonts.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiSystem.h"

namespace eng {

void RenderSystem::drawCamera(Camera& camera, SDL_Renderer* renderer, int width, int height) {
  Rect pr = camera.pixelRect();
  SDL_Rect clip{static_cast<int>(std::lround(pr.x)), static_cast<int>(std::lround(height - (pr.y + pr.height))),
                static_cast<int>(std::lround(pr.width)), static_cast<int>(std::lround(pr.height))};
  if (clip.w <= 0 || clip.h <= 0) return;
  bool full = clip.x == 0 && clip.y == 0 && clip.w == width && clip.h == height;
  SDL_RenderSetClipRect(renderer, full ? nullptr : &clip);
  if (camera.clear_flags == CameraClear::SolidColor) {
    SDL_Color c = draw::toSdlColor(camera.background_color);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
    SDL_RenderFillRect(renderer, &clip);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  }
  std::vector<Renderer*> list;
  list.reserve(Renderer::all().size());
  for (Renderer* r : Renderer::all()) {
    if (!r->isActiveAndEnabled()) continue;
    int layer = r->gameObject()->layer();
    if (layer < 0 || layer > 31 || !(static_cast<unsigned>(camera.culling_mask) & (1u << layer))) continue;
    list.push_back(r);
  }
  Renderer::sortForCamera(list, camera.transform().position(), camera.forward());
  RenderContext ctx;
  ctx.renderer = renderer;
  ctx.output_width = width;
  ctx.output_height = height;
  ctx.camera = &camera;
  ctx.pixels_per_unit = 1.0f / camera.unitsPerPixel();
  for (Renderer* r : list) r->draw(ctx);
  SDL_RenderSetClipRect(renderer, nullptr);
}

void RenderSystem::drawFrame(SDL_Renderer* renderer, int width, int height) {
  if (!renderer) return;
  draw::beginFrame();
  ui::layoutAll();
  for (Camera* camera : Camera::allCameras()) drawCamera(*camera, renderer, width, height);
  ui::drawCanvases(renderer, width, height);
}

namespace {

void frameSystem() {
  SDL_Renderer* r = Engine::backend().renderer();
  int w = 0, h = 0;
  if (!r || SDL_GetRendererOutputSize(r, &w, &h) != 0) return;
  RenderSystem::drawFrame(r, w, h);
}

// The input layer asks the presentation about drawing order, UI panels and the camera.
void installPickingHooks() {
  picking::setSortKeyProvider([](const GameObject& go) {
    const Renderer* r = go.getComponent<Renderer>();
    if (!r) r = go.getComponentInChildren<Renderer>();
    if (!r) r = go.getComponentInParent<Renderer>();  // a collider on a child of the drawn object
    return r ? picking::SortKey{r->sortingLayerRank(), r->sortingOrder()} : picking::SortKey{};
  });
  picking::setUiBlocker([](Vec2 screen) { return ui::pointerOverUI(screen); });
  auto worldCamera = [] {
    if (Camera* c = Camera::main()) return c;
    auto all = Camera::allCameras();
    return all.empty() ? static_cast<Camera*>(nullptr) : all.front();
  };
  picking::setScreenToWorld([worldCamera](Vec2 screen) {
    if (Camera* c = worldCamera()) {
      // The point of the plane z = 0 under the screen point.
      Ray ray = c->screenPointToRay(screen);
      if (std::fabs(ray.direction.z) > 1e-6f) return ray.at(-ray.origin.z / ray.direction.z);
      return ray.origin;
    }
    float h = static_cast<float>(std::max(1, Screen::height())), w = static_cast<float>(Screen::width());
    return Vec3{(screen.x - w / 2) * 10.8f / h, (screen.y - h / 2) * 10.8f / h, 0};
  });
  picking::setWorldToScreen([worldCamera](Vec3 world) {
    if (Camera* c = worldCamera()) return c->worldToScreenPoint(world).xy();
    float h = static_cast<float>(std::max(1, Screen::height())), w = static_cast<float>(Screen::width());
    return Vec2{world.x * h / 10.8f + w / 2, world.y * h / 10.8f + h / 2};
  });
}

void pointerSystem() {
  ui::layoutAll();
  ui::routePointerEvents();
}

}  // namespace

FB_ENGINE_MODULE(eng::EngineModule{"presentation", 20,
                                   [](const EngineConfig& config) {
                                     // Headless runs draw only the frames they capture: make the
                                     // smooth copies of sprites at once.
                                     draw::setCaching(config.headless && !config.bench && !config.render_every_frame
                                                          ? draw::Caching::Eager
                                                          : draw::Caching::Steady);
                                     if (!TTF_WasInit() && TTF_Init() != 0)
                                       log::error(std::string("Presentation: cannot start the font library: ") +
                                                  TTF_GetError());
                                     SortingLayers::load();
                                     installPickingHooks();
                                     Engine::addSystem(Phase::Input, "ui.pointer", pointerSystem, -1000);
                                     Engine::addSystem(Phase::Render, "render.frame", frameSystem, 0);
                                   },
                                   [] {
                                     ui::resetPointerState();
                                     Sprite::clearCache();
                                     text::Fonts::reset();
                                     releaseSpriteTextures();
                                     SortingLayers::reset();
                                     draw::setCaching(draw::Caching::Steady);
                                     if (TTF_WasInit()) TTF_Quit();
                                   }});

}  // namespace eng
