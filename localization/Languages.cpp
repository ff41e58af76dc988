/*
 * Answers questions about the current and the offered languages. It holds no state of its own: the
 * list comes from the project settings, and the subscriptions go straight to
 * LocalizationManager::OnLanguageLoaded, so tokens from either way in are interchangeable.
 */
#include "localization/Languages.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "framework/ProjectSettings.h"
#include "localization/LocalizationManager.h"

namespace Zell::Localization {

std::string LanguageName(Language lang) {
  std::string_view name = eng::enumName(lang);
  if (!name.empty()) return std::string(name);
  return std::to_string(static_cast<std::int32_t>(lang));
}

const std::vector<Language>& Languages::available_languages() { return ZellSettings::settings().available_languages; }

bool Languages::IsAvailable(Language lang) {
  const auto& list = available_languages();
  return std::find(list.begin(), list.end(), lang) != list.end();
}

Language Languages::DetectLanguage() { return Language::Chinese; }

Language Languages::GetLanguage() {
  // A read can thus load a table, save the preference and call handlers. If Chinese is refused,
  // None is returned and the next call tries again.
  if (locale_lang() == Language::None) SetLanguage(Language::Chinese, true);
  return locale_lang();
}

eng::Event<Language>& Languages::OnLangChange() { return LocalizationManager::OnLanguageLoaded; }

eng::EventToken Languages::AddOnLangChange(eng::Event<Language>::Handler handler) {
  return LocalizationManager::OnLanguageLoaded.add(std::move(handler));
}

void Languages::RemoveOnLangChange(eng::EventToken token) { LocalizationManager::OnLanguageLoaded.remove(token); }

int GameSettings::GetCurrentLang() { return static_cast<int>(Languages::GetLanguage()); }

}  // namespace Zell::Localization
