/*
 * Shows and hides modal panels together with their blocker, and ties one kind of panel to the
 * game's pause. ShowPannel records the state, updates the link tracking and passes on to
 * AnimatePanel, which either tweens the scale or sets it at once. A PausePanel sends its input to
 * PauseManager instead of hiding itself, and the OnPause callback then brings the new state back
 * to ShowPannel. Handlers are added in onEnable and removed by token in onDisable.
 */
#include "framework/pause/DialoguePanel.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "framework/Services.h"
#include "framework/pause/KeyListener.h"
#include "framework/pause/PauseManager.h"

namespace Zell {

namespace {
void resetPanels() {
  CanvasBlocker::Reset();
  DialoguePanel::AddLinkHook = nullptr;
  DialoguePanel::DeleteLinkHook = nullptr;
}
// Start-up clears only the blocker events; link hooks set before it survive until shut-down.
FB_ENGINE_MODULE(eng::EngineModule{"DialoguePanel", 42, [](const eng::EngineConfig&) { CanvasBlocker::Reset(); },
                                   [] { resetPanels(); }});
}  // namespace

// ---------------------------------------------------------------- dialogue panel

void DialoguePanel::onEnable() {
  ShowPannel(false, false);
  // The event is static and can outlive the panel, hence a handle that is checked rather than a
  // plain this.
  blocker_token_ = CanvasBlocker::OnClick.add([h = eng::Handle<DialoguePanel>(this)] {
    if (h) h->OnBlockerClick();
  });
}

void DialoguePanel::onDisable() {
  CanvasBlocker::OnClick.remove(blocker_token_);
  blocker_token_ = 0;
  if (pannel_shown) DestroyLink();
}

// Goes past ShowPannel on purpose of state: pannel_shown and the link stay as they were, so a view
// hidden this way is still tracked.
void DialoguePanel::Show(bool param) { AnimatePanel(param, false); }

void DialoguePanel::CreateLink() {
  if (linked_) return;
  // Set before the hook runs, so a hook that calls back in returns at the guard, and showing twice
  // adds one link.
  linked_ = true;
  if (AddLinkHook) AddLinkHook(*this);
}

void DialoguePanel::DestroyLink() {
  if (!linked_) return;
  linked_ = false;
  if (DeleteLinkHook) DeleteLinkHook(*this);
}

void DialoguePanel::OnBlockerClick() { ShowPannel(false, true); }

void DialoguePanel::ShowPannel(bool param, bool use_tween) {
  pannel_shown = param;
  if (contains_external_links) {
    if (param) CreateLink();
    else DestroyLink();
  }
  AnimatePanel(param, use_tween);
}

void DialoguePanel::AnimatePanel(bool show, bool use_tween) {
  if (!pannel) {
    eng::log::warning(std::string(typeName()) + ": no panel set on " + gameObject()->path());
    if (blocker) blocker->setActive(show);
    return;
  }
  // A hide still running would otherwise go on towards 0 and then deactivate the panel that has
  // just been shown again.
  if (anim_) anim_.kill();
  if (use_tween) TweenAnimation(show, PanelTweenParams{anim_duration, easing});
  else NoTweenAction(show);
}

void DialoguePanel::TweenAnimation(bool show, const PanelTweenParams& params) {
  // Showing activates first, so the growth is visible; hiding deactivates only at the end, so the
  // blocker stays active while the panel shrinks.
  if (show) ActivatePanelObjects(true);
  eng::tween::Tween t = eng::tween::scale(pannel, show ? 1.0f : 0.0f, params.duration).ease(params.easing).realTime();
  if (!show) {
    t.onComplete([h = eng::Handle<DialoguePanel>(this)] {
      if (h) h->ActivatePanelObjects(false);
    });
  }
  anim_ = t;
}

void DialoguePanel::NoTweenAction(bool show) {
  pannel->transform().setLocalScale(show ? eng::Vec3{1, 1, 1} : eng::Vec3{0, 0, 0});
  ActivatePanelObjects(show);
}

void DialoguePanel::ActivatePanelObjects(bool value) {
  if (pannel) pannel->gameObject()->setActive(value);
  if (blocker) blocker->setActive(value);
}

// ---------------------------------------------------------------- pause panel

void PausePanel::onEnable() {
  DialoguePanel::onEnable();
  // OnPause reports only later changes, so a panel enabled during a pause has to read the current
  // state here.
  ShowPannel(PauseManager::paused(), true);
  pause_token_ = PauseManager::AddOnPause([h = eng::Handle<PausePanel>(this)](bool paused) {
    if (h) h->ShowPannel(paused, true);
  });
  if (show_on_esc) {
    key_token_ = KeyListener::AddKey(KeyCode::Escape, [](eng::Key key) {
      if (key == KeyCode::Escape) PauseManager::TogglePause();
    });
  }
  app_token_ = ApplicationEventAgent::AddOnPause([h = eng::Handle<PausePanel>(this)](bool pause) {
    // The pause manager may have paused for the background already: the pause becomes the player's.
    if (h && pause && !h->ignore_application_pause) PauseManager::HoldPause();
  });
}

void PausePanel::onDisable() {
  DialoguePanel::onDisable();
  PauseManager::RemoveOnPause(pause_token_);
  ApplicationEventAgent::RemoveOnPause(app_token_);
  pause_token_ = app_token_ = 0;
  // Comes after the handlers are removed, so the resume does not start a hide animation on the
  // panel being disabled. Saving the state ends a player's pause too.
  if (PauseManager::paused()) PauseManager::SetPause(false, true);
  if (key_token_) KeyListener::RemoveOnKeyPressed(key_token_);
  key_token_ = 0;
}

// Only resumes the game; the hide follows through OnPause, and through the same path for every
// other way of resuming.
void PausePanel::OnBlockerClick() { PauseManager::SetPause(false, true); }

}  // namespace Zell

FB_COMPONENT(Zell::CanvasBlocker, "CanvasBlocker") {}
FB_COMPONENT(Zell::DialoguePanel, "DialoguePanel") {
  r.field("contains_external_links", &Zell::DialoguePanel::contains_external_links)
      .field("anim_duration", &Zell::DialoguePanel::anim_duration)
      .field("easing", &Zell::DialoguePanel::easing)
      .field("pannel", &Zell::DialoguePanel::pannel)
      .field("blocker", &Zell::DialoguePanel::blocker)
      .method("OnBlockerClick", &Zell::DialoguePanel::OnBlockerClick);
}
FB_COMPONENT(Zell::PausePanel, "PausePanel") {
  r.inherit("DialoguePanel")
      .field("show_on_esc", &Zell::PausePanel::show_on_esc)
      .field("ignore_application_pause", &Zell::PausePanel::ignore_application_pause)
      .method("IgnoreApplicationPause", &Zell::PausePanel::IgnoreApplicationPause);
}
