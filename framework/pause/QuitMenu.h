#pragma once
// The animated quit confirmation: the back key (or ShowMenu) drops the panel in from `MenuShift`
// over a darkening backdrop; again, it goes back. A press while the panel moves reverses it at once.
//
// Scene files (the template "UI/QuitMenu" is set up this way):
//   {"type": "QuitMenu", "PanelRaycaster": {"ref": "."}, "BackObject": {"ref": "Back"},
//    "QuitMenuPanel": {"ref": "Back/Panel"}, "BackPanel": {"ref": "Back"}, "MenuShift": [0, 1000]}
// Buttons bind "ShowMenu", "OkPressed" and "CancelPressed" of "QuitMenu".

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Zell {

class QuitMenu : public eng::Component {
 public:
  static constexpr float TargetAlpha = 0.8f;
  static constexpr float AnimationDuration = 0.25f;
  static constexpr float ShowFadeDuration = 1.0f;

  bool isMoving = false;
  bool menuShown = false;
  eng::Vec2 MenuShift{0, 1000};
  eng::Handle<eng::ui::GraphicRaycaster> PanelRaycaster;
  eng::Handle<eng::GameObject> BackObject;
  eng::Handle<eng::ui::RectTransform> QuitMenuPanel;
  eng::Handle<eng::ui::Image> BackPanel;
  eng::tween::Sequence seq;

  QuitMenu() = default;
  QuitMenu(const QuitMenu& o)
      : Component(o),
        MenuShift(o.MenuShift),
        PanelRaycaster(o.PanelRaycaster),
        BackObject(o.BackObject),
        QuitMenuPanel(o.QuitMenuPanel),
        BackPanel(o.BackPanel) {}

  // Toggles the menu.
  void ShowMenu();
  // Quits the application.
  void OkPressed();
  void CancelPressed() { ShowMenu(); }

 protected:
  void start() override;
  void onEnable() override;
  void onDisable() override;

 private:
  eng::EventToken key_token_ = 0;
};

}  // namespace Zell
