#pragma once
// Platform backends: a desktop window (SDL2) or a headless off-screen target. Only engine code sees
// this header; game code never talks to SDL.

#include <SDL.h>

#include <filesystem>
#include <memory>

#include "engine/core/Engine.h"

namespace eng {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool init(const EngineConfig& config) = 0;
  // Reads platform events into Input and Application.
  virtual void pollEvents() = 0;
  // Seconds that the frame just begun lasts on the engine clock.
  virtual double frameSeconds() = 0;
  virtual SDL_Renderer* renderer() = 0;
  virtual void present() = 0;
  virtual bool headless() const = 0;
  // The surface the renderer draws into, when the engine owns it (off-screen); null otherwise.
  virtual SDL_Surface* targetSurface() { return nullptr; }
  bool closeRequested() const { return close_requested_; }
  // Writes what the renderer holds now (the frame just drawn, before presenting) as a PNG.
  bool capturePng(const std::filesystem::path& file);

 protected:
  bool close_requested_ = false;
};

std::unique_ptr<Backend> makeWindowBackend();
std::unique_ptr<Backend> makeHeadlessBackend();

}  // namespace eng
