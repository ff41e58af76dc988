#include "localization/LanguageSprite.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Resources.h"
#include "engine/render/SpriteRenderer.h"
#include "localization/Languages.h"

namespace Zell::Localization {

void LanguageSprite::Refresh() {
  auto* renderer = getComponent<eng::SpriteRenderer>();
  if (!renderer || sprite.empty()) return;
  const std::string own = sprite + "_" + LanguageName(Languages::GetLanguage());
  if (eng::Resources::find(own, {".png"}) && renderer->setSprite(own)) return;
  renderer->setSprite(sprite);
}

void LanguageSprite::onEnable() {
  Refresh();
  eng::Handle<LanguageSprite> self(this);
  lang_token_ = Languages::AddOnLangChange([self](Language) {
    if (auto* c = self.get()) c->Refresh();
  });
}

void LanguageSprite::onDisable() {
  if (lang_token_ != 0) Languages::RemoveOnLangChange(lang_token_);
  lang_token_ = 0;
}

}  // namespace Zell::Localization

FB_COMPONENT(Zell::Localization::LanguageSprite, "LanguageSprite") {
  r.field("sprite", &Zell::Localization::LanguageSprite::sprite);
}
