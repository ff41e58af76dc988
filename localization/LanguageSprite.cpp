/*
 * Swaps a sprite for the picture of the current language and gets that picture decoding early. The
 * prepare hook and Refresh both ask ownPicture, so what is prefetched while a scene file is read
 * is the path the component sets later, as long as the language stays the same. A component
 * refreshes when enabled and then on each language change until it is disabled.
 */
#include "localization/LanguageSprite.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFile.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "localization/Languages.h"

namespace Zell::Localization {

namespace {
// The picture of the current language a LanguageSprite shows ("" when the language has none).
std::string ownPicture(const std::string& sprite, Language lang) {
  // With "Sprites/UI/title" and French this looks for "Sprites/UI/title_French" as a .png; the
  // returned path has no extension.
  if (sprite.empty() || lang == Language::None) return {};
  std::string own = sprite + "_" + LanguageName(lang);
  return eng::Resources::find(own, {".png"}) ? own : std::string();
}

// While a scene's file is read, the pictures of the current language its LanguageSprites will
// show start decoding, as the plain ones the file names do: the scene's wake does not decode them.
void prefetchLanguagePictures(const nlohmann::json& file) {
  // locale_lang only reads, whereas GetLanguage could set and save Chinese in the middle of
  // reading a file. While it gives None, ownPicture returns "" and nothing is prefetched.
  const Language lang = Languages::locale_lang();
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& objects) {
    if (!objects.is_array()) return;
    for (const auto& object : objects) {
      if (!object.is_object()) continue;
      if (auto components = object.find("components"); components != object.end() && components->is_array())
        for (const auto& c : *components)
          if (c.is_object() && c.value("type", "") == "LanguageSprite")
            if (auto sprite = c.find("sprite"); sprite != c.end() && sprite->is_string())
              if (std::string own = ownPicture(sprite->get<std::string>(), lang); !own.empty())
                eng::Sprite::prefetch(own);
      // Children have the same shape as the top-level objects, so sprites at any depth are found;
      // a value that is not an array ends the walk there.
      if (auto children = object.find("children"); children != object.end()) walk(*children);
    }
  };
  if (file.is_object())
    if (auto objects = file.find("objects"); objects != file.end()) walk(*objects);
}

FB_ENGINE_MODULE(eng::EngineModule{"LanguageSprite", 22,
                                   [](const eng::EngineConfig&) {
                                     // Hooks are set by name: the second function clears this one
                                     // by passing nullptr under the same string, so the two
                                     // strings must stay equal.
                                     eng::SceneFileLoader::setPrepareHook("language pictures",
                                                                          prefetchLanguagePictures);
                                   },
                                   [] { eng::SceneFileLoader::setPrepareHook("language pictures", nullptr); }});
}  // namespace

void LanguageSprite::Refresh() {
  auto* renderer = getComponent<eng::SpriteRenderer>();
  if (!renderer || sprite.empty()) return;
  const std::string own = ownPicture(sprite, Languages::GetLanguage());
  // A picture that is found but that setSprite does not accept also falls through to the plain
  // one.
  if (!own.empty() && renderer->setSprite(own)) return;
  renderer->setSprite(sprite);
}

void LanguageSprite::onEnable() {
  Refresh();
  // The handler keeps a Handle instead of this and checks it on every call, so it does nothing
  // once the component is gone.
  eng::Handle<LanguageSprite> self(this);
  lang_token_ = Languages::AddOnLangChange([self](Language) {
    if (auto* c = self.get()) c->Refresh();
  });
}

void LanguageSprite::onDisable() {
  // Token 0 stands for "not subscribed"; resetting it below keeps a second disable from removing
  // the same token again.
  if (lang_token_ != 0) Languages::RemoveOnLangChange(lang_token_);
  lang_token_ = 0;
}

}  // namespace Zell::Localization

FB_COMPONENT(Zell::Localization::LanguageSprite, "LanguageSprite") {
  r.field("sprite", &Zell::Localization::LanguageSprite::sprite);
}
