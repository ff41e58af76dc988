#pragma once
// A sprite drawn in the current language (title art with words in it): on the object's
// SpriteRenderer it shows `sprite` + "_" + the language's name ("Sprites/UI/title_French"), and the
// plain `sprite` when the language has no picture of its own. It follows every language change.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace Zell::Localization {

class LanguageSprite : public eng::Component {
 public:
  std::string sprite;  // the path without the language, e.g. "Sprites/UI/title"

  void Refresh();

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  eng::EventToken lang_token_ = 0;
};

}  // namespace Zell::Localization
