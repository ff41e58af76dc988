#pragma once
// Test support: a headless engine session of a given output size with its own asset folder, and
// helpers to write PNG sprites and read back pixels of the drawn frame.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Backend.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/testing/AssetRoot.h"

namespace eng::testing {

class PresentationSession {
 public:
  explicit PresentationSession(int width = 1280, int height = 720, const std::string& tag = "present")
      : assets_("fb-" + tag), data_(HeadlessGame::makeTempDir("fb-" + tag + "-data")) {
    assets_.initScene();
    std::filesystem::create_directories(assets_ / "resources/Sprites");
    config_.headless = true;
    config_.width = width;
    config_.height = height;
    config_.data_dir = data_;
    config_.asset_roots = {assets_.path()};
  }
  ~PresentationSession() {
    if (Engine::running()) Engine::shutdown();
    std::error_code ec;
    std::filesystem::remove_all(data_, ec);
  }
  const std::filesystem::path& assets() const { return assets_.path(); }
  std::filesystem::path resources() const { return assets_ / "resources"; }
  EngineConfig& config() { return config_; }

  bool start() { return Engine::init(config_); }

  // Writes a solid-colour PNG (or a two-colour one split down the middle) under resources/.
  void writeSprite(const std::string& path, int w, int h, Uint32 left_argb, Uint32 right_argb,
                   const nlohmann::json& sidecar = nullptr) {
    auto file = resources() / (path + ".png");
    std::filesystem::create_directories(file.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    auto* px = static_cast<Uint32*>(s->pixels);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[y * (s->pitch / 4) + x] = x < w / 2 ? left_argb : right_argb;
    IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
    if (!sidecar.is_null()) std::ofstream(resources() / (path + ".json")) << sidecar.dump();
  }

  // Draws the frame now and reads a pixel (lower-left origin), as 0xAARRGGBB.
  static void drawNow() {
    SDL_Renderer* r = Engine::backend().renderer();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    RenderSystem::drawFrame(r, w, h);
  }
  static Uint32 pixel(int x, int y_from_bottom) {
    SDL_Renderer* r = Engine::backend().renderer();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    SDL_Rect rect{x, h - 1 - y_from_bottom, 1, 1};
    Uint32 out = 0;
    SDL_RenderReadPixels(r, &rect, SDL_PIXELFORMAT_ARGB8888, &out, 4);
    return out;
  }

 private:
  AssetRoot assets_;
  std::filesystem::path data_;
  EngineConfig config_;
};

// Colour channels of 0xAARRGGBB compared with a tolerance.
inline ::testing::AssertionResult colorNear(Uint32 actual, Uint32 expected, int tolerance = 6) {
  for (int shift = 0; shift <= 16; shift += 8) {
    int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tolerance) {
      char buf[80];
      std::snprintf(buf, sizeof buf, "pixel %08X, expected %08X", actual, expected);
      return ::testing::AssertionFailure() << buf;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace eng::testing
