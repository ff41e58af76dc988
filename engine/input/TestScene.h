#pragma once
// Test support for the input and physics tests: a headless session of the engine alone (without
// the framework's start-up) whose asset root is a fresh folder holding only an "InitScene" made
// from the given JSON objects; the session removes the folder when it ends.

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/testing/AssetRoot.h"
#include "engine/testing/HeadlessGame.h"

namespace eng::testing {

inline HeadlessGame::Options sceneOptions(const nlohmann::json& objects = nlohmann::json::array()) {
  auto root = std::make_shared<AssetRoot>("fb-input-assets");
  root->initScene(objects);
  HeadlessGame::Options o;
  o.asset_root = std::move(root);
  o.startup_routines = false;
  return o;
}

}  // namespace eng::testing
