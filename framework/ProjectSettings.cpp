/*
 * Builds the settings object on first access by laying the JSON asset over the compiled defaults.
 * Each field is read on its own, so one bad value is logged and costs only that field, not the
 * whole asset. One holder owns the object, and resetting it makes the next access read the asset
 * again. The package identifier is looked up in the same asset but does not go through the
 * settings object.
 */
#include "framework/ProjectSettings.h"

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/JsonNumber.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "framework/ConstSettings.h"

namespace Zell {

namespace {
// A function-local static is constructed on first call, so code running during static
// initialization can use it too.
std::unique_ptr<ProjectSettingsContainer>& loaded() {
  static std::unique_ptr<ProjectSettingsContainer> s;
  return s;
}

template <class T>
void readField(const nlohmann::json& json, const char* key, T& out) {
  auto it = json.find(key);
  if (it == json.end()) return;
  eng::LoadContext ctx("ProjectSettings");
  // Decoding goes into a copy, so a read that fails halfway cannot leave the setting partly
  // changed. A missing key returns earlier without a log entry.
  T value = out;
  if (eng::FieldCodec<T>::read(*it, value, ctx)) out = value;
  else eng::log::error(std::string("ProjectSettings: the value of \"") + key + "\" is not usable; the default stays");
}

// Resets state between engine runs in one process (tests).
FB_ENGINE_MODULE(eng::EngineModule{"ProjectSettings", -100, nullptr, [] { ZellSettings::reset(); }});
}  // namespace

// Fields are overlaid in place, so those already read keep their new values when a later one is
// unusable.
void ProjectSettingsContainer::readFrom(const nlohmann::json& json) {
  if (!json.is_object()) {
    eng::log::error("ProjectSettings: the asset is not a JSON object; defaults apply");
    return;
  }
  readField(json, "ads_manager_debug", ads_manager_debug);
  readField(json, "manager_google_debug", manager_google_debug);
  readField(json, "ads_interstitial_delay", ads_interstitial_delay);
  readField(json, "ads_rewarded_vidoe_delay", ads_rewarded_vidoe_delay);
  if (auto it = json.find("android_provider_settings"); it != json.end()) {
    if (it->is_array()) {
      std::vector<ProviderSettings> list;
      for (auto& e : *it) {
        // One flag collects the outcome of all three reads, so a single wrong member drops the
        // entire entry.
        bool wrong = false;
        ProviderSettings p{eng::valueOr(e, "paramIndex", -1, &wrong), eng::valueOr(e, "param", std::string(), &wrong),
                           eng::valueOr(e, "value", std::string(), &wrong)};
        if (!e.is_object() || wrong) {
          eng::log::error("ProjectSettings: an entry of \"android_provider_settings\" is not {\"paramIndex\": number, "
                          "\"param\": text, \"value\": text}; skipped");
          continue;
        }
        list.push_back(std::move(p));
      }
      // The list from the asset replaces the defaults rather than adding to them. An empty array,
      // or one whose entries were all skipped, therefore leaves no provider settings.
      android_provider_settings = std::move(list);
    } else {
      eng::log::error("ProjectSettings: \"android_provider_settings\" must be a list; the default stays");
    }
  }
  readField(json, "android_providers_order", android_providers_order);
  readField(json, "async_load", async_load);
  readField(json, "splash_duration", splash_duration);
  readField(json, "transition_duration", transition_duration);
  readField(json, "splash_scenes", splash_scenes);
  readField(json, "first_scene", first_scene);
  readField(json, "transition_method", transition_method);
  readField(json, "available_languages", available_languages);
  readField(json, "locale_text_format", locale_text_format);
  readField(json, "locale_text_path", locale_text_path);
}

ProjectSettingsContainer& ZellSettings::settings() {
  auto& s = loaded();
  if (!s) {
    s = std::make_unique<ProjectSettingsContainer>();
    if (auto json = eng::Resources::loadJson("ProjectSettings")) s->readFrom(*json);
  }
  return *s;
}

// Destroys the object, so a reference obtained from settings() must not be kept across this call.
void ZellSettings::reset() { loaded().reset(); }

// Reads the asset on each call. The type is checked first because get<std::string>() throws on a
// value that is not text; without a usable entry the built-in identifier is returned.
std::string ConstSettings::GetApplicationAlias() {
  if (auto json = eng::Resources::loadJson("ProjectSettings"))
    if (json->is_object() && json->contains("package_identifier") && (*json)["package_identifier"].is_string())
      return (*json)["package_identifier"].get<std::string>();
  return "com.zell.fourbirthdays";
}

}  // namespace Zell
