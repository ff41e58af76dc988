/*
 * Keeps the live scene, calls the component callbacks and carries out destructions and scene
 * loads. One WorldState is shared by it all: enabling a component enters it in the behaviour list
 * and the start queue, the frame phases walk these lists, and disabling leaves a hole. Delayed
 * destructions and load requests are only recorded when made, and endOfFrame acts on them. Game
 * callbacks can change the lists during a walk, so loops go by index or by handle and look objects
 * up again after a call.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"

namespace eng {

namespace {

struct PendingDestroy {
  ObjectId id;
  double at;
};

struct PendingLoad {
  std::string name;
  std::shared_ptr<SceneLoadOperation> op;
  bool async = false;
  int stage = 0;
  int waited = 0;  // frames the build waited for decodes started by the read
  bool building = false;  // its objects are being built (over frames where loads are spread)
  std::shared_ptr<const nlohmann::json> file;
  std::unique_ptr<Scene> prepared;
  double started = 0;
  std::vector<std::string> problems;
};

struct WorldState {
  std::unique_ptr<Scene> active = std::make_unique<Scene>("", -1);
  std::unique_ptr<Scene> persistent = std::make_unique<Scene>("DontDestroyOnLoad", -1);
  // A component's behaviour_index_ is its slot here. Slots are emptied, not erased, so that the
  // other indexes and a running loop stay valid until forEachBehaviour compacts the list.
  std::vector<Component*> behaviours;  // enabled, active components (nullptr: removed)
  std::size_t removed = 0;
  std::vector<Handle<Component>> pending_start;
  std::vector<Handle<Component>> scheduled;
  std::vector<PendingDestroy> destroys;
  std::unique_ptr<PendingLoad> load;
  double longest_load = 0;
  int failed_loads = 0;
  bool spread_loads = false;
};

WorldState& W() {
  static WorldState w;
  return w;
}

// Runs a callback and logs what it throws, so that one failing component does not stop the loop
// over the others.
template <class Fn>
void guarded(Component& c, const char* what, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    log::error(std::string(c.typeName()) + "." + what + " on " + (c.gameObject() ? c.gameObject()->path() : "?") +
               " threw: " + e.what());
  } catch (...) {
    log::error(std::string(c.typeName()) + "." + what + " threw");
  }
}

}  // namespace

// Lifecycle helpers with access to the component's protected callbacks.
struct Lifecycle {
  static void awake(Component& c) {
    if (c.awoken_) return;
    c.awoken_ = true;
    guarded(c, "awake", [&] { c.awake(); });
  }
  static void enable(Component& c) {
    if (c.enabled_called_ || !c.alive()) return;
    // Set before onEnable runs, so a nested enable returns at once and a disable from inside the
    // callback takes effect.
    c.enabled_called_ = true;
    WorldState& w = W();
    c.behaviour_index_ = static_cast<int>(w.behaviours.size());
    w.behaviours.push_back(&c);
    // The entry stays queued if the component is disabled before its start; runStarts then passes
    // over it, and the next enable queues it again.
    if (!c.started_) w.pending_start.emplace_back(&c);
    guarded(c, "onEnable", [&] { c.onEnable(); });
  }
  static void disable(Component& c) {
    if (!c.enabled_called_) return;
    c.enabled_called_ = false;
    WorldState& w = W();
    // The slot is emptied only if it still holds this component, so a stale index cannot remove
    // another one.
    if (c.behaviour_index_ >= 0 && static_cast<std::size_t>(c.behaviour_index_) < w.behaviours.size() &&
        w.behaviours[static_cast<std::size_t>(c.behaviour_index_)] == &c) {
      w.behaviours[static_cast<std::size_t>(c.behaviour_index_)] = nullptr;
      ++w.removed;
    }
    c.behaviour_index_ = -1;
    guarded(c, "onDisable", [&] { c.onDisable(); });
  }
  // On an active object awake runs even for a component that is switched off; only onEnable waits
  // for enabled_.
  static void activate(Component& c) {
    awake(c);
    if (c.enabled_ && c.owner_ && c.owner_->activeInHierarchy()) enable(c);
  }
};

Scene::~Scene() {
  roots_.clear();
}

// Empties both scenes through destroyNow, so that components get their onDisable and onDestroy.
// The lists are cleared afterwards because those callbacks can still add to them. The persistent
// scene object itself is kept, as is the spread_loads setting.
void World::reset() {
  WorldState& w = W();
  w.load.reset();
  for (Scene* s : {w.active.get(), w.persistent.get()}) {
    while (s->rootCount() > 0) destroyNow(s->root(s->rootCount() - 1));
  }
  w.active = std::make_unique<Scene>("", -1);
  w.behaviours.clear();
  w.removed = 0;
  w.pending_start.clear();
  w.scheduled.clear();
  w.destroys.clear();
  w.longest_load = 0;
  w.failed_loads = 0;
}

Scene& World::active() { return *W().active; }
Scene& World::persistent() { return *W().persistent; }

// A component added to an object under construction is left alone here; wakeTree activates it with
// the rest of the tree.
void World::componentAttached(Component& c) {
  GameObject* go = c.owner_;
  if (go->constructing_ || !go->activeInHierarchy()) return;
  Lifecycle::activate(c);
}

void World::wakeTree(GameObject& root) {
  // Clear the construction mark on the whole tree first, then activate top-down.
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    g->constructing_ = false;
    for (std::size_t i = 0; i < g->childCount(); ++i) stack.push_back(g->child(i));
  }
  // A tree without a parent is treated as if it stood under an active one.
  root.updateActiveInHierarchy(root.parent_ ? root.parent_->activeInHierarchy() : true);
}

// Takes handles to the roots first, because waking one tree can add or destroy others. Roots no
// longer marked as under construction are skipped, so a tree already woken is not woken twice.
void World::wakeRoots(Scene& scene) {
  std::vector<Handle<GameObject>> roots;
  roots.reserve(scene.rootCount());
  for (std::size_t i = 0; i < scene.rootCount(); ++i) roots.emplace_back(scene.root(i));
  for (auto& r : roots)
    if (GameObject* g = r.get(); g && g->constructing_) wakeTree(*g);
}

void World::activeChanged(GameObject& go, bool now_active) {
  // A callback may destroy the object; the handle then turns empty and the loop stops before it
  // reads components_ again.
  Handle<GameObject> self(&go);
  for (std::size_t i = 0; i < go.components_.size(); ++i) {
    Component& c = *go.components_[i];
    if (!c.alive()) continue;
    if (now_active) {
      Lifecycle::activate(c);
    } else {
      Lifecycle::disable(c);
      c.stopAllSequences();
    }
    if (!self) return;
  }
}

// On an inactive or unfinished object nothing happens yet: activate reads enabled_ later, when the
// object becomes active.
void World::enabledChanged(Component& c) {
  if (!c.owner_ || !c.owner_->activeInHierarchy() || c.owner_->constructing_) return;
  if (c.enabled_) Lifecycle::activate(c);
  else Lifecycle::disable(c);
}

// Enters the component in the list that runInvokes and tickSequences walk. The flag stays set
// until tickSequences finds the host with nothing left to run at the end of a frame.
void World::schedule(Component& c) {
  c.scheduled_ = true;
  W().scheduled.emplace_back(&c);
}

// Holes do not count: 10 slots with 3 removed give 7.
std::size_t World::behaviourCount() { return W().behaviours.size() - W().removed; }

// ---------------------------------------------------------------- frame phases

void World::runStarts() {
  WorldState& w = W();
  // Starts may enable further components; those start in the same pass.
  for (std::size_t i = 0; i < w.pending_start.size(); ++i) {
    Component* c = w.pending_start[i].get();
    // A component disabled and enabled again before this pass is queued twice; started_ lets only
    // the first entry run.
    if (!c || c->started_ || !c->enabled_called_) continue;
    c->started_ = true;
    guarded(*c, "start", [&] { c->start(); });
  }
  w.pending_start.clear();
}

namespace {
// Calls fn on each started component in the order they were enabled. The count is taken up front,
// so components enabled during the pass wait for the next one, and those disabled during it are
// met as empty slots.
template <class Fn>
void forEachBehaviour(const char* what, Fn&& fn) {
  WorldState& w = W();
  std::size_t count = w.behaviours.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = w.behaviours[i];
    if (!c || !c->hasStarted()) continue;
    guarded(*c, what, [&] { fn(*c); });
  }
  // Compact once the holes pile up.
  if (w.removed > 64 && w.removed * 4 > w.behaviours.size()) {
    // Done after the loop, since moving entries would upset its index. Both limits must be passed:
    // 65 holes in 200 slots compact (260 > 200), 65 in 300 do not. The order of the components is
    // kept.
    std::size_t out = 0;
    for (std::size_t i = 0; i < w.behaviours.size(); ++i) {
      Component* c = w.behaviours[i];
      if (!c) continue;
      w.behaviours[out++] = c;
    }
    w.behaviours.resize(out);
    w.removed = 0;
    World::reindexBehaviours();
  }
}
}  // namespace

void World::fixedUpdate() {
  forEachBehaviour("fixedUpdate", [](Component& c) { c.fixedUpdate(); });
}
void World::update() {
  forEachBehaviour("update", [](Component& c) { c.update(); });
}
void World::lateUpdate() {
  forEachBehaviour("lateUpdate", [](Component& c) { c.lateUpdate(); });
}

// Reads every slot without a null check, so it may only run on a list that has just been
// compacted.
void World::reindexBehaviours() {
  WorldState& w = W();
  for (std::size_t i = 0; i < w.behaviours.size(); ++i) w.behaviours[i]->behaviour_index_ = static_cast<int>(i);
}

// Works in two passes: it first collects the due invokes of all hosts, then runs them by due time,
// with the id settling ties. Each is looked up again before its run, because an earlier action may
// have cancelled it or destroyed its host.
void World::runInvokes() {
  WorldState& w = W();
  const double now = Time::time();
  const std::uint64_t frame = Time::frameCount();
  struct Due {
    double at;
    std::uint64_t id;
    Handle<Component> host;
  };
  std::vector<Due> due;
  for (auto& h : w.scheduled) {
    Component* c = h.get();
    if (!c) continue;
    for (auto& d : c->invokes_)
      if (!d.cancelled && d.due <= now + 1e-6 && d.last_frame != frame) due.push_back({d.due, d.id, h});
  }
  std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at != b.at ? a.at < b.at : a.id < b.id; });
  for (auto& d : due) {
    Component* c = d.host.get();
    if (!c) continue;
    auto it = std::find_if(c->invokes_.begin(), c->invokes_.end(), [&](auto& x) { return x.id == d.id; });
    if (it == c->invokes_.end() || it->cancelled) continue;
    std::function<void()> action = it->action;  // the list may change while it runs
    std::string name = it->name;
    // The entry is brought up to date before the action runs, since the action may change invokes_
    // and leave the iterator dangling. The frame number keeps an entry from being collected twice
    // in one frame.
    it->last_frame = frame;
    // A negative period runs once and zero runs every frame. A positive one counts from the
    // planned time, so lateness does not add up: due at 1.0 with period 0.5 and run at 1.02, it is
    // next due at 1.5.
    if (it->period < 0) it->cancelled = true;
    else it->due = it->period > 0 ? it->due + it->period : now;
    // While this is above zero no entry is erased, so a nested run cannot pull entries from under
    // an outer one.
    ++c->ticking_;
    guarded(*c, name.c_str(), [&] {
      if (action) action();
    });
    // The action may have destroyed its own component, whose counter must then not be touched.
    if (!d.host) continue;
    --c->ticking_;
    if (c->ticking_ == 0) std::erase_if(c->invokes_, [](auto& x) { return x.cancelled; });
  }
}

void World::tickSequences(bool end_of_frame) {
  WorldState& w = W();
  // Hosts scheduled by a running sequence wait for the next call. The second bound in the loop
  // covers a list that shrinks meanwhile.
  std::size_t count = w.scheduled.size();
  for (std::size_t i = 0; i < count && i < w.scheduled.size(); ++i) {
    Component* c = w.scheduled[i].get();
    if (!c || c->sequences_.empty()) continue;
    c->tickSequences(end_of_frame);
  }
  if (end_of_frame) {
    // Drop hosts with nothing left to run.
    std::erase_if(w.scheduled, [](Handle<Component>& h) {
      Component* c = h.get();
      if (!c) return true;
      if (c->sequences_.empty() && c->invokes_.empty() && c->ticking_ == 0) {
        // With the flag cleared, the component can be scheduled anew when it next has something to
        // run.
        c->scheduled_ = false;
        return true;
      }
      return false;
    });
  }
}

// ---------------------------------------------------------------- destruction

void World::destroyLater(Object* target, double at) {
  // Keeps the id and not the pointer, so an object destroyed before its time is simply not found
  // later.
  W().destroys.push_back({target->objectId(), at});
}

namespace {
// Lists parents before their children, which sets the order of the callbacks in destroyNow.
void collectTree(GameObject& g, std::vector<GameObject*>& out) {
  out.push_back(&g);
  for (std::size_t i = 0; i < g.childCount(); ++i) collectTree(*g.child(i), out);
}
}  // namespace

// Destroys a component, or an object with its whole tree, at once. A target that is null or
// already being destroyed is ignored. Callbacks come before the memory is freed, and onDestroy
// goes only to components that had their awake.
void World::destroyNow(Object* target) {
  if (!target || target->destroying()) return;
  if (auto* c = dynamic_cast<Component*>(target)) {
    Lifecycle::disable(*c);
    c->stopAllSequences();
    c->cancelAllInvokes();
    if (c->awoken_) guarded(*c, "onDestroy", [&] { c->onDestroy(); });
    c->markDestroying();
    GameObject* go = c->owner_;
    auto& list = go->components_;
    auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
    if (it != list.end()) {
      // Moved out first, so the destructor runs when the list is whole again, at the end of this
      // block.
      auto owned = std::move(*it);
      list.erase(it);
    }
    return;
  }
  auto* go = dynamic_cast<GameObject*>(target);
  if (!go) return;
  std::vector<GameObject*> tree;
  collectTree(*go, tree);
  // All objects are marked before the first callback, so a callback that destroys an object of
  // this tree returns at once.
  for (GameObject* g : tree) g->markDestroying();
  // The whole tree is disabled before the first onDestroy, so no component in it is still enabled
  // from its own tree's point of view when that callback runs.
  for (GameObject* g : tree)
    for (auto& c : g->components_) {
      Lifecycle::disable(*c);
      c->stopAllSequences();
      c->cancelAllInvokes();
    }
  for (GameObject* g : tree)
    for (auto& c : g->components_) {
      if (c->awoken_) guarded(*c, "onDestroy", [&] { c->onDestroy(); });
      c->markDestroying();
    }
  // The owning pointer sits in the parent's children, or in the scene's roots for an object
  // without a parent. Erasing it frees the whole tree.
  auto& list = go->parent_ ? go->parent_->children_ : go->scene_->roots_;
  auto it = std::find_if(list.begin(), list.end(), [go](auto& p) { return p.get() == go; });
  if (it != list.end()) {
    auto owned = std::move(*it);
    list.erase(it);
  }
}

// ---------------------------------------------------------------- scene loads

bool World::requestLoad(const std::string& name, std::shared_ptr<SceneLoadOperation> op, bool async) {
  WorldState& w = W();
  if (w.load) {
    log::warning("SceneManager: a load of \"" + w.load->name + "\" is running; \"" + name + "\" replaces it");
  }
  auto load = std::make_unique<PendingLoad>();
  load->name = name;
  load->op = std::move(op);
  load->async = async;
  load->started = Time::unscaledTime();
  w.load = std::move(load);
  return true;
}

bool World::loadPending() { return static_cast<bool>(W().load); }

namespace {
// Swaps in a scene that is already built, so load.prepared must not be null. The persistent scene
// is left as it is. The time measured covers the teardown and the waking, not the listeners of
// sceneLoaded.
void finishLoad(PendingLoad& load) {
  WorldState& w = W();
  auto t0 = std::chrono::steady_clock::now();
  // A copy, because the old scene is gone by the time the name is reported.
  std::string from = w.active->name();
  // The old scene goes first, then the new one wakes.
  while (w.active->rootCount() > 0) World::destroyNow(w.active->root(w.active->rootCount() - 1));
  w.active = std::move(load.prepared);
  World::wakeRoots(*w.active);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  w.longest_load = std::max(w.longest_load, seconds);
  if (load.op) {
    load.op->progress = 1;
    // Set before sceneLoaded fires, so its listeners see the operation as done.
    load.op->done = true;
  }
  trace::write("scene_loaded", {{"name", w.active->name()}, {"from", from}, {"to", w.active->name()}});
  SceneManager::sceneLoaded().invoke(*w.active, from);
}
}  // namespace

// Builds and swaps within the call, without touching a load waiting in the slot. If the build
// fails, the active scene stays and the failure is counted.
bool World::loadSceneNow(const std::string& name, Scene* prepared) {
  (void)prepared;
  PendingLoad load;
  load.name = name;
  auto t0 = std::chrono::steady_clock::now();
  load.prepared = SceneFileLoader::buildScene(name);
  if (!load.prepared) {
    ++W().failed_loads;
    return false;
  }
  double build = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Build and swap are compared separately: 30 ms of building and 50 ms of swapping give a longest
  // load of 50 ms, not 80.
  W().longest_load = std::max(W().longest_load, build);
  finishLoad(load);
  return true;
}

// Carries out due destructions, then moves a waiting load forward. A plain load is built and
// swapped in one call; an async one keeps its stage between calls.
void World::endOfFrame() {
  WorldState& w = W();
  // Delayed destructions that are due.
  if (!w.destroys.empty()) {
    double now = Time::time();
    // Due entries leave the list before any is destroyed, because onDestroy may call destroyLater
    // and grow it.
    std::vector<PendingDestroy> due;
    std::erase_if(w.destroys, [&](const PendingDestroy& d) {
      if (d.at <= now + 1e-6) {
        due.push_back(d);
        return true;
      }
      return false;
    });
    for (auto& d : due)
      if (Object* o = ObjectTable::get(d.id)) destroyNow(o);
  }
  if (!w.load) return;
  PendingLoad& load = *w.load;
  auto t0 = std::chrono::steady_clock::now();
  if (!load.async) {
    load.prepared = SceneFileLoader::buildScene(load.name);
  } else if (load.stage == 0) {
    // Frame 1: read the file; frame 2 (and more, where loads are spread): build the objects;
    // the frame after (where loads are spread, the same one when the build was quick): replace
    // the scene.
    load.prepared = SceneFileLoader::buildScene(load.name, /*construct=*/false);
    load.stage = 1;
    if (load.op && load.prepared) load.op->progress = 0.3f;
  } else if (load.stage == 1) {
    // The counter rises only while the decodes are not ready, so at most 59 frames are waited and
    // the 60th builds regardless. Once building has begun this wait is skipped.
    constexpr int kMaxWaitFrames = 60;
    if (w.spread_loads && load.prepared && !load.building && !SceneFileLoader::prepareReady() &&
        ++load.waited < kMaxWaitFrames)
      return;
    // Spread over frames, the objects are built a few milliseconds' worth per frame.
    constexpr double kBuildMsPerFrame = 4;
    load.building = true;
    bool built = true;
    if (load.prepared) built = SceneFileLoader::constructSome(*load.prepared, w.spread_loads ? kBuildMsPerFrame : -1);
    // While objects remain to be built the stage stays 1, and the next frame carries on from
    // there.
    if (built) {
      load.stage = 2;
      if (load.op && load.prepared) load.op->progress = 0.9f;
      // Spread over frames, a build that took little of its frame replaces the scene in the same
      // frame rather than in the next.
      if (w.spread_loads &&
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() < kBuildMsPerFrame / 2)
        load.stage = 3;
    }
  } else {
    // Stage 2 means the build ended in an earlier frame, so the swap follows now.
    load.stage = 3;
  }
  double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  w.longest_load = std::max(w.longest_load, spent);
  // The active scene has not been touched yet, so a failed load leaves the game running in it.
  if (!load.prepared) {
    ++w.failed_loads;
    log::error("SceneManager: the scene \"" + load.name + "\" failed to load; " + w.active->name() + " stays");
    trace::write("scene_load_failed", {{"name", load.name}, {"stays", w.active->name()}});
    if (load.op) {
      load.op->failed = true;
      load.op->done = true;
    }
    w.load.reset();
    return;
  }
  if (load.async && load.stage < 3) return;
  // Taken out of the slot first, because callbacks during the swap may request another load, which
  // would otherwise free this one while in use. The new request waits for the next end of frame.
  auto owned = std::move(w.load);
  finishLoad(*owned);
}

