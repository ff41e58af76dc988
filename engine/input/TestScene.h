#pragma once
// Test support for the input and physics tests: a headless session of the engine alone (without
// the framework's start-up) whose asset root is a fresh folder holding only an "InitScene" made
// from the given JSON objects; the session removes the folder when it ends. And square tap targets.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/physics/Physics2D.h"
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

// A square tap target: an object at `at` with a 2D box collider `size` world units on a side.
inline GameObject* spot(const std::string& name, Vec3 at, float size) {
  GameObject* g = GameObject::create(name);
  g->transform().setPosition(at);
  g->addComponent<BoxCollider2D>()->size = {size, size};
  return g;
}

}  // namespace eng::testing
