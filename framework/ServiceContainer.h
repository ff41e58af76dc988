#pragma once
// The persistent service container: the root object "ServiceContainer" that survives every scene
// load, its "EventSystem" child and the service canvas "ServiceCanvas" drawn above everything.

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"

namespace Zell {

class ServiceContainer {
 public:
  // The root object, created if missing.
  static eng::GameObject* gameObject();
  // The service canvas object (with its rectangle transform), created with the root if missing.
  static eng::GameObject* canvas();

  template <class T>
  static T* AddComponent() {
    return gameObject()->addComponent<T>();
  }
  template <class T>
  static T* AddComponentUI() {
    return canvas()->addComponent<T>();
  }
  // A copy of a template as a child of the root, keeping the template's local placement.
  static eng::GameObject* Spawn(const eng::Template& tmpl);
  // A copy of a UI template on the canvas, at the template's anchored position; with add_beginning
  // it becomes the first child (drawn beneath the canvas's other children).
  static eng::GameObject* SpawnUI(const eng::Template& tmpl, bool add_beginning = false);

  static bool isContainer(const eng::Object* object);

 private:
  static void CheckContainer();
  static void CheckCanvas();
};

// Sets up the canvas components of a service canvas object (screen-space overlay, sorting order
// 32767, scale with the screen size in the expand mode, a graphic raycaster).
void configureServiceCanvas(eng::GameObject& canvas);

}  // namespace Zell
