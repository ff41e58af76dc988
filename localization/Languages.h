#pragma once
// The current language: chosen at start (StartLanguage), changed by SetLanguage. Setting a
// language loads its text table and its voice clips and then tells the OnLangChange handlers.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "localization/Language.h"

namespace Zell::Localization {

// The enumeration name of a language ("Chinese"); the number for a value outside the enumeration.
std::string LanguageName(Language lang);
// The language of an enumeration name, in any letter case ("english"); none for anything else.
std::optional<Language> LanguageFromName(std::string_view name);

class Languages {
 public:
  using Language = Localization::Language;

  // The persistent preference written by SetLanguage when asked to save (the language's value).
  static constexpr const char* settings_lang_pref = "CurrentLanguage";

  // The languages the project offers (project setting), in display order.
  static const std::vector<Language>& available_languages();
  static bool IsAvailable(Language lang);
  // The start language of this edition: always Chinese.
  static Language DetectLanguage();
  // The language a start begins in: the stored "CurrentLanguage" when it names an available
  // language (the player's earlier choice), otherwise DetectLanguage().
  static Language StartLanguage();
  // Makes `lang` current: loads its text table and voice clips, stores it when `save_settings`.
  // An unavailable language is refused with an error and changes nothing.
  static void SetLanguage(Language lang, bool save_settings = true);
  // The current language; while none is set, first tries SetLanguage(Chinese, true).
  static Language GetLanguage();
  // The current language without the start attempt (None while none is set).
  static Language locale_lang();

  // Handlers of LocalizationManager::OnLanguageLoaded, called with the newly current language.
  static eng::Event<Language>& OnLangChange();
  static eng::EventToken AddOnLangChange(eng::Event<Language>::Handler handler);
  static void RemoveOnLangChange(eng::EventToken token);
};

class GameSettings {
 public:
  // The current language as its number (the circus games use it).
  static int GetCurrentLang();
};

}  // namespace Zell::Localization
