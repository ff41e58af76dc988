#pragma once
// A headless engine session for the motion tests: an empty start scene and a resources folder that
// the test fills with clips, controllers and timelines.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/testing/HeadlessGame.h"

namespace eng::motion_testing {

class Session {
 public:
  Session() : root_(testing::HeadlessGame::makeTempDir("fb-motion")) {
    write("scenes/build.json", R"({"scenes": ["InitScene"]})");
    write("scenes/InitScene.json", R"({"objects": []})");
    std::filesystem::create_directories(root_ / "resources");
  }
  ~Session() {
    game_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // Resources must be written before start() (or before their first load).
  void resource(const std::string& path, const nlohmann::json& j) { write("resources/" + path + ".json", j.dump()); }
  void resourceText(const std::string& path, const std::string& text) { write("resources/" + path + ".json", text); }
  bool start() {
    testing::HeadlessGame::Options o;
    o.asset_roots = {root_};
    game_ = std::make_unique<testing::HeadlessGame>(o);
    return game_->ok();
  }
  testing::HeadlessGame& game() { return *game_; }
  void step(int frames = 1) { game_->step(frames); }
  void run(double game_seconds) { game_->runSeconds(game_seconds); }

 private:
  void write(const std::string& rel, const std::string& text) {
    auto p = root_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  std::filesystem::path root_;
  std::unique_ptr<testing::HeadlessGame> game_;
};

}  // namespace eng::motion_testing
