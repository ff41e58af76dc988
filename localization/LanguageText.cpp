/*
 * Looks up the table text for a component's key and delivers it to the first target that takes it.
 * The subclasses supply only key(); the base class does the lookup, the delivery and the
 * subscription to language changes between onEnable and onDisable. shown_text_ is stored before
 * delivery, so it is current even when no target exists.
 */
#include "localization/LanguageText.h"

#include "engine/core/Log.h"
#include "localization/Languages.h"
#include "localization/LocalizationManager.h"

namespace Zell::Localization {

bool LocalizedTextBase::SetRegisteredText(eng::GameObject& object, const std::string& text) {
  // The text element is the component registered as "Text"; its "text" field is its content.
  for (const auto& component : object.components()) {
    if (!component || !component->alive() || component->typeName() != "Text") continue;
    const eng::TypeInfo* type = eng::ComponentRegistry::find("Text");
    const eng::FieldInfo* field = type ? type->findField("text") : nullptr;
    if (!field) return false;
    // Writing through the registered field, as a scene file does, spares this code a dependency on
    // the concrete text class.
    eng::LoadContext ctx("LanguageText");
    return field->read(*component, nlohmann::json(text), ctx);
  }
  return false;
}

void LocalizedTextBase::Refresh() {
  shown_text_ = LocalizationManager::GetString(key());
  if (sink) {
    sink(shown_text_);
    return;
  }
  if (TextSetter && gameObject() && TextSetter(*gameObject(), shown_text_)) return;
  if (gameObject() && SetRegisteredText(*gameObject(), shown_text_)) return;
  if (!warned_) {
    warned_ = true;
    eng::log::warning("LanguageText: no text element on \"" + name() + "\" for the key \"" + key() + "\"");
  }
}

void LocalizedTextBase::onEnable() {
  // The subscription reports only later changes, so the present text has to be set here.
  Refresh();
  eng::Handle<LocalizedTextBase> self(this);
  lang_token_ = Languages::AddOnLangChange([self](Language) {
    if (auto* c = self.get()) c->Refresh();
  });
}

void LocalizedTextBase::onDisable() {
  if (lang_token_ != 0) Languages::RemoveOnLangChange(lang_token_);
  lang_token_ = 0;
}

std::string LanguageText::key() const {
  std::string_view name = eng::enumName(alias);
  if (!name.empty()) return std::string(name);
  // An alias without a registered name gives its number as the key, for example "12".
  return std::to_string(static_cast<std::int32_t>(alias));
}

FB_COMPONENT(LanguageText, "LanguageText") { r.field("alias", &LanguageText::alias); }
FB_COMPONENT(LanguageTextKey, "LanguageTextKey") { r.field("text_key", &LanguageTextKey::text_key); }

}  // namespace Zell::Localization
