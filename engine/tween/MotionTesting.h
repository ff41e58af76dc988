#pragma once
// A headless engine session for the motion tests: an empty start scene and a resources folder that
// the test fills with clips, controllers and timelines.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/testing/AssetRoot.h"
#include "engine/testing/HeadlessGame.h"

namespace eng::motion_testing {

class Session {
 public:
  Session() : root_("fb-motion") { root_.initScene(); }
  // Resources must be written before start() (or before their first load).
  void resource(const std::string& path, const nlohmann::json& j) { root_.writeJson("resources/" + path + ".json", j); }
  void resourceText(const std::string& path, const std::string& text) { root_.write("resources/" + path + ".json", text); }
  bool start() {
    game_ = std::make_unique<testing::HeadlessGame>(root_.options());
    return game_->ok();
  }
  testing::HeadlessGame& game() { return *game_; }
  void step(int frames = 1) { game_->step(frames); }
  void run(double game_seconds) { game_->runSeconds(game_seconds); }

 private:
  testing::AssetRoot root_;  // outlives the session on it
  std::unique_ptr<testing::HeadlessGame> game_;
};

}  // namespace eng::motion_testing
