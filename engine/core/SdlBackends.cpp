// The two backends: a desktop window that follows the real clock, and a headless off-screen
// target that advances a fixed 1/60 s per frame as fast as it can.

#include <SDL_image.h>

#include <chrono>

#include "engine/core/Backend.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"

namespace eng {

// Reads the renderer's current output back into a temporary surface and saves that as PNG. Without
// a renderer or a usable size it returns false without logging; a failed read or save is logged as
// well.
bool Backend::capturePng(const std::filesystem::path& file) {
  SDL_Renderer* r = renderer();
  if (!r) return false;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(r, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return false;
  bool ok = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, surface->pixels, surface->pitch) == 0;
  std::error_code ec;
  // An error here is not checked by itself: if the folder is still missing, the save below fails
  // and reports it.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  ok = ok && IMG_SavePNG(surface, file.c_str()) == 0;
  SDL_FreeSurface(surface);
  if (!ok) log::error("Engine: cannot write screenshot " + file.string() + ": " + SDL_GetError());
  return ok;
}

namespace {

// Escape and the Android back key give the same Key::Back. Keys without a mapping become
// Key::Other and are not dropped, so each fresh key press reaches Input.
Key mapKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Back;
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN: return Key::Enter;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_F11: return Key::FullScreen;
    case SDLK_PAUSE: return Key::Pause;
    default: return Key::Other;
  }
}

// Passes SDL events on to Input, Application and Screen. Mouse and touch feed the same single
// pointer, in output pixels with the origin at the lower left.
class WindowBackend final : public Backend {
 public:
  ~WindowBackend() override {
    // The renderer draws into the window, so it goes first. The null checks cover an init that
    // stopped halfway.
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  bool init(const EngineConfig& config) override {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // fingers arrive once, as fingers
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      log::error(std::string("Engine: cannot open the display: ") + SDL_GetError());
      return false;
    }
    window_ = SDL_CreateWindow("Four Birthdays", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                               config.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      log::error(std::string("Engine: cannot create the window: ") + SDL_GetError());
      return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Falls back to software drawing where no accelerated renderer can be made; vsync is not
    // requested then, so present() may return without waiting for the display.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
      log::error(std::string("Engine: cannot create a renderer: ") + SDL_GetError());
      return false;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // Needs the renderer, because the size comes from its output, which on a high-density display
    // is larger than the window size in config.
    updateSize();
    float ddpi = 0;
    if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) Screen::setDpi(ddpi);
    // Taken last, so the first frame's time does not include opening the window.
    last_ = std::chrono::steady_clock::now();
    return true;
  }

