/*
 * Puts a frame together and ties drawing, pointer input and image loading to the engine. Each
 * frame the render system takes the backend's renderer and output size; drawFrame then chooses the
 * pixel target, clears, lays out the interface, draws the cameras and after them the canvases, and
 * finishes the pixel draws. The module's start function sets up fonts, layers, the image loading
 * hook and the systems. Its stop function undoes this in a fixed order, because image pixels,
 * textures and fonts depend on state that later steps take away.
 */
#include "engine/render/RenderSystem.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cmath>

#include "engine/core/Backend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Workers.h"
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
  // The camera's rectangle has its origin at the bottom left, SDL's at the top left. With a height
  // of 1080, a viewport at y 0 that is 540 high gets the top edge 1080 - (0 + 540) = 540, the
  // lower half of the output.
  SDL_Rect clip{static_cast<int>(std::lround(pr.x)), static_cast<int>(std::lround(height - (pr.y + pr.height))),
                static_cast<int>(std::lround(pr.width)), static_cast<int>(std::lround(pr.height))};
  if (clip.w <= 0 || clip.h <= 0) return;
  bool full = clip.x == 0 && clip.y == 0 && clip.w == width && clip.h == height;
  SDL_RenderSetClipRect(renderer, full ? nullptr : &clip);
  if (camera.clear_flags == CameraClear::SolidColor) {
    SDL_Color c = draw::toSdlColor(camera.background_color);
    // A false result means that the pixel loops did not take the fill, so it is drawn as a
    // rectangle instead. With other clear flags the viewport keeps what is already there.
    if (!draw::fillPixels(renderer, clip, c))
      draw::fillRect(renderer, SDL_FRect{static_cast<float>(clip.x), static_cast<float>(clip.y),
                                         static_cast<float>(clip.w), static_cast<float>(clip.h)},
                     c, false);
  }
  // A separate list, because sorting the registry itself would break the slot number each renderer
  // keeps for its removal.
  std::vector<Renderer*> list;
  list.reserve(Renderer::all().size());
  for (Renderer* r : Renderer::all()) {
    if (!r->isActiveAndEnabled()) continue;
    int layer = r->gameObject()->layer();
    // The range is tested before the shift, since shifting a 32-bit value by a negative count or
    // by 32 and more is undefined. Layer 5, for example, tests the mask bit with value 32.
    if (layer < 0 || layer > 31 || !(static_cast<unsigned>(camera.culling_mask) & (1u << layer))) continue;
    list.push_back(r);
  }
  Renderer::sortForCamera(list, camera.transform().position(), camera.forward());
  RenderContext ctx;
  ctx.renderer = renderer;
  ctx.output_width = width;
  ctx.output_height = height;
  ctx.camera = &camera;
  // With 0.01 units to a pixel this gives 100 pixels to a unit.
  ctx.pixels_per_unit = 1.0f / camera.unitsPerPixel();
  for (Renderer* r : list) r->draw(ctx);
  // Without this the next draws, such as the canvases, would be cut to this camera's viewport.
  SDL_RenderSetClipRect(renderer, nullptr);
}

void RenderSystem::drawFrame(SDL_Renderer* renderer, int width, int height, const SDL_Color* clear) {
  if (!renderer) return;
  // Drawn by our own pixel loops when the frame goes into the engine's off-screen surface.
  SDL_Surface* target = nullptr;
  // Only the backend's own renderer goes with its surface; drawing with any other renderer leaves
  // the target null.
  if (Engine::running() && Engine::backend().renderer() == renderer) target = Engine::backend().targetSurface();
  draw::setPixelTarget(renderer, draw::pixelLoops() ? target : nullptr);
  draw::beginFrame();
  // Into a pixel target the clear waits with the other draws (and costs nothing where an opaque
  // background covers it).
  if (clear && !draw::fillPixels(renderer, SDL_Rect{0, 0, width, height}, *clear)) {
    draw::rendererDraws(renderer);
    SDL_SetRenderDrawColor(renderer, clear->r, clear->g, clear->b, clear->a);
    SDL_RenderClear(renderer);
  }
  // The pointer system lays out too, but the canvases must be drawn from the interface as it
  // stands now.
  ui::layoutAll();
  for (Camera* camera : Camera::allCameras()) drawCamera(*camera, renderer, width, height);
  ui::drawCanvases(renderer, width, height);
  // Comes after the last draw, because draws into a pixel target are held back instead of being
  // carried out at once.
  draw::finishPixels();
}

