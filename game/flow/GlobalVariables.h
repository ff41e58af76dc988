#pragma once
// Process-wide values shared by the selector, the frame scene and the story scenes.

#include <initializer_list>

namespace game {

struct GlobalVariables {
  // 0–3: the chosen story; 4–7: set by a story's last scene before it returns to the frame scene;
  // -1: no story selected. Not persisted.
  static inline int birthday_id = 0;
};

// Progress keys: persistent integers set to 1 as the child reaches each game.
namespace progress {
bool reached(const char* key);
// Writes 1 under every key and queues one flush of the preferences.
void mark(std::initializer_list<const char*> keys);
}  // namespace progress

}  // namespace game
