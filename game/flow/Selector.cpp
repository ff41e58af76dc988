/*
 * Runs the birthday selector: a tap on a character opens or closes its sub-menu, whose items pop
 * up one by one, and a tap on an unlocked item switches to its scene. The open story is kept in
 * GlobalVariables::birthday_id. The "animating" preference is a lock shared by the characters:
 * CLickEvent() takes it, and a finished opening or closing releases it. Opening runs from
 * CLickEvent() through a scale tween into MenuShow(), which reschedules itself for each item.
 * Granny's poster collapses the same menus through ResetAllScale(). Delayed callbacks hold
 * handles, so they do nothing once their component is gone.
 */
#include "game/flow/Selector.h"

#include "audio/AudioController.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/input/Gestures.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "framework/SceneLoader.h"
#include "framework/Services.h"
#include "game/flow/GlobalVariables.h"
#include "publisher/AD.h"

namespace game {

namespace tw = eng::tween;
using Zell::Audio::AudioController;
using Zell::Audio::StreamGroup;

namespace {
constexpr const char* kAnimating = "animating";

// A preference rather than a member, so that every character sees the same lock. Being stored, it
// could be left at 1, which is why start() and SetBirthdayId::awake() reset it.
void setAnimating(int value) {
  eng::Prefs::setInt(kAnimating, value);
  Zell::NextFrameCall::SavePrefs();
}

// Subscribes `owner` to taps on its own object.
template <class C>
void onTapOfSelf(C* owner, void (C::*handler)()) {
  eng::gestures::onTouchStart(owner, [owner, handler](const eng::TouchEvent& e) {
    if (e.picks(owner->gameObject())) (owner->*handler)();
  });
}
}  // namespace

// ---------------------------------------------------------------- birthday characters

void BithSelector::start() {
  // Story 0 counts as open from the start, so a first tap on its character takes the closing
  // branch of CLickEvent().
  GlobalVariables::birthday_id = 0;
  setAnimating(0);
}

void BithSelector::onEnable() {
  eng::gestures::onTouchStart(this, [this](const eng::TouchEvent& e) {
    if (e.picks(gameObject())) CLickEvent("");
  });
}

void BithSelector::CLickEvent(const std::string& s_in) {
  // Taps are dropped while a menu is still opening or closing, since a second run would share
  // nameObj and k with the first.
  if (eng::Prefs::getInt(kAnimating, 0) == 1) return;
  AudioController::PlaySound("ikonka_2", StreamGroup::FX, 1);
  setAnimating(1);
  std::string s = s_in;
  // An object name ending in 2 gives "2". Only one character is taken, so this form reaches
  // stories 0 to 9. An unnamed object, or a last character that is no digit, ends up as story 0.
  if (s.empty()) s = std::string(1, name().empty() ? '0' : name().back());
  nameObj = s;
  int n = std::atoi(s.c_str());
  eng::GameObject* menu = popUpMenu ? popUpMenu->child(static_cast<std::size_t>(n)) : nullptr;
  if (GlobalVariables::birthday_id != n) {
    // The other menus collapse before the new one grows, so only one is open at a time.
    ResetAllScale();
    GlobalVariables::birthday_id = n;
    if (auto* a = getComponent<eng::Animator>()) a->setTrigger("joy_2");
    if (!menu) return;
    eng::Handle<BithSelector> self(this);
    tw::scale(menu, eng::Vec3{0.65f, 0.65f, 0}, 0.5f).ease(tw::Ease::OutBounce).onComplete([self] {
      if (self) self->MenuShow(0.15f);
    });
  } else {
    if (menu) tw::scale(menu, 0.0f, 0.5f);
    // -1 matches no story, so the next tap on the same character opens its menu again.
    GlobalVariables::birthday_id = -1;
    ResetAllScale();
    invoke("ClearAnimating", 0.15, [] { setAnimating(0); });
  }
}

// Pops up item k, then calls itself after `step` seconds for the next. With three items they start
// at 0, 0.15 and 0.30 s; at 0.45 s k reaches 3, and at 0.60 s MenuDone resets k and releases the
// lock.
void BithSelector::MenuShow(float step) {
  AudioController::PlaySound("ikonka", StreamGroup::FX, 1);
  // The menu is looked up again from nameObj, which the lock keeps unchanged while the items
  // appear.
  eng::GameObject* menu = popUpMenu ? popUpMenu->child(static_cast<std::size_t>(std::atoi(nameObj.c_str()))) : nullptr;
  // With nothing to pop up the lock must be released here, or later taps on the characters would
  // be ignored.
  if (!menu || menu->childCount() == 0) {
    k = 0;
    setAnimating(0);
    return;
  }
  if (eng::GameObject* item = menu->child(static_cast<std::size_t>(k))) tw::scale(item, eng::Vec3{1.3f, 1.3f, 0}, step).ease(tw::Ease::OutExpo);
  eng::Handle<BithSelector> self(this);
  invoke("MenuShow", step, [self, menu_h = eng::Handle<eng::GameObject>(menu)] {
    if (!self) return;
    ++self->k;
    // A menu destroyed in the meantime counts as finished, so the lock is still released.
    if (!menu_h || self->k >= static_cast<int>(menu_h->childCount())) {
      self->invoke("MenuDone", 0.15, [self] {
        if (!self) return;
        self->k = 0;
        setAnimating(0);
      });
    } else {
      self->MenuShow(0.15f);
    }
  });
}

void BithSelector::ResetAllScale() {
  eng::GameObject* menu = popUpMenu.get();
  if (!menu) return;
  for (std::size_t i = 0; i < menu->childCount(); ++i) {
    eng::GameObject* sub = menu->child(i);
    // Tweens are killed before the scale is set; a running one would write its own scale over the
    // zero. Both levels need this, the sub-menus and their items.
    tw::killTarget(sub);
    sub->transform().setLocalScale({0, 0, 0});
    for (std::size_t j = 0; j < sub->childCount(); ++j) {
      tw::killTarget(sub->child(j));
      sub->child(j)->transform().setLocalScale({0, 0, 0});
    }
  }
}

// ---------------------------------------------------------------- Granny

void GrannyChoose::start() {
  // A decoration that is already set is kept; the first child is only the default.
  if (!decoration && popup && popup->childCount() > 0) decoration = popup->child(0);
}

void GrannyChoose::onEnable() { onTapOfSelf(this, &GrannyChoose::OnTap); }

void GrannyChoose::OnTap() {
  AudioController::PlaySound("ikonka_2", StreamGroup::FX, 1);
  eng::GameObject* pop = popup.get();
  eng::GameObject* deco = decoration.get();
  if (!pop) return;
  eng::Handle<GrannyChoose> self(this);
  if (!_isShow) {
    // Open game menus collapse to make room for the poster.
    if (pers) pers->ResetAllScale();
    _isShow = true;
    tw::scale(pop, 0.5f, 0.4f).ease(tw::Ease::OutBounce).onComplete([self] {
      if (!self || !self->decoration) return;
      eng::GameObject* d = self->decoration.get();
      // Starts above the poster and drops from y 14 to 4.5. Place and size are set on each opening
      // because closing leaves the decoration at y 14 with zero scale.
      d->transform().setLocalPosition({0, 14, 0});
      d->transform().setLocalScale({1, 1, 0});
      tw::moveLocal(d, eng::Vec3{0, 4.5f, 0}, 0.7f).ease(tw::Ease::OutBounce);
      AudioController::PlaySound("Loc2_TA_DA_00", StreamGroup::FX, 1);
      // Grandma tells what her poster is about.
      AudioController::PlaySound(kPosterLine, StreamGroup::VOICE, 1);
      eng::Engine::requestStoryboardShot("Grandma's poster", 0.8);
    });
  } else {
    _isShow = false;
    AudioController::StopSound(kPosterLine);
    if (!deco) return;
    // Closing runs in reverse order: the decoration rises for 0.3 s, is hidden, and only then does
    // the pop-up shrink for 0.4 s.
    tw::moveLocal(deco, eng::Vec3{0, 14, 0}, 0.3f).onComplete([self] {
      if (!self) return;
      if (self->decoration) self->decoration->transform().setLocalScale({0, 0, 0});
      if (self->popup) tw::scale(self->popup.get(), 0.0f, 0.4f);
    });
  }
}

// ---------------------------------------------------------------- small pieces

void SetBirthdayId::awake() { setAnimating(0); }
void SetBirthdayId::SetId(int id) { GlobalVariables::birthday_id = id; }

void GoToScene::start() {
  // A missing key reads as 0, so the item stays as the scene drew it. An empty UnlockName never
  // unlocks.
  if (UnlockName.empty() || eng::Prefs::getInt(UnlockName, 0) != 1) return;
  if (auto* c = getComponent<eng::Collider2D>()) c->setEnabled(true);
  if (auto* sr = getComponent<eng::SpriteRenderer>()) sr->setColor({1, 1, 1, 1});
  // The scene draws a locked item greyed under a "Locked" cover.
  if (eng::GameObject* cover = gameObject()->find("Locked")) cover->setActive(false);
}

void GoToScene::onEnable() { onTapOfSelf(this, &GoToScene::OnTap); }

void GoToScene::OnTap() {
  // A locked item has its collider off, so taps never pick it.
  Zell::SceneLoader::SwitchToScene(target);
  // CharacterSelection::start() sets this back to false when a story's closing line begins.
  publisher::AD::ins()->isPlaying = true;
  publisher::AD::ins()->ButtonClickAD();
}

void Kids::start() {
  anim = getComponent<eng::Animator>();
  eng::Handle<Kids> self(this);
  auto sitLater = [self] {
    // The random delay keeps several children from sitting down in step. The handle is checked
    // again inside, since the child may be gone when the delay ends.
    if (self) self->invoke("SitDown", eng::Random::range(0.5f, 2.0f), [self] {
      if (self) self->SitDown();
    });
  };
  if (isSitting) {
    sitLater();
    return;
  }
  if (anim) anim->setTrigger("walk");
  tw::move(gameObject(), eng::Vec3{target_pos.x, target_pos.y, 0}, duration).ease(tw::Ease::Linear).onComplete([self, sitLater] {
    if (!self) return;
    if (self->anim) self->anim->setTrigger("exit");
    eng::Vec3 s = self->transform().localScale();
    // Negating only x mirrors the child to face the other way and keeps its size.
    self->transform().setLocalScale({-s.x, s.y, s.z});
    sitLater();
  });
}

void Kids::SitDown() {
  if (anim) anim->setTrigger("idle_sit");
  // The drop is relative to the present height, so a second call would sink the child another 0.3.
  tw::moveY(gameObject(), transform().position().y - 0.3f, 0.2f).ease(tw::Ease::OutBack);
}

}  // namespace game

FB_COMPONENT(game::BithSelector, "BithSelector") {
  r.field("popUpMenu", &game::BithSelector::popUpMenu).field("nameObj", &game::BithSelector::nameObj).method("ResetAllScale", &game::BithSelector::ResetAllScale);
}
FB_COMPONENT(game::GrannyChoose, "GrannyChoose") {
  r.field("popup", &game::GrannyChoose::popup).field("pers", &game::GrannyChoose::pers).field("decoration", &game::GrannyChoose::decoration);
}
FB_COMPONENT(game::SetBirthdayId, "SetBirthdayId") { r.method("SetId", &game::SetBirthdayId::SetId); }
FB_COMPONENT(game::GoToScene, "GoToScene") {
  r.field("target", &game::GoToScene::target).field("UnlockName", &game::GoToScene::UnlockName);
}
FB_COMPONENT(game::Kids, "Kids") {
  r.field("isSitting", &game::Kids::isSitting).field("target_pos", &game::Kids::target_pos).field("duration", &game::Kids::duration);
}
