#pragma once
// The localization manager: sets the start language, loads the text table of the current language
// and answers text lookups (GetString).
//
// Hooks for the other subsystems
// ------------------------------
// * Sound clips. The clip maps (language-independent sounds, voice clips of the current language)
//   are the audio side's clip registry (audio/ClipRegistry.h). InitNonLanguage() fills its
//   language-independent map from "Sounds/NonLanguage/" at start-up; InitLanguage(lang) refills its
//   voice map from "Sounds/MultiLanguage/" + language name + "/" on every SetLanguage, also when the
//   same language is set again, and writes the trace event "voice_folder". The registry logs
//   "LocalizationManager: Loading MultiLanguage from <folder>" when the audio debug flag is on.
//   `LocalizationManager::SoundLoader`, when set, replaces the registry:
//       SoundLoader(folder, multilanguage)
//   must empty the map named by `multilanguage` (true: the voice clips, false: the other sounds)
//   and fill it from the resource folder `folder`. Tests use it to watch what is loaded. The hook
//   is kept across engine sessions (it is code, not state).
// * Language change. `OnLanguageLoaded` (also reachable as Languages::OnLangChange()) is raised
//   with the newly current language at the end of every successful SetLanguage, after the text
//   table (when it comes from the resources) and the voice clips were loaded. It is raised again,
//   with the current language, when a downloaded table (or its English fallback) arrives later, so
//   texts on screen can refresh. Handlers are dropped when the engine session ends.
// * Text elements. LanguageText / LanguageTextKey (LanguageText.h) write into the text element on
//   their object, or into a sink of the caller's choice; see there.
// * Downloads. Web text tables use the engine's web GET when the build has engine/net/WebRequest.h;
//   LoadableLangText::Fetcher replaces it (LoadableLangText.h).

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "localization/Language.h"
#include "localization/LocalizationText.h"

namespace Zell::Localization {

class LocalizationManager {
 public:
  static constexpr const char* nonlanguage_path = "Sounds/NonLanguage/";
  static constexpr const char* multilanguage_path = "Sounds/MultiLanguage/";

  // Replaces the clip registry as the loader of sound folders (see the top of this file).
  static inline std::function<void(const std::string& folder, bool multilanguage)> SoundLoader;

  // The start-up routine: InitNonLanguage(), then SetLanguage(StartLanguage(), true); with the
  // command-line option --lang NAME (an available language) SetLanguage(NAME, false) instead.
  static void StaticStartup();

  static void InitNonLanguage();
  // Reloads the voice clips of `required_lang`.
  static void InitLanguage(Language required_lang);

  // Loads the text table of `lang` (nothing when no format is configured, when it is already the
  // loaded table's language or when the language is not available).
  static void InitLanguageText(Language lang);
  // The result of a text load: a good table replaces the current one; the first failure of a
  // language other than English falls back to English once.
  static void ResultLoadTextHandler(std::shared_ptr<LocalizationText> result, bool successfully, Language lang);

  // The text of `key` in the loaded table; "####" (and an error) when there is none.
  static std::string GetString(const std::string& key);

  static Language loaded_text_lang();
  static std::shared_ptr<const LocalizationText> localization_text();

  // The text that follows the byte counts in the download message.
  static std::string DownloadMessageText();

  static void Log(const std::string& message);
  static void LogError(const std::string& message);

  static inline eng::Event<Language> OnLanguageLoaded;

  // Forgets the current language, the table and the handlers (the engine calls it at shut-down).
  static void Reset();

};

}  // namespace Zell::Localization
