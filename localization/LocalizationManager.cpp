/*
 * Keeps the current language and one loaded text table in a single state, and answers text lookups
 * from that table. At start-up the language is taken from the command line, else from the stored
 * choice, else from DetectLanguage, and is passed to Languages::SetLanguage. That call starts the
 * text load, reloads the voice clips and then tells the handlers, in this order. The load reports
 * to ResultLoadTextHandler, either within the call (resources) or in a later frame (downloads).
 * The current language and the table's language are kept apart, since after a failed load an older
 * or an English table may serve.
 */
#include "localization/LocalizationManager.h"

#include <cctype>
#include <exception>
#include <optional>

#include "audio/ClipRegistry.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Trace.h"
#include "framework/ProjectSettings.h"
#include "framework/ServiceFade.h"
#include "framework/Services.h"
#include "framework/Startup.h"
#include "localization/Languages.h"
#include "localization/LoadableLangText.h"

namespace Zell::Localization {

namespace {

struct State {
  Language locale_lang = Language::None;
  // This is None exactly as long as localization_text is null; ResultLoadTextHandler sets the two
  // together.
  Language loaded_text_lang = Language::None;
  std::shared_ptr<LocalizationText> localization_text;
  // Set while SetLanguage runs: it tells the handlers itself once everything is loaded.
  bool setting_language = false;
};

// The state is created on first use, so it does not depend on the order in which static objects of
// different files are initialised.
State& S() {
  static State s;
  return s;
}

// An exception from a handler is logged here, so it does not break off SetLanguage or the delivery
// of a loaded table.
void raiseLanguageLoaded(Language lang) {
  try {
    LocalizationManager::OnLanguageLoaded.invoke(lang);
  } catch (const std::exception& e) {
    LocalizationManager::LogError(std::string("Exception occurred while executing OnLanguageLoaded(): ") + e.what());
  }
}

FB_ENGINE_MODULE(eng::EngineModule{"LocalizationManager", 0,
                                   [](const eng::EngineConfig&) {
                                     // The language is read at each call, so the message follows
                                     // later language changes.
                                     ServiceMessage::DownloadText = [] { return LocalizationManager::DownloadMessageText(); };
                                   },
                                   [] { LocalizationManager::Reset(); }});

}  // namespace

ZELL_STATIC_STARTUP(LocalizationManager, &LocalizationManager::StaticStartup);

// An empty result accepts the value. Only the name is checked here; whether this edition offers
// the language is decided in StaticStartup.
FB_COMMAND_LINE_OPTION("--lang", "NAME", "start in this language (English, Russian, ...) without storing it",
                       [](const std::string& value) -> std::string {
                         if (LanguageFromName(value)) return {};
                         return "--lang: \"" + value + "\" is not a language name (for example English)";
                       });

std::optional<Language> LanguageFromName(std::string_view name) {
  auto lower = [](std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  const std::string wanted = lower(name);
  for (auto& [value, text] : eng::EnumNames<Language>::table())
    if (value != Language::None && lower(text) == wanted) return value;
  return std::nullopt;
}

void LocalizationManager::StaticStartup() {
  InitNonLanguage();
  // A language given on the command line is used for this run only.
  const auto& options = eng::Engine::config().options;
  if (auto it = options.find("--lang"); it != options.end()) {
    // A known language that is not offered is logged below, and the start then goes on as if the
    // option were absent.
    if (auto lang = LanguageFromName(it->second); lang && Languages::IsAvailable(*lang)) {
      Languages::SetLanguage(*lang, false);
      return;
    }
    LogError("--lang " + it->second + " is not a language of this edition");
  }
  Languages::SetLanguage(Languages::StartLanguage(), true);
}

Language Languages::StartLanguage() {
  // The language the player picked in an earlier run is kept; the first start (or a stored value
  // that names no language this edition offers) begins in the edition's language.
  if (eng::Prefs::hasKey(settings_lang_pref)) {
    const int stored = eng::Prefs::getInt(settings_lang_pref, 0);
    // The stored number is compared with the offered languages instead of being cast, so a value
    // such as 999, or 0 for None, cannot become the current language.
    for (Language lang : available_languages())
      if (static_cast<int>(lang) == stored) return lang;
    LocalizationManager::LogError("the stored language " + std::to_string(stored) +
                                  " is not offered; starting in " + LanguageName(DetectLanguage()));
  }
  return DetectLanguage();
}

void Languages::SetLanguage(Language lang, bool save_settings) {
  const std::string name = LanguageName(lang);
  eng::log::info("Languages: SetLanguage to " + name);
  // This check comes before any change, so a refused language leaves the state, the stored choice,
  // the table and the voices as they were, and no handler is called.
  if (!IsAvailable(lang)) {
    eng::log::error("Language are not available for project " + name);
    return;
  }
  // This must be set before the text load. A resource table arrives within InitLanguageText, and
  // ResultLoadTextHandler would drop it as outdated if the previous language were still current.
  S().locale_lang = lang;
  if (save_settings) eng::Prefs::setInt(settings_lang_pref, static_cast<int>(lang));
  eng::trace::write("language", {{"lang", name}});
  // The earlier value is put back rather than false, so a nested call does not clear the flag for
  // the outer one.
  const bool was_setting = S().setting_language;
  S().setting_language = true;
  LocalizationManager::InitLanguageText(lang);
  S().setting_language = was_setting;
  LocalizationManager::InitLanguage(lang);
  NextFrameCall::SavePrefs();
  // Handlers come last, so they find the new voices and, for a resource load, the new table.
  raiseLanguageLoaded(lang);
}

Language Languages::locale_lang() { return S().locale_lang; }

void LocalizationManager::InitNonLanguage() {
  if (SoundLoader) {
    SoundLoader(nonlanguage_path, false);
    return;
  }
  Audio::ClipRegistry::InitNonLanguage();
}

void LocalizationManager::InitLanguage(Language required_lang) {
  const std::string name = LanguageName(required_lang);
  eng::trace::write("voice_folder", {{"lang", name}});
  if (SoundLoader) {
    SoundLoader(std::string(multilanguage_path) + name + "/", true);
    return;
  }
  // The registry writes "Loading MultiLanguage from <folder>" when the audio debug flag is on.
  Audio::ClipRegistry::InitLanguage(name);
}

void LocalizationManager::InitLanguageText(Language lang) {
  const auto& settings = ZellSettings::settings();
  if (settings.locale_text_format == TextFormat::none) return;
  // The comparison is with the loaded table, not with the current language. A language whose table
  // failed is therefore tried again the next time it is set.
  if (lang == S().loaded_text_lang) return;
  if (!Languages::IsAvailable(lang)) return;
  auto loader = std::make_shared<LoadableLangText>(settings.locale_text_path, settings.locale_text_format,
                                                   &LocalizationManager::ResultLoadTextHandler, lang);
  loader->Load(Scenes::None);
}

void LocalizationManager::ResultLoadTextHandler(std::shared_ptr<LocalizationText> result, bool successfully, Language lang) {
  if (successfully && result) {
    // A download that finishes after the player picked another language would put the wrong
    // language on screen; it only serves while there is no table at all.
    if (lang != S().locale_lang && S().localization_text) {
      Log("The text table for " + LanguageName(lang) + " arrived after the language changed to " +
          LanguageName(S().locale_lang) + "; it is not used");
      return;
    }
    // The English fallback also gets here: with Chinese current and no table, the check above lets
    // English through.
    S().loaded_text_lang = lang;
    S().localization_text = std::move(result);
    // A table that arrives after SetLanguage returned (a download): texts shown meanwhile refresh.
    if (!S().setting_language && S().locale_lang != Language::None) raiseLanguageLoaded(S().locale_lang);
    return;
  }
  // The fallback ends after one step. If Chinese fails without a table, English is loaded; if that
  // fails too, lang is English and the error below is logged. Once some table is loaded, a failure
  // keeps it and is only logged.
  if (!S().localization_text && lang != Language::English) {
    InitLanguageText(Language::English);
    return;
  }
  LogError("Text file for " + LanguageName(lang) + " not found !");
}

std::string LocalizationManager::GetString(const std::string& key) {
  // A key that is missing from the loaded table is handled by the table itself; the errors below
  // are for having no table at all.
  if (S().localization_text) return (*S().localization_text)[key];
  if (ZellSettings::settings().locale_text_format != TextFormat::none)
    LogError("Impossible to get a string [" + key + "]. LocalizationText is empty now!");
  else
    LogError("Localization Text format is not selected! You can select format in Window/ZellSettings/Resource. "
             "Impossible to get a string [" + key + "].");
  return LocalizationText::empty;
}

Language LocalizationManager::loaded_text_lang() { return S().loaded_text_lang; }

// A caller that keeps this pointer keeps its table alive, even after another language has replaced
// it here.
std::shared_ptr<const LocalizationText> LocalizationManager::localization_text() { return S().localization_text; }

std::string LocalizationManager::DownloadMessageText() {
  if (Languages::GetLanguage() == Language::Russian) return " Пожалуйста, подождите, скачивается обновление.";
  return " Please wait, the update is downloading.";
}

void LocalizationManager::Log(const std::string& message) { eng::log::info("LocalizationManager: " + message); }

void LocalizationManager::LogError(const std::string& message) { eng::log::error("LocalizationManager: " + message); }

void LocalizationManager::Reset() {
  // This also forgets which table was loaded, so the next session loads its table again even when
  // it starts in the same language.
  S() = State{};
  OnLanguageLoaded.clear();
}

}  // namespace Zell::Localization
