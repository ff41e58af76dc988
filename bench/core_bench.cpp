// Engine core figures: frame dispatch over a populated scene, and reading a large scene file.

#include <benchmark/benchmark.h>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/core/World.h"
#include "engine/testing/HeadlessGame.h"

namespace {

struct Spinner : eng::Component {
  float angle = 0, speed = 1;
  void update() override { angle += speed * 0.016f; }
};
struct Counter : eng::Component {
  int frames = 0;
  void update() override { ++frames; }
  // Adding 0 leaves the count alone; the override is here so that the late pass has a body to
  // call.
  void lateUpdate() override { frames += 0; }
};
// Overrides nothing, so a third of the components in the scene have no update of their own.
struct Idle : eng::Component {};

eng::testing::HeadlessGame::Options engineOnly() {
  eng::testing::HeadlessGame::Options o;
  o.startup_routines = false;
  return o;
}

}  // namespace

// The names registered here are the "type" strings that the scene file benchmark writes, and
// `speed` is the field it sets to 2.0.
FB_COMPONENT(Spinner, "BenchSpinner") { r.field("speed", &Spinner::speed); }
FB_COMPONENT(Counter, "BenchCounter") {}
FB_COMPONENT(Idle, "BenchIdle") {}

// Update dispatch of a scene of 500 objects with 3 components each (aim: under 0.1 ms a frame).
static void BM_UpdateDispatch500Objects(benchmark::State& state) {
  eng::testing::HeadlessGame game(engineOnly());
  for (int i = 0; i < 500; ++i) {
    eng::GameObject* go = eng::GameObject::create("Object" + std::to_string(i));
    go->addComponent<Spinner>();
    go->addComponent<Counter>();
    go->addComponent<Idle>();
  }
  // One full step before the timed loop keeps first-frame work out of the figure.
  game.step();
  // The world's passes are called directly instead of game.step(), so the rest of a frame is not
  // measured.
  for (auto _ : state) {
    eng::World::runStarts();
    eng::World::update();
    eng::World::runInvokes();
    eng::World::tickSequences(false);
    eng::World::lateUpdate();
  }
  // 500 objects with 3 components make 1,500 items per iteration; the idle ones are counted too.
  state.SetItemsProcessed(state.iterations() * 1500);
}
BENCHMARK(BM_UpdateDispatch500Objects)->Unit(benchmark::kMicrosecond);

// Loading a 500-object scene file (aim: under 20 ms).
static void BM_Load500ObjectSceneFile(benchmark::State& state) {
  eng::testing::HeadlessGame game(engineOnly());
  nlohmann::json objects = nlohmann::json::array();
  for (int i = 0; i < 500; ++i) {
    objects.push_back({{"name", "Object" + std::to_string(i)},
                       {"position", {i * 0.1, 1.0}},
                       {"components",
                        {{{"type", "BenchSpinner"}, {"speed", 2.0}}, {{"type", "BenchCounter"}}, {{"type", "BenchIdle"}}}}});
  }
  nlohmann::json file = {{"objects", objects}};
  // The text is made once, outside the loop. Each iteration parses it again, so the figure holds
  // both the JSON parsing and the building of the scene.
  std::string text = file.dump();
  for (auto _ : state) {
    auto parsed = nlohmann::json::parse(text);
    auto scene = eng::SceneFileLoader::buildSceneFromJson("Bench", parsed, "bench.json");
    benchmark::DoNotOptimize(scene->rootCount());
  }
}
BENCHMARK(BM_Load500ObjectSceneFile)->Unit(benchmark::kMillisecond);


