// Motion figures: a frame of 2,000 running tweens and 100 animated characters (aim: under 0.3 ms).

#include <benchmark/benchmark.h>

#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFile.h"
#include "engine/tween/MotionTesting.h"
#include "engine/tween/Tween.h"

namespace {

// The receiver of the "Step" events in the idle and walk clips; each character carries one, so
// firing events is part of the measured work.
struct StepCounter : eng::Component {
  int steps = 0;
  void Step() { ++steps; }
};

// The trigger names "walk" and "exit" are the ones the benchmark sets by hand, and the clip names
// must match the resource names given to the session in Scene().
const char* kController = R"({
  "parameters": [{"name": "walk"}, {"name": "exit"}],
  "states": [{"name": "idle", "clip": "Bench/idle"}, {"name": "walk", "clip": "Bench/walk"}],
  "transitions": [{"from": "idle", "to": "walk", "conditions": ["walk"]},
                  {"from": "walk", "to": "idle", "conditions": ["exit"]}]})";
// Eight curves over a rig of body parts, like a character's idle and walk.
const char* kIdle = R"({"length": 2, "loop": true, "curves": [
  {"path": "Body", "property": "position.y", "keys": [[0, 0], [1, 0.05], [2, 0]]},
  {"path": "Body/Head", "property": "rotation", "interpolation": "smooth", "keys": [[0, -3], [1, 3], [2, -3]]},
  {"path": "Body/ArmL", "property": "rotation", "keys": [[0, 5], [1, -5], [2, 5]]},
  {"path": "Body/ArmR", "property": "rotation", "keys": [[0, -5], [1, 5], [2, -5]]},
  {"path": "Body/Head/EyesClosed", "property": "active", "keys": [[0, false], [1.8, true], [1.9, false]]},
  {"path": "Body/Head/Mouth", "property": "scale", "keys": [[0, 1], [1, 1.1], [2, 1]]},
  {"path": "Body/LegL", "property": "rotation", "keys": [[0, 0], [2, 0]]},
  {"path": "Body/LegR", "property": "rotation", "keys": [[0, 0], [2, 0]]}],
  "events": [{"time": 1.0, "function": "Step"}]})";
// Six curves to the idle clip's eight: the eyes and the mouth have none here. It is also shorter,
// 0.6 s against 2 s, with two events per loop instead of one, the second exactly at the clip's
// end.
const char* kWalk = R"({"length": 0.6, "loop": true, "curves": [
  {"path": "Body", "property": "position.y", "keys": [[0, 0], [0.3, 0.1], [0.6, 0]]},
  {"path": "Body/Head", "property": "rotation", "keys": [[0, -2], [0.3, 2], [0.6, -2]]},
  {"path": "Body/ArmL", "property": "rotation", "keys": [[0, 20], [0.3, -20], [0.6, 20]]},
  {"path": "Body/ArmR", "property": "rotation", "keys": [[0, -20], [0.3, 20], [0.6, -20]]},
  {"path": "Body/LegL", "property": "rotation", "keys": [[0, -15], [0.3, 15], [0.6, -15]]},
  {"path": "Body/LegR", "property": "rotation", "keys": [[0, 15], [0.3, -15], [0.6, 15]]}],
  "events": [{"time": 0.3, "function": "Step"}, {"time": 0.6, "function": "Step"}]})";
// The names of the children spell the paths the curves use, such as "Body/Head/Mouth"; renaming
// one here without changing the clips would leave its curve without a target.
const char* kCharacter = R"({"name": "Kid",
  "components": [{"type": "Animator", "controller": "Bench/Kid"}, {"type": "MotionBenchStepCounter"}],
  "children": [{"name": "Body", "children": [
    {"name": "Head", "children": [{"name": "EyesClosed"}, {"name": "Mouth"}]},
    {"name": "ArmL"}, {"name": "ArmR"}, {"name": "LegL"}, {"name": "LegR"}]}]})";

