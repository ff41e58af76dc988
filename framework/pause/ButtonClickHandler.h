#pragma once
// Clickable buttons: the base takes the button on its object and calls OnButtonClick() on every
// click; button animations run on real time so they play during a pause; with `center_pivot` the
// pivot moves to the middle of the rectangle without moving the button (for scale animations).
//
// Scene files: {"type": "PauseButton", "pause": true}, {"type": "PauseToggleButton"},
// {"type": "GoToSceneButton", "target": "ChoosBithday"}; every one also takes "center_pivot".

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/Controls.h"
#include "engine/ui/RectTransform.h"
#include "framework/Scenes.h"

namespace eng {
class Animator;
}

namespace Zell {

// Sets the pivot to (0.5, 0.5) and shifts the anchored position by ((0.5, 0.5) - old pivot) × size ×
// local scale, so the rectangle stays where it was.
void CenterPivotInPlace(eng::ui::RectTransform& rect);
// Lets an animation controller on `object` (if any) run on real time.
void UseRealTimeAnimation(eng::GameObject& object);

class ButtonClickHandler : public eng::Component {
 public:
  bool center_pivot = true;
  eng::Handle<eng::ui::Button> button;
  eng::Handle<eng::ui::RectTransform> rect;

  ButtonClickHandler() = default;
  ButtonClickHandler(const ButtonClickHandler& o) : Component(o), center_pivot(o.center_pivot) {}

  virtual void OnButtonClick() {}

 protected:
  void awake() override;
  void onDestroy() override;

 private:
  eng::EventToken click_token_ = 0;
};

class PauseButton : public ButtonClickHandler {
 public:
  bool pause = true;
  void OnButtonClick() override;
};

class PauseToggleButton : public ButtonClickHandler {
 public:
  void OnButtonClick() override;
};

class GoToSceneButton : public ButtonClickHandler {
 public:
  Scenes target = Scenes::MainMenu;
  void OnButtonClick() override;
};

}  // namespace Zell
