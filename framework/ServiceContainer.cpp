/*
 * Builds the service root and its canvas on first demand and hands out copies of templates placed
 * under them. Every accessor goes through CheckContainer or CheckCanvas, which do nothing once
 * their handle is set, so callers need no start-up call.
 */
#include "framework/ServiceContainer.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneFile.h"

namespace Zell {

namespace {
eng::Handle<eng::GameObject> g_root;
eng::Handle<eng::GameObject> g_canvas;
}  // namespace

void ServiceContainer::CheckContainer() {
  if (g_root) return;
  eng::GameObject* root = eng::GameObject::create("ServiceContainer");
  eng::GameObject::dontDestroyOnLoad(root);
  eng::GameObject* events = eng::GameObject::create("EventSystem");
  events->setParent(root, false);
  // The input event system is the engine's own pointer routing; these components mark the object
  // as the place where it lives, as the scenes expect.
  if (eng::ComponentRegistry::find("EventSystem")) events->addComponent("EventSystem");
  if (eng::ComponentRegistry::find("StandaloneInputModule")) events->addComponent("StandaloneInputModule");
  g_root = root;
}

void ServiceContainer::CheckCanvas() {
  // The root must exist first, because the canvas is parented to it and so shares its life across
  // scene loads.
  CheckContainer();
  if (g_canvas) return;
  eng::GameObject* canvas = eng::GameObject::create("ServiceCanvas");
  canvas->setParent(g_root.get(), false);
  configureServiceCanvas(*canvas);
  g_canvas = canvas;
}

eng::GameObject* ServiceContainer::gameObject() {
  CheckContainer();
  return g_root.get();
}

eng::GameObject* ServiceContainer::canvas() {
  CheckCanvas();
  return g_canvas.get();
}

eng::GameObject* ServiceContainer::Spawn(const eng::Template& tmpl) {
  return eng::SceneFileLoader::instantiate(tmpl, gameObject());
}

eng::GameObject* ServiceContainer::SpawnUI(const eng::Template& tmpl, bool add_beginning) {
  eng::GameObject* copy = eng::SceneFileLoader::instantiate(tmpl, canvas());
  // Instantiation may yield null, which is passed on to the caller.
  if (copy && add_beginning) copy->setAsFirstSibling();
  return copy;
}

// Reads the handle directly, so asking does not create the container; null gives false even while
// no root exists.
bool ServiceContainer::isContainer(const eng::Object* object) { return object && g_root.get() == object; }

}  // namespace Zell
