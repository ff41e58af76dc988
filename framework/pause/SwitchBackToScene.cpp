/*
 * Switches to target_scene on Escape or when Action is called by its registered name, listening
 * for the key only between onEnable and onDisable.
 */
#include "framework/pause/SwitchBackToScene.h"

#include "engine/core/ComponentRegistry.h"
#include "framework/SceneLoader.h"
#include "framework/pause/KeyListener.h"

namespace Zell {

void SwitchBackToScene::onEnable() {
  key_token_ = KeyListener::AddKey(KeyCode::Escape, [h = eng::Handle<SwitchBackToScene>(this)](eng::Key key) {
    if (h && key == KeyCode::Escape) h->Action();
  });
}

void SwitchBackToScene::onDisable() {
  if (key_token_) KeyListener::RemoveOnKeyPressed(key_token_);
  // Zero means no listener is held, so another disable has nothing to remove.
  key_token_ = 0;
}

void SwitchBackToScene::Action() {
  SceneLoader::SwitchToScene(target_scene, TransitionMethod::Default, -1, LoadSceneMode::Single);
}

}  // namespace Zell

FB_COMPONENT(Zell::SwitchBackToScene, "SwitchBackToScene") {
  r.field("target_scene", &Zell::SwitchBackToScene::target_scene).method("Action", &Zell::SwitchBackToScene::Action);
}