// ---------------------------------------------------------------- SceneManager

namespace {
std::vector<std::string>& buildListStorage() {
  static std::vector<std::string> list;
  return list;
}
}  // namespace

// Replaces the whole list; a reference got from buildList then shows the new names.
void SceneManager::setBuildList(std::vector<std::string> scenes) { buildListStorage() = std::move(scenes); }
const std::vector<std::string>& SceneManager::buildList() { return buildListStorage(); }

// Gives the first match, so a name listed twice is known by its lower position, and -1 if it is
// absent.
int SceneManager::buildIndexOf(std::string_view name) {
  auto& list = buildListStorage();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == name) return static_cast<int>(i);
  return -1;
}

std::string SceneManager::sceneNameAt(int index) {
  auto& list = buildListStorage();
  return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)] : "";
}

Scene* SceneManager::activeScene() { return &World::active(); }
std::string SceneManager::activeSceneName() { return World::active().name(); }
int SceneManager::activeSceneBuildIndex() { return World::active().buildIndex(); }

// True means the request was accepted, not that the scene loaded; a build that fails later shows
// up in failedLoads.
bool SceneManager::loadScene(std::string_view name) {
  if (buildIndexOf(name) < 0) {
    log::error("SceneManager: scene \"" + std::string(name) + "\" is not in the build");
    return false;
  }
  return World::requestLoad(std::string(name), nullptr, false);
}

