#pragma once
// The frame loop and its configuration. Other engine modules plug into the loop as named systems
// of a phase; the framework registers its start-up routines here.
//
// Frame order:
//   FrameStart   time advances, platform events, queued input becomes this frame's input,
//                application pause/focus events are delivered
//   (starts)     start() of components enabled since the last frame
//   (fixed)      for each fixed step due: fixedUpdate() of components, then the FixedStep systems
//   Input        gesture and UI routing systems
//   (update)     update() of components
//   (invokes)    named delayed calls that are due
//   (sequences)  timed sequences whose waits are over
//   Animation    tweens and animation controllers
//   (late)       lateUpdate() of components
//   Render       drawing (world cameras, then canvases); screenshots
//   EndOfFrame   end-of-frame sequences, then destruction of objects marked this frame,
//                then a requested scene load

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Macros.h"

namespace eng {

struct EngineConfig {
  bool headless = false;
  int width = 1280, height = 720;
  std::string start_scene;   // --scene: after start-up, go there instead of the first scene
  double max_seconds = -1;   // --seconds (game time)
  std::int64_t max_frames = -1;
  std::string until_scene;   // --until-scene
  std::string autoplay;      // --autoplay[=MODE] ("" when off)
  int story = -1;            // --story (kCircusStory for "circus")
  static constexpr int kCircusStory = 4;
  std::filesystem::path screenshot, storyboard, trace, audio_out;
  bool bench = false;
  bool stats = false;        // --stats: the --bench figures at exit, drawing only what a run would draw
  std::filesystem::path data_dir;
  std::uint64_t seed = 1;
  std::vector<std::filesystem::path> asset_roots;  // folders holding resources/ and scenes/
  bool render_every_frame = false;                 // headless renders only frames that are captured
  bool run_startup_routines = true;                // engine-only tests turn the framework's routines off
  std::string host_ads = "capped";                 // --host-ads: what the publisher host's stand-in shows
  std::map<std::string, std::string, std::less<>> options;  // options registered by the game (CommandLine)
};

enum class Phase { FrameStart, FixedStep, Input, Animation, Render, EndOfFrame };

// A module of the engine (audio, presentation, physics, ...): set up once the engine has its
// configuration and backends, shut down when the engine stops. Registered statically.
struct EngineModule {
  std::string name;
  int order = 0;  // lower first at set-up, reverse at shut-down
  std::function<void(const EngineConfig&)> init;
  std::function<void()> shutdown;
};

class Backend;

class Engine {
 public:
  // Sets up backends, data folder, preferences, trace and modules, loads "InitScene" (running the
  // start-up routines before its objects wake). False when the engine cannot run (logged).
  static bool init(const EngineConfig& config);
  // One frame. False once the run should end.
  static bool step();
  // Frames until the end of the run; the process exit code.
  static int run();
  static void shutdown();
  static bool running();

  static const EngineConfig& config();
  static Backend& backend();
  static std::filesystem::path dataDir();

  // Ends the run after this frame with the exit code.
  static void requestQuit(int exit_code = 0);
  // Something the run's time limit (--seconds) must not cut short: while `busy` holds at the limit,
  // the run goes on, for at most `grace_seconds` more of game time. Cleared by init and shutdown.
  static void holdTimeLimitWhile(std::function<bool()> busy, double grace_seconds);
  static int exitCode();
  // The exit code of a run in which any scene of the build failed to load.
  static constexpr int kExitSceneLoadFailed = 6;

  static void addSystem(Phase phase, std::string name, std::function<void()> system, int order = 0);
  static void removeSystem(std::string_view name);
  static bool registerModule(EngineModule module);
  // Routines run once per process run, before the first scene's objects wake (ascending order).
  static bool registerStartupRoutine(std::string name, int order, std::function<void()> routine);

  // The scene loader tells the engine about every switch request (for --until-scene) and whether it
  // took charge of --scene.
  static void notifySwitchRequest(std::string_view scene);
  static void claimStartScene();
  // With --storyboard: a picture of the screen `delay` seconds of real time from now, captioned
  // `caption` (something that is not a scene of its own, such as an ad over the game).
  static void requestStoryboardShot(std::string caption, double delay = 0.5);
  // With --storyboard: whether a shot is still to be taken, and how many were taken in this run.
  static bool storyboardShotsPending();
  static std::size_t storyboardShotCount();

  // For the scripted child and other drivers that want a say every frame.
  using FrameHook = std::function<void()>;
  static void setAutoplayDriver(std::function<bool(const EngineConfig&)> factory);
  static bool autoplayAvailable();

  // Bench figures.
  struct FrameStats {
    std::vector<double> update_ms, render_ms;
    double first_frame_ms = 0;
    // Process start to the end of the first frame of the first scene after "InitScene".
    double first_scene_frame_ms = 0;
  };
  static const FrameStats& stats();
};

#define FB_ENGINE_MODULE(...) \
  [[maybe_unused]] static const bool FB_CONCAT(fb_module_, __COUNTER__) = ::eng::Engine::registerModule(__VA_ARGS__)

}  // namespace eng
