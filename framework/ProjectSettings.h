#pragma once
// The project settings, loaded once from the resource "ProjectSettings" (JSON); the defaults apply
// to every field the asset does not give, and to all of them when there is no asset.

#include <cstdint>
#include <string>
#include <vector>

#include "ads/AdNetwork.h"
#include "framework/Scenes.h"
#include "localization/Language.h"

namespace Zell {

struct SceneLoaderTransition {
  enum class TransitionMethod : std::int32_t { Default = 0, Tween = 1, None = 2 };
};
using TransitionMethod = SceneLoaderTransition::TransitionMethod;

class ProjectSettingsContainer {
 public:
  struct ProviderSettings {
    std::int32_t paramIndex = -1;
    std::string param;
    std::string value;
  };

  bool ads_manager_debug = false;
  bool manager_google_debug = false;
  float ads_interstitial_delay = 30;
  float ads_rewarded_vidoe_delay = 0;
  std::vector<ProviderSettings> android_provider_settings = {
      {-1, "ADMOBPLUGIN_BANNER_ID", "DEMO"},
      {-1, "ADMOBPLUGIN_INTERSTITIAL_ID", "DEMO"},
      {-1, "HOMEADS_INTERSTITIAL_ID", "HOME"},
  };
  std::vector<ADS::AdNetwork> android_providers_order = {ADS::AdNetwork::AdmobPlugin, ADS::AdNetwork::HomeAds};
  bool async_load = true;
  float splash_duration = 2;
  float transition_duration = 0.5f;
  std::vector<Scenes> splash_scenes;
  Scenes first_scene = Scenes::MainMenu;
  TransitionMethod transition_method = TransitionMethod::Tween;
  std::vector<Localization::Language> available_languages = {
      Localization::Language::English, Localization::Language::French, Localization::Language::Portuguese,
      Localization::Language::Russian, Localization::Language::Spanish};
  Localization::TextFormat locale_text_format = Localization::TextFormat::none;
  std::string locale_text_path = "LanguageText/Text";

  const std::vector<ProviderSettings>& ads_provider_settings() const { return android_provider_settings; }
  const std::vector<ADS::AdNetwork>& providers_order() const { return android_providers_order; }

  // Reads the fields present in `json` over the current values; every unusable value is logged.
  void readFrom(const nlohmann::json& json);
};

class ZellSettings {
 public:
  // The first access loads the settings; the object lives for the rest of the run.
  static ProjectSettingsContainer& settings();
  // Forgets the loaded settings (the next access loads them again).
  static void reset();
};

class ProjectSettingsManager {
 public:
  static ProjectSettingsContainer& settings() { return ZellSettings::settings(); }
};

}  // namespace Zell

FB_ENUM_NAMES(Zell::TransitionMethod, {Zell::TransitionMethod::Default, "Default"},
              {Zell::TransitionMethod::Tween, "Tween"}, {Zell::TransitionMethod::None, "None"});
