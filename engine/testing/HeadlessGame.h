#pragma once
// A headless engine session for tests: a temporary data folder, a fixed seed and fixed 1/60 s frames.
//
//   eng::testing::HeadlessGame game;            // starts in "InitScene"
//   game.runSeconds(2.0);
//   game.runUntil([] { return ...; }, 10.0);    // false if 10 game seconds pass first

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace eng::testing {

class AssetRoot;

class HeadlessGame {
 public:
  struct Options {
    std::vector<std::filesystem::path> asset_roots;  // empty: the game's own assets
    // A temporary root that the session owns (engine/testing/AssetRoot.h), searched before
    // `asset_roots` (with none of those, the only root) and removed after the session has shut down.
    std::shared_ptr<const AssetRoot> asset_root;
    std::string start_scene;
    std::uint64_t seed = 1;
    std::filesystem::path data_dir;  // empty: a fresh temporary folder, removed at the end
    bool keep_data_dir = false;
    bool startup_routines = true;  // false: the engine alone, without the framework's start-up
    std::function<void(EngineConfig&)> tweak;
  };
  HeadlessGame();
  explicit HeadlessGame(Options options);
  ~HeadlessGame();
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;

  bool ok() const { return ok_; }
  void step(int frames = 1);
  void runSeconds(double game_seconds);
  // Steps until `done` holds (checked after every frame) or `max_game_seconds` pass.
  bool runUntil(const std::function<bool()>& done, double max_game_seconds);
  const std::filesystem::path& dataDir() const { return data_dir_; }

  // A fresh temporary folder (created), for tests that need files.
  static std::filesystem::path makeTempDir(const std::string& prefix = "fb-test");

 private:
  bool ok_ = false;
  bool remove_data_dir_ = false;
  std::filesystem::path data_dir_;
  std::shared_ptr<const AssetRoot> asset_root_;  // released after the shut-down
};

}  // namespace eng::testing
