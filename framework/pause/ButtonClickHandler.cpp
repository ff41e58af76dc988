/*
 * Turns clicks on a UI button into game actions. On awake the base component subscribes to the
 * button on its own object and forwards each click to the virtual OnButtonClick(), where the
 * subclasses change the pause state or request a scene switch. The subscription is dropped on
 * destruction. The registrations at the end make the fields available by name.
 */
#include "framework/pause/ButtonClickHandler.h"

#include "engine/anim/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "framework/SceneLoader.h"
#include "framework/pause/PauseManager.h"
#include "publisher/AD.h"

namespace Zell {

// Pivot and size are read before setPivot, because the shift depends on the old pivot. With pivot
// (0, 1), size 200 × 100 and scale 2, the position moves by (200, -100); a centred pivot gives no
// shift.
void CenterPivotInPlace(eng::ui::RectTransform& rect) {
  const eng::Vec2 p = rect.pivot();
  const eng::Vec2 size = rect.size();
  const eng::Vec3 scale = rect.transform().localScale();
  rect.setPivot({0.5f, 0.5f});
  eng::Vec2 pos = rect.anchoredPosition();
  pos.x += (0.5f - p.x) * size.x * scale.x;
  pos.y += (0.5f - p.y) * size.y * scale.y;
  rect.setAnchoredPosition(pos);
}

void UseRealTimeAnimation(eng::GameObject& object) {
  if (auto* animator = object.getComponent<eng::Animator>()) animator->setUpdateMode(eng::AnimatorUpdateMode::UnscaledTime);
}

void ButtonClickHandler::awake() {
  rect = getComponent<eng::ui::RectTransform>();
  button = getComponent<eng::ui::Button>();
  if (button) {
    // The callback holds a handle instead of a bare `this`, so a click arriving after the
    // component is gone does nothing.
    click_token_ = button->onClick().add([h = eng::Handle<ButtonClickHandler>(this)] {
      if (h) h->OnButtonClick();
    });
  } else {
    eng::log::error(std::string(typeName()) + ": no Button on " + gameObject()->path() + "; clicks do nothing");
  }
  UseRealTimeAnimation(*gameObject());
  if (center_pivot && rect) CenterPivotInPlace(*rect);
}

void ButtonClickHandler::onDestroy() {
  // The button may be gone first or never have existed, hence both checks; a zero token means no
  // subscription.
  if (button && click_token_) button->onClick().remove(click_token_);
  click_token_ = 0;
}

void PauseButton::OnButtonClick() { PauseManager::SetPause(pause, true); }

void PauseToggleButton::OnButtonClick() { PauseManager::TogglePause(); }

void GoToSceneButton::OnButtonClick() {
  // Only this target starts an ad, and it does so before the switch is requested.
  if (target == Scenes::ChoosBithday) publisher::AD::ins()->StartAD();
  eng::log::info("OnButtonClick SwitchToScene");
  SceneLoader::SwitchToScene(target, TransitionMethod::Default, -1, LoadSceneMode::Single);
  publisher::AD::ins()->isPlaying = false;
}

}  // namespace Zell

FB_COMPONENT(Zell::ButtonClickHandler, "ButtonClickHandler") {
  r.field("center_pivot", &Zell::ButtonClickHandler::center_pivot)
      .method("OnButtonClick", &Zell::ButtonClickHandler::OnButtonClick);
}
FB_COMPONENT(Zell::PauseButton, "PauseButton") {
  // The base is found by its registered name, so this string must match the one given above; it
  // brings in `center_pivot`.
  r.inherit("ButtonClickHandler").field("pause", &Zell::PauseButton::pause);
}
FB_COMPONENT(Zell::PauseToggleButton, "PauseToggleButton") { r.inherit("ButtonClickHandler"); }
FB_COMPONENT(Zell::GoToSceneButton, "GoToSceneButton") {
  r.inherit("ButtonClickHandler").field("target", &Zell::GoToSceneButton::target);
}
