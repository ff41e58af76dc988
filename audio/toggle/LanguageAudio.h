#pragma once
// A clip by name without playing it (scene scripts want its length): the current language's clips
// first, then the language-independent ones. `multilanguage` does not narrow the look-up.

#include <string>

#include "audio/Platform.h"

namespace Zell::Audio {

class LanguageAudio {
 public:
  static platform::ClipRef GetSoundByName(const std::string& name, bool multilanguage = true);
  // The clip's length in seconds; 0 when there is no such clip.
  static float GetSoundLength(const std::string& name);
};

}  // namespace Zell::Audio
