/*
 * Schedules an object's destruction, but ignores null and turns down service containers with a
 * logged error.
 */
#include "framework/AgentObject.h"

namespace Zell {

void DestroyServiceObject(eng::Object* obj, float delay) {
  if (!obj) return;
  if (ServiceContainer::isContainer(obj)) {
    eng::log::error("It is impossible to destroy a service container!");
    return;
  }
  eng::GameObject::destroy(obj, delay);
}

}  // namespace Zell
