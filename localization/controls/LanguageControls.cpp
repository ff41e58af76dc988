/*
 * Shows the current language on a flag and a set of toggles, and changes it when a toggle is
 * switched on. LangToggle passes the choice to Languages, which calls the listeners that enabled
 * buttons and toggles add in onEnable and remove in onDisable. Each listener holds a handle and
 * checks it before use. SlidingPanel has no listener: it collects its active toggles in Init and
 * reads the current language each time it opens.
 */
#include "localization/controls/LanguageControls.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "localization/Languages.h"

namespace Zell::Localization {

// ---- LangButton ----

void LangButton::awake() {
  img = getComponent<eng::ui::Image>();
  lang_icons.clear();
  for (std::size_t i = 0; i < lang_array.size(); ++i) {
    const eng::SpriteRef& sprite = lang_array[i];
    if (!sprite) continue;
    // The sprite's name is the only link between a flag and its language, so a name that is not an
    // enumeration name is passed over without a warning.
    auto lang = eng::enumFromName<Language>(sprite->name());
    if (!lang) continue;
    // The first flag of a language wins: with sprites French, English, French the map holds French
    // 0 and English 1, and the third sprite only causes the warning.
    if (lang_icons.count(*lang)) {
      eng::log::warning("Key duplicate " + LanguageName(*lang) + " icon name : " + sprite->name());
      continue;
    }
    lang_icons[*lang] = static_cast<int>(i);
  }
}

void LangButton::onEnable() {
  // The language may have changed while the button was disabled and had no listener, so the flag
  // is brought up to date before listening again.
  ShowFlag(Languages::GetLanguage());
  token_ = Languages::AddOnLangChange([h = eng::Handle<LangButton>(this)](Language lang) {
    if (h) h->ShowFlag(lang);
  });
}

void LangButton::onDisable() {
  if (token_) Languages::RemoveOnLangChange(token_);
  // Zero means no listener, so a second call removes nothing.
  token_ = 0;
}

void LangButton::ShowFlag(Language lang) {
  auto it = lang_icons.find(lang);
  if (it == lang_icons.end()) return;
  const auto index = static_cast<std::size_t>(it->second);
  // lang_array is public and may have changed since awake stored the index, so the index is
  // checked again before use.
  if (index >= lang_array.size() || !lang_array[index]) {
    eng::log::warning("No lang icon for " + LanguageName(lang));
    return;
  }
  if (img) img->setSprite(lang_array[index]);
}

// ---- LangToggle ----

void LangToggle::awake() {
  // A toggle for a language that is not offered hides itself and skips the base class's awake;
  // Init later leaves it out of the panel's list because it is inactive.
  if (!Languages::IsAvailable(lang)) {
    gameObject()->setActive(false);
    return;
  }
  ToggleButton::awake();
}

void LangToggle::start() {
  // Must run before initialized is set: OnValueChanged ignores changes until then, so showing the
  // current language at startup does not count as a choice and is not stored.
  if (lang == Languages::GetLanguage()) SetToggle(true);
  initialized = true;
}

void LangToggle::onEnable() {
  lang_token_ = Languages::AddOnLangChange([h = eng::Handle<LangToggle>(this)](Language current) {
    // Set without notification, because a notified change would come back through OnValueChanged
    // and set the language again.
    if (h && h->initialized && h->toggle) h->toggle->setIsOnWithoutNotify(current == h->lang);
  });
}

void LangToggle::onDisable() {
  if (lang_token_) Languages::RemoveOnLangChange(lang_token_);
  lang_token_ = 0;
}

void LangToggle::OnValueChanged(bool on) {
  // Switching off does nothing: the panel's toggles share a group, so picking one switches the
  // previous one off.
  if (on && initialized) Languages::SetLanguage(lang, true);
}

// ---- SlidingPanel ----

void SlidingPanel::awake() {
  Slider = getComponent<eng::ui::RectTransform>();
  scroller = gameObject()->getComponentInChildren<eng::ui::ScrollRect>(true);
}

void SlidingPanel::start() { Init(); }

void SlidingPanel::Init() {
  // Emptied first, so calling Init again does not list the toggles twice.
  children.clear();
  if (scroller) {
    eng::GameObject* content = scroller->content ? scroller->content->gameObject() : scroller->gameObject();
    for (LangToggle* t : content->getComponentsInChildren<LangToggle>())
      if (t->isActiveAndEnabled()) children.emplace_back(t);
  } else {
    eng::log::warning("Scroller is null, not lang panel");
  }
  if (Rotator) Rotator->transform().setLocalEulerAngles({0, 0, 0});
  isMoving = false;
  // A panel that is not hidden by default counts as open and stays where the scene placed it; only
  // a hidden one is moved to the closed position below.
  sliderShown = !default_hidden;
  if (default_hidden) {
    eng::Vec3 p = transform().localPosition();
    transform().setLocalPosition({ClosedPosition().x, ClosedPosition().y, p.z});
  }
}

eng::Vec2 SlidingPanel::OpenPosition() const {
  // With a size of 200 by 300 and the default direction {0, -1} the open position is {0, -300}.
  // Without a Slider it equals the closed position.
  eng::Vec2 size = Slider ? Slider->size() : eng::Vec2{0, 0};
  return {size.x * slide_direction.x, size.y * slide_direction.y};
}

float SlidingPanel::ScrollPositionFor(std::size_t index, std::size_t count, bool vertical) {
  // For index 1 of 5 this is 0.25, and a vertical list gets 0.75 because its normalized position
  // is 1 at the top. A single toggle is handled separately to avoid dividing by zero.
  const float p = count <= 1 ? 1.0f : static_cast<float>(index) / static_cast<float>(count - 1);
  return vertical ? 1.0f - p : p;
}

void SlidingPanel::ShowMenu() {
  // A sequence still running from the previous call would otherwise clear isMoving in the middle
  // of the new move.
  if (seq && seq.isRunning()) seq.kill();
  sliderShown = !sliderShown;
  if (sliderShown && scroller && !children.empty()) {
    const Language current = Languages::GetLanguage();
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (!children[i] || children[i]->lang != current) continue;
      const std::size_t n = children.size();
      // At the end of the frame, when the list has its layout for this frame.
      startSequence(
          [](eng::Handle<eng::ui::ScrollRect> list, std::size_t index, std::size_t count) -> eng::Routine {
            // The list, index and count are parameters and not captures: a coroutine keeps its
            // parameters across the wait, whereas captures would vanish with the temporary lambda.
            // The list may be destroyed during the wait, hence the check that follows.
            co_await eng::wait::endOfFrame();
            if (!list) co_return;
            if (list->vertical) list->setVerticalNormalizedPosition(ScrollPositionFor(index, count, true));
            else list->setHorizontalNormalizedPosition(ScrollPositionFor(index, count, false));
          }(scroller, i, n),
          "SlidingPanel.Scroll");
      break;
    }
  }
  using namespace eng::tween;
  seq = sequence();
  seq.realTime(true);
  if (Rotator)
    seq.join(rotateLocal(Rotator->gameObject(), {0, 0, sliderShown ? 180.0f : 0.0f}, sliderDeuration).realTime(true));
  // The move runs beside the sequence; positions snap to whole units.
  const eng::Vec2 to = sliderShown ? OpenPosition() : ClosedPosition();
  // Stops an earlier move of the panel, so two tweens never write its position at once. The new
  // one starts from the current position, so reversing halfway does not jump.
  killTarget(gameObject());
  eng::Transform* tr = &transform();
  value(
      gameObject(), [tr] { return tr->localPosition(); },
      [tr](eng::Vec3 p) { tr->setLocalPosition({std::round(p.x), std::round(p.y), p.z}); },
      eng::Vec3{to.x, to.y, transform().localPosition().z}, sliderDeuration)
      .ease(Ease::OutSine)
      .realTime(true);
  seq.appendCallback([h = eng::Handle<SlidingPanel>(this)] {
    if (h) h->isMoving = false;
  });
  isMoving = true;
}

}  // namespace Zell::Localization

// Only the editor field is registered; the icon map and the image handle are filled again in
// awake.
FB_COMPONENT(Zell::Localization::LangButton, "LangButton") {
  r.field("lang_array", &Zell::Localization::LangButton::lang_array);
}

FB_COMPONENT(Zell::Localization::LangToggle, "LangToggle") {
  r.inherit("ToggleButton").field("lang", &Zell::Localization::LangToggle::lang);
}

// ShowMenu is registered by name so that a button can be bound to it in scene data. Renaming a
// string here breaks the assets that use it.
FB_COMPONENT(Zell::Localization::SlidingPanel, "SlidingPanel") {
  r.field("default_hidden", &Zell::Localization::SlidingPanel::default_hidden)
      .field("Rotator", &Zell::Localization::SlidingPanel::Rotator)
      .field("slide_direction", &Zell::Localization::SlidingPanel::slide_direction)
      .field("sliderDeuration", &Zell::Localization::SlidingPanel::sliderDeuration)
      .method("ShowMenu", &Zell::Localization::SlidingPanel::ShowMenu);
}
