#pragma once
// The clip registry: language-independent clips and the clips of the current language, by
// lower-case name. The localization manager fills the language map whenever the language is set.
// While a scene loads, the clips its file names (effects of its props, laughs, door bells) start
// decoding on the engine's workers, so their first play does not wait for them.

#include <map>
#include <string>

#include "audio/Platform.h"

namespace Zell::Audio {

class ClipRegistry {
 public:
  static constexpr const char* nonlanguage_path = "Sounds/NonLanguage/";
  static constexpr const char* multilanguage_path = "Sounds/MultiLanguage/";

  static void InitNonLanguage();
  // `language` is the language's enumeration name, which is also its folder's name.
  static void InitLanguage(const std::string& language);
  static void AddSound(platform::ClipRef clip, bool multilanguage);
  // The language map first, then the other; logs when neither has it.
  static platform::ClipRef GetSound(const std::string& name);
  // The same without a log line when neither map has it.
  static platform::ClipRef FindSound(const std::string& name);
  static std::size_t languageCount();
  static std::size_t nonLanguageCount();
  static void Reset();
};

}  // namespace Zell::Audio
