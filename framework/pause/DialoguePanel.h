#pragma once
// Modal panels: a panel rectangle that scales in and out (real time, so it animates during a pause)
// with a full-screen blocker behind it; a tap on a blocker reaches OnBlockerClick().
//
// Scene files:
//   {"type": "CanvasBlocker"}                       on the full-screen blocker (with a raycast Image)
//   {"type": "PausePanel", "pannel": {"ref": "Panel"}, "blocker": {"ref": "Blocker"},
//    "anim_duration": 0.2, "easing": "InCubic", "show_on_esc": true, "ignore_application_pause": true,
//    "contains_external_links": false}
// The component stays on an object that is never hidden; the panel and the blocker objects are
// activated and deactivated with the panel.

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace Zell {

class CanvasBlocker : public eng::Component, public eng::ui::PointerHandler {
 public:
  static inline eng::Event<bool> OnCanvasLocked;
  static inline eng::Event<> OnClick;

  bool handlesClick() const override { return true; }
  void onPointerClick(const eng::ui::PointerEventData&) override { OnClick.invoke(); }

  static void Reset() {
    OnCanvasLocked.clear();
    OnClick.clear();
  }

 protected:
  void onEnable() override { OnCanvasLocked.invoke(true); }
  void onDisable() override { OnCanvasLocked.invoke(false); }
};

// The tween settings a panel animation is made with.
struct PanelTweenParams {
  float duration = 0.2f;
  eng::tween::Ease easing = eng::tween::Ease::InCubic;
};

class DialoguePanel : public eng::Component {
 public:
  bool contains_external_links = false;
  float anim_duration = 0.2f;
  eng::tween::Ease easing = eng::tween::Ease::InCubic;
  eng::Handle<eng::ui::RectTransform> pannel;
  eng::Handle<eng::GameObject> blocker;
  bool pannel_shown = false;

  // The external-links tracking of panels with links (the external-links manager sets these; without
  // it nothing is tracked). Cleared at engine shut-down.
  static inline std::function<void(DialoguePanel&)> AddLinkHook;
  static inline std::function<void(DialoguePanel&)> DeleteLinkHook;

  DialoguePanel() = default;
  DialoguePanel(const DialoguePanel& o)
      : Component(o),
        contains_external_links(o.contains_external_links),
        anim_duration(o.anim_duration),
        easing(o.easing),
        pannel(o.pannel),
        blocker(o.blocker) {}

  // As an external-link view: a static panel yields to others; Show(false) hides without animation.
  virtual bool IsStatic() const { return false; }
  virtual void Show(bool param);
  virtual void CreateLink();
  virtual void DestroyLink();

  virtual void OnBlockerClick();
  virtual void ShowPannel(bool param, bool use_tween);

  bool linked() const { return linked_; }
  // The running show or hide animation (invalid when none).
  const eng::tween::Tween& animation() const { return anim_; }

 protected:
  void onEnable() override;
  void onDisable() override;

  virtual void AnimatePanel(bool show, bool use_tween);
  virtual void TweenAnimation(bool show, const PanelTweenParams& params);
  virtual void NoTweenAction(bool show);
  virtual void ActivatePanelObjects(bool value);

 private:
  eng::EventToken blocker_token_ = 0;
  eng::tween::Tween anim_;
  bool linked_ = false;
};

class PausePanel : public DialoguePanel {
 public:
  bool show_on_esc = true;
  bool ignore_application_pause = true;

  PausePanel() = default;
  PausePanel(const PausePanel& o)
      : DialoguePanel(o), show_on_esc(o.show_on_esc), ignore_application_pause(o.ignore_application_pause) {}

  void IgnoreApplicationPause(bool value) { ignore_application_pause = value; }
  void OnBlockerClick() override;

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  eng::EventToken pause_token_ = 0, key_token_ = 0, app_token_ = 0;
};

}  // namespace Zell
