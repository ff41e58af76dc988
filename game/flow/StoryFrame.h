#pragma once
// The story frame scene: it introduces a story before its first game and closes it after its last.
// And the back key of the story scenes, which returns to the selector.

#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Sprite.h"

namespace game {

class CharacterSelection : public eng::Component {
 public:
  std::vector<eng::Handle<eng::GameObject>> bgs;  // index = birthday_id
  // The background each of them shows: only the shown one is decoded (ahead, while the scene's
  // file is read).
  std::vector<eng::SpriteOnDemand> frames;
  int bg_id = 0;

 protected:
  void awake() override;
  void start() override;
};

class BackToMainMenu : public eng::Component {
 protected:
  void update() override;
};

}  // namespace game
