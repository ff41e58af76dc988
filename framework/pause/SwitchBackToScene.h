#pragma once
// Leaves for `target_scene` on the back key. Scene files: {"type": "SwitchBackToScene",
// "target_scene": "MainMenu"}.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "framework/Scenes.h"

namespace Zell {

class SwitchBackToScene : public eng::Component {
 public:
  Scenes target_scene = Scenes::MainMenu;

  SwitchBackToScene() = default;
  SwitchBackToScene(const SwitchBackToScene& o) : Component(o), target_scene(o.target_scene) {}

  void Action();

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  eng::EventToken key_token_ = 0;
};

}  // namespace Zell
