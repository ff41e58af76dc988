// The scripted child in the baking scenes: taps the ingredients in the order asked, stirs with the
// spoon, taps the bowl; drags every candle and decoration onto the cake and draws the cream line.
// The kitchen and the oven are watched.

#include "engine/core/Scene.h"
#include "framework/SceneLoader.h"
#include "game/autoplay/ScriptedChild.h"
#include "game/scenes/baking/Baking.h"

namespace game {

namespace {

template <class C>
std::vector<eng::Handle<C>> allInScene() {
  std::vector<eng::Handle<C>> out;
  eng::Scene* scene = eng::SceneManager::activeScene();
  for (std::size_t i = 0; scene && i < scene->rootCount(); ++i)
    if (auto* root = scene->root(i))
      for (C* c : root->getComponentsInChildren<C>()) out.emplace_back(c);
  return out;
}

eng::Vec3 centreOf(const eng::GameObject& go) {
  if (auto* c = go.getComponent<eng::Collider2D>()) {
    eng::Bounds2D b = c->bounds();
    return {(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, 0};
  }
  return go.transform().position();
}

template <class S>
bool inStage(int stage) {
  return S::instance && S::instance->current_stage == stage;
}

// Drags are not held back by the fade the way taps are.
eng::Routine settled() {
  co_await child::waitUntil([] { return !Zell::SceneLoader::in_transition(); });
}

// A child who listens: waits for Mama to finish (and so hears the first hint); an impatient one does not.
template <class S>
eng::Routine listen() {
  if (child::mode() == child::Mode::Impatient) co_return;
  co_await child::waitUntil([] { return !S::instance || !S::instance->talking(); });
  co_await child::wait(0.5);
}

template <class S>
eng::Routine playDough() {
  co_await child::waitUntil([] { return inStage<S>(S::stage_1); });
  co_await listen<S>();
  for (int stage : {static_cast<int>(S::stage_1), static_cast<int>(S::stage_2)}) {
    co_await child::waitUntil([stage] { return inStage<S>(stage); });
    // Again and again: a tap can be lost (an ad over the game takes it).
    while (inStage<S>(stage)) {
      for (auto& ingredient : allInScene<Ingredient<S>>()) {
        if (!ingredient || ingredient->isTaped || ingredient->stage != stage) continue;
        if (!inStage<S>(stage)) break;
        co_await child::tap(ingredient->gameObject()->path());
        co_await child::wait(0.3);
      }
      co_await child::wait(0.2);
    }
  }
  co_await child::waitUntil([] { return inStage<S>(S::stage_3); });
  while (inStage<S>(S::stage_3)) {
    auto spoons = allInScene<StirringSpoon<S>>();
    auto* bowl = Bowl<S>::instance.get();
    if (spoons.empty() || !bowl || !spoons[0]->bowl) break;
    co_await settled();
    if (!spoons[0] || !inStage<S>(S::stage_3)) break;
    auto* spoon = spoons[0].get();
    // The spoon's head follows the finger at the distance where it was grabbed.
    eng::Vec3 grab = centreOf(*spoon->gameObject());
    eng::Vec3 head = spoon->transform().position();
    eng::Vec3 offset{head.x - grab.x, head.y - grab.y, 0};
    eng::Bounds2D b = spoon->bowl->bounds();
    eng::Vec3 centre{(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, 0};
    float reach = spoon->bowlHalfWidth * 0.7f;
    std::vector<eng::Vec3> path{grab};
    for (int i = 0; i <= bowl->strokesNeeded() + 1; ++i)
      path.push_back({centre.x + (i % 2 ? reach : -reach) - offset.x, centre.y - offset.y, 0});
    co_await child::drag(path, 8);
    co_await child::wait(0.4);
  }
  co_await child::waitUntil([] { return inStage<S>(S::stage_4); });
  // Until the bowl pours (a tap an ad took leaves it standing).
  auto pouring = [] {
    auto* bowl = Bowl<S>::instance.get();
    return !bowl || (bowl->bowl_anim && bowl->bowl_anim->enabled());
  };
  while (inStage<S>(S::stage_4) && !pouring()) {
    if (auto* bowl = Bowl<S>::instance.get()) co_await child::tap(bowl->gameObject()->path());
    co_await child::wait(0.5);
  }
}

template <class S>
eng::Routine drawCream();

template <class S>
eng::Routine playCake() {
  co_await child::waitUntil([] { return S::instance && Cake<S>::instance; });
  co_await listen<S>();
  auto unfinished = [] {
    if (!S::instance || S::instance->leaving()) return false;
    for (auto& item : allInScene<CakeItem<S>>())
      if (item && !item->isOnCake) return true;
    for (auto& bag : allInScene<PipingBag<S>>())
      if (bag && !bag->cream_line_is_full) return true;
    return false;
  };
  // Again and again: a drag can be lost (an ad over the game takes it).
  while (unfinished()) {
    co_await settled();
    for (auto& item : allInScene<CakeItem<S>>()) {
      auto* cake = Cake<S>::instance.get();
      if (!item || item->isOnCake || !cake) continue;
      eng::Vec3 from = centreOf(*item->gameObject());
      eng::Vec3 to = centreOf(*cake->gameObject());
      std::vector<eng::Vec3> path{from, {(from.x + to.x) / 2, to.y + 1, 0}, to};
      co_await child::drag(path, 8);
      co_await child::wait(0.3);
    }
    co_await drawCream<S>();
    co_await child::wait(0.3);
  }
}

template <class S>
eng::Routine drawCream() {
  for (auto& bag : allInScene<PipingBag<S>>()) {
    if (!bag || bag->cream_line_is_full || !Cake<S>::instance) continue;
    // Where the nozzle is while the bag is held: the bag 2 to the left of the finger, the picture
    // pushed down to its drawing place, the nozzle on it.
    eng::Vec3 nozzle = bag->overlap_point ? bag->overlap_point->transform().localPosition() : eng::Vec3{};
    eng::Vec3 d{-2 + 1.4f + nozzle.x, -1.3f + nozzle.y, 0};
    float line_y = Cake<S>::instance->creamImage()
                       ? Cake<S>::instance->creamImage()->gameObject()->transform().position().y
                       : centreOf(*Cake<S>::instance->gameObject()).y;
    eng::Vec3 from = centreOf(*bag->gameObject());
    std::vector<eng::Vec3> path{from, {from.x, line_y + 3 - d.y, 0}, {-0.4f - d.x, line_y + 3 - d.y, 0}};
    for (float x = -0.4f; x <= 4.2f; x += 0.4f) path.push_back({x - d.x, line_y - d.y, 0});
    co_await child::drag(path, 8);
    co_await child::wait(0.3);
  }
}

}  // namespace

// Cut-scenes: the child watches.
FB_SCENE_PLAYER("hp_g2_s1", 60) { co_await child::wait(0); }
FB_SCENE_PLAYER("leo17_1", 60) { co_await child::wait(0); }
FB_SCENE_PLAYER("hp_g2_s3", 60) { co_await child::wait(0); }
FB_SCENE_PLAYER("leo17_3", 60) { co_await child::wait(0); }

FB_SCENE_PLAYER("hp_g2_s2", 180) { co_await playDough<hp_g2_s2>(); }
FB_SCENE_PLAYER("leo17_2", 180) { co_await playDough<leo17_2>(); }
FB_SCENE_PLAYER("hp_g2_s4", 180) { co_await playCake<hp_g2_s4>(); }
FB_SCENE_PLAYER("leo17_4", 180) { co_await playCake<leo17_4>(); }

}  // namespace game
