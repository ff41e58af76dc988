// Input and physics figures: picking under a crowded point, and fixed steps of a room of balloons.

#include <benchmark/benchmark.h>

#include "engine/core/GameObject.h"
#include "engine/input/Picking.h"
#include "engine/physics/Physics2D.h"
#include "engine/testing/HeadlessGame.h"

namespace {

eng::testing::HeadlessGame::Options engineOnly() {
  eng::testing::HeadlessGame::Options o;
  o.startup_routines = false;
  return o;
}

}  // namespace

// Topmost pick among 200 colliders, 50 of them under the point (aim: well under 0.1 ms).
static void BM_PickTopmostOf200(benchmark::State& state) {
  eng::testing::HeadlessGame game(engineOnly());
  for (int i = 0; i < 200; ++i) {
    auto* g = eng::GameObject::create("c" + std::to_string(i));
    g->transform().setPosition({static_cast<float>(i % 4) * 3.0f, 0, static_cast<float>(i % 7)});
    g->addComponent<eng::BoxCollider2D>()->size = {2, 2};
  }
  game.step();
  for (auto _ : state) benchmark::DoNotOptimize(eng::picking::topmostAt({0.5f, 0.5f}));
}
BENCHMARK(BM_PickTopmostOf200);

// One fixed step with 60 dynamic balloons and 20 trigger spots (aim: under 0.2 ms).
static void BM_PhysicsStep60Balloons(benchmark::State& state) {
  eng::testing::HeadlessGame game(engineOnly());
  for (int i = 0; i < 60; ++i) {
    auto* g = eng::GameObject::create("balloon");
    g->transform().setPosition({static_cast<float>(i % 10) - 5, static_cast<float>(i / 10), 0});
    auto* rb = g->addComponent<eng::Rigidbody2D>();
    rb->gravityScale = (i % 2 ? 0.05f : -0.05f);
    g->addComponent<eng::CircleCollider2D>()->radius = 0.4f;
  }
  for (int i = 0; i < 20; ++i) {
    auto* g = eng::GameObject::create("spot");
    g->transform().setPosition({static_cast<float>(i) - 10, 4, 0});
    auto* b = g->addComponent<eng::BoxCollider2D>();
    b->isTrigger = true;
  }
  game.step();
  for (auto _ : state) eng::Physics2D::simulate(0.02f);
}
BENCHMARK(BM_PhysicsStep60Balloons);
