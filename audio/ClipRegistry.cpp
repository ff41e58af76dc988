/*
 * Keeps clips in two maps under lower-case names and searches the current language's map before
 * the other. Filling a map sends each clip of a folder through AddSound, which skips null clips
 * and repeated keys. An engine module lends FindSound to the scene loader's "sounds" hook, so a
 * name in a scene file resolves to whatever the maps hold at that moment.
 */
#include "audio/ClipRegistry.h"

#include <algorithm>
#include <cctype>

#include "audio/AudioController.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneFile.h"

namespace Zell::Audio {

namespace {
struct Maps {
  std::map<std::string, platform::ClipRef> nonlanguage, language;
};
// A function-local static is built on first use, so it is ready even for a call made during static
// initialization.
Maps& M() {
  static Maps m;
  return m;
}
// The cast to unsigned char matters: std::tolower is undefined for negative char values, which
// bytes above 127 can be.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}
void fill(const std::string& folder, bool multilanguage) {
  for (auto& clip : platform::loadAllClips(folder)) ClipRegistry::AddSound(clip, multilanguage);
}

FB_ENGINE_MODULE(eng::EngineModule{
    "ClipRegistry", -59,
    [](const eng::EngineConfig&) {
      eng::SceneFileLoader::setPrepareHook("sounds", [](const nlohmann::json& file) {
        // FindSound rather than GetSound, so a string that names no sound leaves no error in the
        // log.
        platform::prefetchClipsNamedIn(file, [](const std::string& name) { return ClipRegistry::FindSound(name); });
      });
    },
    [] { eng::SceneFileLoader::setPrepareHook("sounds", nullptr); }});
}  // namespace

void ClipRegistry::InitNonLanguage() {
  M().nonlanguage.clear();
  fill(nonlanguage_path, false);
}

// The old language's clips go before the new folder is read. "English" loads from
// "Sounds/MultiLanguage/English", as loadAllClips strips the trailing slash.
void ClipRegistry::InitLanguage(const std::string& language) {
  M().language.clear();
  std::string folder = std::string(multilanguage_path) + language + "/";
  if (AudioController::debug_mode) eng::log::info("LocalizationManager: Loading MultiLanguage from " + folder);
  fill(folder, true);
}

void ClipRegistry::AddSound(platform::ClipRef clip, bool multilanguage) {
  if (!clip) return;
  auto& map = multilanguage ? M().language : M().nonlanguage;
  std::string key = lower(platform::clipName(clip));
  // The first clip keeps the key: after "Pop", a "pop" for the same map is logged and dropped. The
  // other map may still hold that key.
  if (map.count(key)) {
    eng::log::error("LocalizationManager: Can't add sound [" + platform::clipName(clip) + "]\nAn item with the same key has already been added. Key: " + key);
    return;
  }
  map.emplace(key, std::move(clip));
}

platform::ClipRef ClipRegistry::GetSound(const std::string& name) {
  if (auto clip = FindSound(name)) return clip;
  eng::log::error("LocalizationManager: Sound [" + lower(name) + "] not found!");
  return nullptr;
}

platform::ClipRef ClipRegistry::FindSound(const std::string& name) {
  std::string key = lower(name);
  if (auto it = M().language.find(key); it != M().language.end()) return it->second;
  if (auto it = M().nonlanguage.find(key); it != M().nonlanguage.end()) return it->second;
  return nullptr;
}

std::size_t ClipRegistry::languageCount() { return M().language.size(); }
std::size_t ClipRegistry::nonLanguageCount() { return M().nonlanguage.size(); }
void ClipRegistry::Reset() {
  M().language.clear();
  M().nonlanguage.clear();
}

}  // namespace Zell::Audio