  void pollEvents() override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: close_requested_ = true; break;
        case SDL_KEYDOWN:
          // A held key counts as one press; the repeats sent by the system are dropped.
          if (e.key.repeat) break;
          // F11 is handled here and still goes on to Input as Key::FullScreen.
          if (e.key.keysym.sym == SDLK_F11) toggleFullScreen();
          Input::feedKey(mapKey(e.key.keysym.sym));
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.button == SDL_BUTTON_LEFT) {
            Input::feedPointerDown(toScreen(e.button.x, e.button.y));
            // The pointer press is fed first, so listeners run after Input has received it. They
            // are called straight from the event loop.
            Input::onPlatformPress().invoke(toScreen(e.button.x, e.button.y));
          }
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.button == SDL_BUTTON_LEFT) Input::feedPointerUp(toScreen(e.button.x, e.button.y));
          break;
        case SDL_MOUSEMOTION: Input::feedPointerMove(toScreen(e.motion.x, e.motion.y)); break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: handleFinger(e.tfinger); break;
        case SDL_WINDOWEVENT: handleWindow(e.window); break;
        default: break;
      }
    }
  }

  // Measures from the previous call, so it should be called once per frame: a second call would
  // return only the short time since the first. The steady clock does not jump when the system
  // time is changed.
  double frameSeconds() override {
    auto now = std::chrono::steady_clock::now();
    double dt = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return dt;
  }

  SDL_Renderer* renderer() override { return renderer_; }
  void present() override { SDL_RenderPresent(renderer_); }
  bool headless() const override { return false; }

 private:
  Vec2 toScreen(int x, int y) const {
    // Window coordinates (top-left origin, logical points) to output pixels with a lower-left origin.
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    float sx = static_cast<float>(Screen::width()) / std::max(1, ww);
    // For an 800x600 window with 1600x1200 output both factors are 2, so a click at (100, 50)
    // becomes (200, 1100). The lower bound of 1 avoids dividing by zero.
    float sy = static_cast<float>(Screen::height()) / std::max(1, wh);
    return {x * sx, Screen::height() - y * sy};
  }
  void handleFinger(const SDL_TouchFingerEvent& f) {
    // The first finger down is the primary pointer until it lifts.
    Vec2 p{f.x * Screen::width(), Screen::height() - f.y * Screen::height()};
    // SDL gives finger positions as fractions of the window, so (0.25, 0.25) on 1600x1200 output
    // is (400, 900). While one finger is held, another has a different id, fails both tests and is
    // ignored.
    if (f.type == SDL_FINGERDOWN && finger_ < 0) {
      finger_ = f.fingerId;
      Input::feedPointerDown(p);
      Input::onPlatformPress().invoke(p);
    } else if (f.fingerId == finger_) {
      if (f.type == SDL_FINGERMOTION) Input::feedPointerMove(p);
      if (f.type == SDL_FINGERUP) {
        Input::feedPointerUp(p);
        finger_ = -1;
      }
    }
  }
  // Minimizing pauses and restoring resumes; focus is reported separately, so a window that is
  // visible but not in front loses focus without being paused.
  void handleWindow(const SDL_WindowEvent& w) {
    switch (w.event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED: updateSize(); break;
      case SDL_WINDOWEVENT_MINIMIZED: Application::feedPause(true); break;
      case SDL_WINDOWEVENT_RESTORED: Application::feedPause(false); break;
      case SDL_WINDOWEVENT_FOCUS_LOST: Application::feedFocus(false); break;
      case SDL_WINDOWEVENT_FOCUS_GAINED: Application::feedFocus(true); break;
      default: break;
    }
  }
  void toggleFullScreen() {
    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Updates Screen at once, without waiting for the size event to be polled.
    updateSize();
  }
  void updateSize() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    // A failed or empty query is ignored, so Screen keeps its last usable size and later
    // conversions do not work with zero.
    if (w > 0 && h > 0) Screen::setSize(w, h);
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_FingerID finger_ = -1;
  std::chrono::steady_clock::time_point last_;
};

// Draws into a memory surface of the configured size. Time and input do not depend on the machine:
// each frame has the same length and no system events are read.
class HeadlessBackend final : public Backend {
 public:
  ~HeadlessBackend() override {
    // The software renderer draws into the surface but does not own it, so both are released here,
    // the renderer first.
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
  }
  bool init(const EngineConfig& config) override {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, config.width, config.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
      log::error(std::string("Engine: cannot create the off-screen target: ") + SDL_GetError());
      return false;
    }
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
      log::error(std::string("Engine: cannot create the software renderer: ") + SDL_GetError());
      return false;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    Screen::setSize(config.width, config.height);
    return true;
  }
  // Nothing is polled, so input in a headless run has to be fed to Input by other code.
  void pollEvents() override {}
  // Sixty calls make one second of engine time, however long they really take.
  double frameSeconds() override { return 1.0 / 60.0; }
  SDL_Renderer* renderer() override { return renderer_; }
  void present() override {}
  bool headless() const override { return true; }
  // The surface still belongs to the backend, so the pointer is valid only as long as the backend
  // lives.
  SDL_Surface* targetSurface() override { return surface_; }

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

}  // namespace

// Both functions return a backend that is not opened yet; init() must succeed before renderer()
// gives something to draw with.
std::unique_ptr<Backend> makeWindowBackend() { return std::make_unique<WindowBackend>(); }
std::unique_ptr<Backend> makeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace eng
