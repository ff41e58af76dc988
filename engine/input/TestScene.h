#pragma once
// Test support for the input and physics tests: a headless session of the engine alone (without
// the framework's start-up) whose asset root is a fresh folder holding only an "InitScene" made
// from the given JSON objects.

#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/testing/HeadlessGame.h"

namespace eng::testing {

inline HeadlessGame::Options sceneOptions(const nlohmann::json& objects = nlohmann::json::array()) {
  auto root = HeadlessGame::makeTempDir("fb-input-assets");
  std::filesystem::create_directories(root / "scenes");
  std::filesystem::create_directories(root / "resources");
  std::ofstream(root / "scenes" / "build.json") << R"({"scenes": ["InitScene"]})";
  std::ofstream(root / "scenes" / "InitScene.json") << nlohmann::json{{"objects", objects}}.dump();
  HeadlessGame::Options o;
  o.asset_roots = {root};
  o.startup_routines = false;
  return o;
}

}  // namespace eng::testing
