#pragma once
// Components that put a table text into the text element of their object: LanguageText by alias,
// LanguageTextKey by any key. They set the text when enabled and again whenever the language changes
// (or a downloaded table arrives) while they are enabled.
//
// Where the text goes, first that applies: the component's own `sink`; the process-wide
// `LocalizedTextBase::TextSetter` when it returns true; the text element on the same object (the
// component registered as "Text", whose "text" field is set). Without any the text is only kept
// in `shown_text` and a warning is logged once per component.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Event.h"

namespace Zell::Localization {

class LocalizedTextBase : public eng::Component {
 public:
  // Writes `text` into the text element of `object`; false when the object has none.
  static inline std::function<bool(eng::GameObject& object, const std::string& text)> TextSetter;

  std::function<void(const std::string&)> sink;
  // The text set last ("" before the first time).
  const std::string& shown_text() const { return shown_text_; }

  // Looks the text up again and sets it.
  void Refresh();
  // Sets the content of the text element on `object`; false when it has none.
  static bool SetRegisteredText(eng::GameObject& object, const std::string& text);

 protected:
  virtual std::string key() const = 0;
  void onEnable() override;
  void onDisable() override;

 private:
  std::string shown_text_;
  eng::EventToken lang_token_ = 0;
  bool warned_ = false;
};

class LanguageText : public LocalizedTextBase {
 public:
  // The table keys of the framework's texts (12-17 belong to other titles and are not used here).
  enum class AliasNames : std::int32_t {
    play_btn = 0,
    more_games_btn = 2,
    rate_btn = 3,
    game_label = 4,
    exit_label = 5,
    best_score = 6,
    score = 7,
    achievements = 8,
    loc_complete = 9,
    loc_achievements = 10,
    loc_more_games = 11,
  };

  AliasNames alias = AliasNames::play_btn;

 protected:
  std::string key() const override;
};

class LanguageTextKey : public LocalizedTextBase {
 public:
  std::string text_key;

 protected:
  std::string key() const override { return text_key; }
};

}  // namespace Zell::Localization

FB_ENUM_NAMES(Zell::Localization::LanguageText::AliasNames,
              {Zell::Localization::LanguageText::AliasNames::play_btn, "play_btn"},
              {Zell::Localization::LanguageText::AliasNames::more_games_btn, "more_games_btn"},
              {Zell::Localization::LanguageText::AliasNames::rate_btn, "rate_btn"},
              {Zell::Localization::LanguageText::AliasNames::game_label, "game_label"},
              {Zell::Localization::LanguageText::AliasNames::exit_label, "exit_label"},
              {Zell::Localization::LanguageText::AliasNames::best_score, "best_score"},
              {Zell::Localization::LanguageText::AliasNames::score, "score"},
              {Zell::Localization::LanguageText::AliasNames::achievements, "achievements"},
              {Zell::Localization::LanguageText::AliasNames::loc_complete, "loc_complete"},
              {Zell::Localization::LanguageText::AliasNames::loc_achievements, "loc_achievements"},
              {Zell::Localization::LanguageText::AliasNames::loc_more_games, "loc_more_games"});