namespace {

// Time a waiting load's frame may spend making the textures of the scene's images.
constexpr double kTextureMsPerFrame = 4;
// Time a frame may spend freeing the pixels of images gone.
constexpr double kFreeMsPerFrame = 2;

void frameSystem() {
  SDL_Renderer* r = Engine::backend().renderer();
  int w = 0, h = 0;
  // Without a renderer or a known output size the frame is skipped.
  if (!r || SDL_GetRendererOutputSize(r, &w, &h) != 0) return;
  RenderSystem::drawFrame(r, w, h, &RenderSystem::kFrameClear);
}

// The module's start and stop functions capture nothing, so the token that one stores and the
// other needs for removal lives here.
EventToken& spriteReleaseToken() {
  static EventToken token = 0;
  return token;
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
                                     // Started only if nobody has done so yet. A failure is logged
                                     // and the rest of the module still starts.
                                     if (!TTF_WasInit() && TTF_Init() != 0)
                                       log::error(std::string("Presentation: cannot start the font library: ") +
                                                  TTF_GetError());
                                     SortingLayers::load();
                                     // A scene's images are decoded on the workers while it loads,
                                     // and their textures made a few at a time in the frames it
                                     // waits for them; those of the scene before go once nothing
                                     // holds them.
                                     SceneFileLoader::setPrepareHook(
                                         "sprites", [](const nlohmann::json& file) { Sprite::prefetchNamedIn(file); },
                                         [] {
                                           // Asked in a step of its own, so that images already
                                           // decoded get their textures while others are still
                                           // being decoded. When there is no renderer or the frame
                                           // goes into a pixel target, the texture step reports
                                           // true at once and this value alone decides.
                                           const bool decoded = Sprite::prefetchesDone();
                                           return Sprite::makePrefetchedTextures(Engine::backend().renderer(),
                                                                                 kTextureMsPerFrame) &&
                                                  decoded;
                                         });
                                     spriteReleaseToken() = SceneManager::sceneLoaded().add(
                                         [](Scene&, const std::string&) { Sprite::releaseUnused(); });
                                     // On a real clock their pixels are freed over the next frames.
                                     Sprite::setParkFreedPixels(SceneManager::spreadLoads());
                                     // Each call frees at least one waiting image, even a slow
                                     // one, so the list always shrinks. With parking off the list
                                     // is empty and this does nothing.
                                     Engine::addSystem(Phase::EndOfFrame, "sprites.free",
                                                       [] { Sprite::freeParkedPixels(kFreeMsPerFrame); });
                                     Engine::addSystem(Phase::Input, "ui.pointer", pointerSystem, -1000);
                                     Engine::addSystem(Phase::Render, "render.frame", frameSystem, 0);
                                   },
                                   [] {
                                     // The hook goes first, so that no load queues new decodes
                                     // while the rest is taken down.
                                     SceneFileLoader::setPrepareHook("sprites", nullptr);
                                     SceneManager::sceneLoaded().remove(spriteReleaseToken());
                                     Workers::drain();
                                     ui::resetPointerState();
                                     Renderer::clearRegistry();
                                     Sprite::clearCache();
                                     // Must follow clearCache: images destroyed there are still
                                     // parked, and turning parking off frees them all now, on this
                                     // thread and with no time limit.
                                     Sprite::setParkFreedPixels(false);
                                     text::Fonts::reset();
                                     // Only raises the renderer generation. Images that are still
                                     // held then see their textures as outdated and no longer pass
                                     // them to SDL, so this has to come after the frees above,
                                     // which do destroy them.
                                     releaseSpriteTextures();
                                     draw::setPixelTarget(nullptr, nullptr);
                                     draw::setPixelLoops(true);
                                     SortingLayers::reset();
                                     draw::setCaching(draw::Caching::Steady);
                                     // Fonts have to be closed before their library stops, hence
                                     // after the font reset. The test covers a start in which the
                                     // library failed to come up.
                                     if (TTF_WasInit()) TTF_Quit();
                                   }});

}  // namespace eng
