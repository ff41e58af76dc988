/*
 * Runs an engine session for a test: the constructor turns Options into an EngineConfig and starts
 * the engine, the run methods step it frame by frame against game time, and the destructor shuts
 * it down before it removes a temporary data folder.
 */
#include "engine/testing/HeadlessGame.h"

#include <atomic>
#include <random>
#include <unistd.h>

#include "engine/core/Time.h"
#include "engine/testing/AssetRoot.h"

namespace eng::testing {

namespace fs = std::filesystem;

fs::path HeadlessGame::makeTempDir(const std::string& prefix) {
  static std::atomic<int> counter{0};
  fs::path dir = fs::temp_directory_path() /
                 (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // The process id and the counter keep names apart between running tests; this clears what an
  // earlier process with the same id left behind.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

HeadlessGame::HeadlessGame() : HeadlessGame(Options{}) {}

HeadlessGame::HeadlessGame(Options options) : asset_root_(std::move(options.asset_root)) {
  EngineConfig config;
  config.headless = true;
  config.seed = options.seed;
  config.start_scene = options.start_scene;
  config.asset_roots = options.asset_roots;
  if (asset_root_) config.asset_roots.insert(config.asset_roots.begin(), asset_root_->path());
  config.run_startup_routines = options.startup_routines;
  if (options.data_dir.empty()) {
    data_dir_ = makeTempDir("fb-data");
    remove_data_dir_ = !options.keep_data_dir;
  } else {
    data_dir_ = options.data_dir;
  }
  config.data_dir = data_dir_;
  // Runs last, so it can override any setting made above.
  if (options.tweak) options.tweak(config);
  ok_ = Engine::init(config);
}

HeadlessGame::~HeadlessGame() {
  if (ok_) Engine::shutdown();
  if (remove_data_dir_) {
    std::error_code ec;
    fs::remove_all(data_dir_, ec);
  }
}

void HeadlessGame::step(int frames) {
  for (int i = 0; i < frames; ++i) Engine::step();
}

void HeadlessGame::runSeconds(double game_seconds) {
  double end = Time::time() + game_seconds;
  // At time scale 0 game time stands still: the frame budget keeps the loop finite.
  const int budget = static_cast<int>(game_seconds * 60.0 * 4.0) + 10;
  // The 1e-9 keeps a rounding error from adding a frame. For 2 seconds the budget is 490 frames,
  // against 120 at normal speed.
  for (int guard = 0; Time::time() + 1e-9 < end && guard < budget; ++guard) Engine::step();
}

bool HeadlessGame::runUntil(const std::function<bool()>& done, double max_game_seconds) {
  double end = Time::time() + max_game_seconds;
  const int budget = static_cast<int>(max_game_seconds * 60.0 * 4.0) + 10;
  // The condition is tested before the limits, so it can succeed without a step or right after the
  // last allowed frame.
  for (int guard = 0; !done(); ++guard) {
    if (Time::time() >= end || guard >= budget) return false;
    Engine::step();
  }
  return true;
}

}  // namespace eng::testing
