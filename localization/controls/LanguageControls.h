#pragma once
// The controls with which a parent picks the game's language:
//   LangButton    the flag of the current language on an image (follows every change)
//   LangToggle    one toggle per language; switching it on makes its language current (and stored)
//   SlidingPanel  a panel that slides out of its closed place and back (ShowMenu, bound to a
//                 button); it holds the toggles in a scroll list and scrolls to the current language
//                 when it opens
// The template "UI/LangButton" puts the three together: a flag button with its drop-down panel.

#include <map>
#include <vector>

#include "audio/toggle/ToggleButton.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/render/Sprite.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "localization/Language.h"

namespace Zell::Localization {

class LangButton : public eng::Component {
 public:
  // Editor fields: the flags; each sprite's name is a language's enumeration name ("French").
  std::vector<eng::SpriteRef> lang_array;

  std::map<Language, int> lang_icons;  // language -> index in lang_array
  eng::Handle<eng::ui::Image> img;

  LangButton() = default;
  LangButton(const LangButton& o) : Component(o), lang_array(o.lang_array) {}

  // Puts the flag of `lang` on the image (nothing when the language has no flag).
  void ShowFlag(Language lang);

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  eng::EventToken token_ = 0;
};

class LangToggle : public ToggleButton {
 public:
  Language lang = Language::None;
  bool initialized = false;

  LangToggle() = default;
  LangToggle(const LangToggle& o) : ToggleButton(o), lang(o.lang) {}

  void OnValueChanged(bool on) override;

 protected:
  void awake() override;
  void start() override;
  // While enabled the toggle also shows a language set elsewhere (another panel, the settings).
  void onEnable() override;
  void onDisable() override;

 private:
  eng::EventToken lang_token_ = 0;
};

class SlidingPanel : public eng::Component {
 public:
  // Editor fields.
  bool default_hidden = true;
  eng::Handle<eng::ui::RectTransform> Rotator;  // turned half round while the panel is open
  eng::Vec2 slide_direction{0, -1};             // in units of the panel's own size
  float sliderDeuration = 0.5f;

  bool sliderShown = false;
  bool isMoving = false;
  eng::Handle<eng::ui::RectTransform> Slider;
  eng::Handle<eng::ui::ScrollRect> scroller;
  eng::tween::Sequence seq;
  std::vector<eng::Handle<LangToggle>> children;

  SlidingPanel() = default;
  SlidingPanel(const SlidingPanel& o)
      : Component(o), default_hidden(o.default_hidden), Rotator(o.Rotator), slide_direction(o.slide_direction),
        sliderDeuration(o.sliderDeuration) {}

  // Opens the panel when it is closed and closes it when it is open (also halfway through a move).
  void ShowMenu();
  virtual void Init();

  eng::Vec2 ClosedPosition() const { return {0, 0}; }
  eng::Vec2 OpenPosition() const;
  // Where opening scrolls the list to for the toggle at `index` of `count` (vertical lists count
  // from the top).
  static float ScrollPositionFor(std::size_t index, std::size_t count, bool vertical);

 protected:
  void awake() override;
  void start() override;
};

}  // namespace Zell::Localization
