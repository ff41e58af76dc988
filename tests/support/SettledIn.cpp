/*
 * Reads the scene loader's state anew at each call, so the condition can be polled.
 */
#include "tests/support/SettledIn.h"

#include "framework/SceneLoader.h"

namespace fbtest {

bool isSettledIn(std::string_view scene) { return Zell::SceneLoader::IsSceneActive(scene) && !Zell::SceneLoader::in_transition(); }

std::function<bool()> settledIn(std::string_view scene) {
  // Owns a copy, since the caller's view may be gone by then.
  return [scene = std::string(scene)] { return isSettledIn(scene); };
}

}  // namespace fbtest