bool SceneManager::loadScene(int build_index) {
  std::string name = sceneNameAt(build_index);
  if (name.empty()) {
    log::error("SceneManager: no scene at build position " + std::to_string(build_index));
    return false;
  }
  return loadScene(name);
}

std::shared_ptr<SceneLoadOperation> SceneManager::loadSceneAsync(std::string_view name) {
  auto op = std::make_shared<SceneLoadOperation>();
  op->scene = std::string(name);
  if (buildIndexOf(name) < 0) {
    log::error("SceneManager: scene \"" + std::string(name) + "\" is not in the build");
    op->failed = true;
    op->done = true;
    return op;
  }
  World::requestLoad(op->scene, op, true);
  return op;
}

// Lives apart from WorldState, so listeners stay attached across World::reset.
Event<Scene&, const std::string&>& SceneManager::sceneLoaded() {
  static Event<Scene&, const std::string&> e;
  return e;
}

double SceneManager::longestLoadSeconds() { return W().longest_load; }
// Read anew each frame, so a change also affects a load already under way.
void SceneManager::setSpreadLoads(bool on) { W().spread_loads = on; }
bool SceneManager::spreadLoads() { return W().spread_loads; }
// Counts scenes that could not be built, not names refused because they are missing from the build
// list.
int SceneManager::failedLoads() { return W().failed_loads; }

}  // namespace eng
