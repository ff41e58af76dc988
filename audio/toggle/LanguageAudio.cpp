/*
 * Answers from the clip registry: the bool has no effect, and an unknown name is logged and has
 * length 0.
 */
#include "audio/toggle/LanguageAudio.h"

#include "audio/ClipRegistry.h"

namespace Zell::Audio {

platform::ClipRef LanguageAudio::GetSoundByName(const std::string& name, bool) { return ClipRegistry::GetSound(name); }

float LanguageAudio::GetSoundLength(const std::string& name) { return platform::clipLength(GetSoundByName(name, true)); }

}  // namespace Zell::Audio
