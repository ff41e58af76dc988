/*
 * Toggles a quit confirmation between hidden and shown, moving the panel and fading the backdrop
 * together. The Escape listener is held from onEnable to onDisable; it and the buttons end in
 * ShowMenu, which flips menuShown and derives the rest from the new value. The running animation
 * stays in seq, so that the next toggle can cancel it.
 */
#include "framework/pause/QuitMenu.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "framework/pause/KeyListener.h"

namespace Zell {

void QuitMenu::start() {
  if (BackObject) BackObject->setActive(false);
  if (PanelRaycaster) PanelRaycaster->setEnabled(false);
  if (BackPanel) BackPanel->setColor({0, 0, 0, 0});
  if (QuitMenuPanel) QuitMenuPanel->setAnchoredPosition(MenuShift);
  isMoving = false;
  menuShown = false;
}

void QuitMenu::onEnable() {
  // The callback holds a handle and tests it first, so a key press does nothing once the menu is
  // gone.
  key_token_ = KeyListener::AddKey(KeyCode::Escape, [h = eng::Handle<QuitMenu>(this)](eng::Key key) {
    if (h && key == KeyCode::Escape) h->ShowMenu();
  });
}

void QuitMenu::onDisable() {
  if (key_token_) KeyListener::RemoveOnKeyPressed(key_token_);
  key_token_ = 0;
}

void QuitMenu::ShowMenu() {
  // The old sequence has to go first, or two animations would drive the same panel in opposite
  // directions.
  if (seq.isRunning()) seq.kill();
  menuShown = !menuShown;
  const eng::Vec2 target = menuShown ? eng::Vec2{0, 0} : MenuShift;
  if (menuShown && BackObject) BackObject->setActive(true);
  if (PanelRaycaster) PanelRaycaster->setEnabled(menuShown);
  if (!QuitMenuPanel || !BackPanel) {
    eng::log::warning("QuitMenu: the panel or the backdrop is not set on " + gameObject()->path());
    // With no animation there is no end callback to switch the backdrop object off, so it happens
    // here.
    if (!menuShown && BackObject) BackObject->setActive(false);
    return;
  }

  eng::ui::RectTransform* rect = QuitMenuPanel.get();
  eng::ui::Image* back = BackPanel.get();
  eng::tween::Tween move = eng::tween::anchorPos(
      rect, [rect] { return rect->anchoredPosition(); }, [rect](eng::Vec2 v) { rect->setAnchoredPosition(v); },
      target, AnimationDuration);
  move.ease(eng::tween::Ease::OutElastic);
  // Opening, the move takes 0.25 s but the joined fade 1 s, so isMoving stays true for the full
  // second; closing, both take 0.25 s.
  eng::tween::Tween fade = eng::tween::fade(
      back, [back] { return back->color(); }, [back](eng::Color c) { back->setColor(c); },
      menuShown ? TargetAlpha : 0.0f, menuShown ? ShowFadeDuration : AnimationDuration);

  // The open menu is pictured in a storyboard run (once its fade is done).
  if (menuShown) eng::Engine::requestStoryboardShot("quit menu", ShowFadeDuration + 0.1);

  isMoving = true;
  seq = eng::tween::sequence();
  seq.target(gameObject());
  seq.append(move).join(fade).appendCallback([h = eng::Handle<QuitMenu>(this)] {
    if (!h) return;
    h->isMoving = false;
    // Hiding waits for the end of the sequence, since an inactive object would not show the panel
    // leaving.
    if (!h->menuShown && h->BackObject) h->BackObject->setActive(false);
  });
}

void QuitMenu::OkPressed() { eng::Application::quit(0); }

}  // namespace Zell

FB_COMPONENT(Zell::QuitMenu, "QuitMenu") {
  r.field("MenuShift", &Zell::QuitMenu::MenuShift)
      .field("PanelRaycaster", &Zell::QuitMenu::PanelRaycaster)
      .field("BackObject", &Zell::QuitMenu::BackObject)
      .field("QuitMenuPanel", &Zell::QuitMenu::QuitMenuPanel)
      .field("BackPanel", &Zell::QuitMenu::BackPanel)
      .method("ShowMenu", &Zell::QuitMenu::ShowMenu)
      .method("OkPressed", &Zell::QuitMenu::OkPressed)
      .method("CancelPressed", &Zell::QuitMenu::CancelPressed);
}
