#pragma once
// The birthday selector: the four birthday characters with their pop-up sub-menus of games,
// Granny's pop-up, the item buttons and the decorative children.

#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "framework/Scenes.h"

namespace game {

// One per birthday character; the character's object name ends in its story digit.
class BithSelector : public eng::Component {
 public:
  eng::Handle<eng::GameObject> popUpMenu;  // child n is the sub-menu of story n
  std::string nameObj;                      // the story number of the last click
  int k = 0;                                // the next item to pop up

  // `s` is the story number as text, or empty to take the last character of the object's name.
  void CLickEvent(const std::string& s);
  void ResetAllScale();

 protected:
  void start() override;
  void onEnable() override;

 private:
  void MenuShow(float step);
};

// Grandma: a tap opens her circus poster (which points the way to the tent) or closes it again.
class GrannyChoose : public eng::Component {
 public:
  static constexpr const char* kPosterLine = "gm-1";
  eng::Handle<eng::GameObject> popup;
  eng::Handle<BithSelector> pers;
  eng::Handle<eng::GameObject> decoration;  // the pop-up's first child
  bool _isShow = false;

  void OnTap();

 protected:
  void start() override;
  void onEnable() override;
};

class SetBirthdayId : public eng::Component {
 public:
  void SetId(int id);

 protected:
  void awake() override;
};

// An item button of a sub-menu: tappable once its progress key is 1.
class GoToScene : public eng::Component {
 public:
  Zell::Scenes target = Zell::Scenes::None;
  std::string UnlockName;

  void OnTap();

 protected:
  void start() override;
  void onEnable() override;
};

class Kids : public eng::Component {
 public:
  bool isSitting = false;
  eng::Vec2 target_pos{};
  float duration = 3;
  eng::Handle<eng::Animator> anim;

 protected:
  void start() override;

 private:
  void SitDown();
};

}  // namespace game
