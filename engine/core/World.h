#pragma once
// The engine's own view of the scene graph: the loaded scenes, the lists it dispatches frame
// callbacks over, pending destructions and scene loads. Game code uses GameObject, Component and
// SceneManager instead.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"

namespace eng {

class World {
 public:
  static void reset();     // destroys every object of every scene
  static Scene& active();  // always exists ("" before the first load)
  static Scene& persistent();

  // Lifecycle plumbing.
  static void wakeTree(GameObject& root);  // awake/onEnable for a tree created while constructing
  // Wakes every root of a scene just built, each once, also when waking code moves objects about
  // (a root put under another object in its awake is not taken for the next root).
  static void wakeRoots(Scene& scene);
  static void componentAttached(Component& c);
  static void activeChanged(GameObject& go, bool now_active);
  static void enabledChanged(Component& c);
  static void schedule(Component& c);

  // Frame phases.
  static void runStarts();
  static void fixedUpdate();
  static void update();
  static void runInvokes();
  static void tickSequences(bool end_of_frame);
  static void lateUpdate();
  static void endOfFrame();  // delayed destructions due, then the requested scene load

  static void destroyLater(Object* target, double at_game_time);
  static void destroyNow(Object* target);

  // Scene loads.
  static bool requestLoad(const std::string& name, std::shared_ptr<SceneLoadOperation> op, bool async);
  static bool loadPending();
  // Replaces the active scene by `name` at once (used by the engine at start and by loads).
  static bool loadSceneNow(const std::string& name, Scene* prepared = nullptr);

  static std::size_t behaviourCount();
  static void reindexBehaviours();
};

}  // namespace eng