// Builds the whole load in its constructor. `ok` stays false if the session does not start or the
// tween count is off, and both benchmarks check it before they time anything.
struct Scene {
  // Declared before `session` and so destroyed after it: the pointers held by the tweens stay
  // valid for as long as the session lives. Entries are picked by the tween's own index, so the
  // value tweens drive 4, 9, 14 and so on.
  std::vector<float> values = std::vector<float>(1900, 0.0f);  // fixed size: the tweens keep pointers
  eng::motion_testing::Session session;
  std::vector<eng::Animator*> animators;
  bool ok = false;
  Scene() {
    session.resourceText("Bench/Kid", kController);
    session.resourceText("Bench/idle", kIdle);
    session.resourceText("Bench/walk", kWalk);
    session.resourceText("Bench/Character", kCharacter);
    if (!session.start()) return;
    using namespace eng::tween;
    // 2,000 running tweens of every common kind, 100 of them in 50 sequences.
    for (int i = 0; i < 1900; ++i) {
      eng::GameObject* go = eng::GameObject::create("T" + std::to_string(i));
      // Durations run from 0.5 s (i % 7 == 0) to 2 s (i % 7 == 6). As 5 and 7 share no factor,
      // each kind of tween below gets all seven durations, and the turns of the loops are spread
      // over many frames.
      float d = 0.5f + static_cast<float>(i % 7) * 0.25f;
      switch (i % 5) {
        case 0: moveLocal(go, {3, 2, 0}, d).loops(-1, LoopType::Yoyo); break;
        case 1: moveY(go, -1, d).ease(Ease::OutBack, 4).loops(-1, LoopType::Yoyo); break;
        case 2: scale(go, 1.3f, d).ease(Ease::OutBounce).loops(-1, LoopType::Yoyo); break;
        case 3: rotateLocal(go, {0, 0, 90}, d).ease(Ease::InOutSine).loops(-1, LoopType::Restart); break;
        case 4: {
          float* box = &values[static_cast<std::size_t>(i)];
          // The lambdas copy the pointer, not the loop's variable, so they may outlive this
          // iteration.
          value(go, [box] { return *box; }, [box](float v) { *box = v; }, 100, d).loops(-1, LoopType::Yoyo);
          break;
        }
      }
    }
    for (int i = 0; i < 50; ++i) {
      eng::GameObject* go = eng::GameObject::create("S" + std::to_string(i));
      Sequence s = sequence();
      // Each sequence holds a move out, a scale beside it, an empty callback and the move back.
      s.append(moveLocalX(go, 2, 0.5f)).join(scale(go, 1.2f, 0.25f)).appendCallback([] {}).append(moveLocalX(go, 0, 0.5f));
      s.loops(-1, LoopType::Restart);
    }
    auto tmpl = eng::Resources::loadTemplate("Bench/Character");
    for (int i = 0; i < 100; ++i) {
      eng::GameObject* kid = eng::instantiate(tmpl);
      // A grid ten wide: character 37 stands at (7, 3).
      kid->transform().setLocalPosition({static_cast<float>(i % 10), static_cast<float>(i / 10), 0});
      animators.push_back(kid->getComponent<eng::Animator>());
      // Odd characters are sent walking, so the load starts with 50 in each of the two states.
      if (i % 2) animators.back()->setTrigger("walk");
    }
    // Two frames let the new objects and triggers settle before the count is taken.
    session.step(2);
    // A sequence counts as one, whatever it holds. A tween that failed to start or has already
    // ended makes the count differ, and the benchmark is then skipped instead of timing a smaller
    // load.
    ok = activeCount() == 1950;  // 1,900 tweens and 50 sequences holding 100 more
  }
};

}  // namespace

FB_COMPONENT(StepCounter, "MotionBenchStepCounter") { r.method("Step", &StepCounter::Step); }

// The motion systems alone: every tween and every animator, one frame's worth.
static void BM_Motion2000Tweens100Characters(benchmark::State& state) {
  Scene scene;
  if (!scene.ok) {
    state.SkipWithError("the motion scene did not start");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    eng::tween::updateAll();
    eng::anim::updateAll();
    // Characters switch between idle and walk now and then, as scripts make them.
    if (++n % 30 == 0) {
      // One character switches every 30 iterations, in turn: n = 30 picks number 1, n = 60 number
      // 2, and n = 3000 wraps round to number 0.
      auto* a = scene.animators[static_cast<std::size_t>(n / 30) % scene.animators.size()];
      // Picks the trigger that leads out of the state the character is in, so the switches go on
      // for as long as the loop runs.
      a->setTrigger(a->isState("walk") ? "exit" : "walk");
    }
  }
  state.counters["tweens"] = static_cast<double>(eng::tween::activeCount());
}
BENCHMARK(BM_Motion2000Tweens100Characters)->Unit(benchmark::kMicrosecond);

// A whole headless frame of that scene (the engine's own dispatch over 2,950 objects included).
static void BM_MotionSceneFrame(benchmark::State& state) {
  Scene scene;
  if (!scene.ok) {
    state.SkipWithError("the motion scene did not start");
    return;
  }
  for (auto _ : state) eng::Engine::step();
}
BENCHMARK(BM_MotionSceneFrame)->Unit(benchmark::kMicrosecond);
