// The text components: the text they set, when, and where it goes.

#include "localization/LanguageText.h"

#include "engine/core/GameObject.h"
#include "engine/core/SceneFile.h"
#include "engine/ui/Graphic.h"
#include "localization/Languages.h"
#include "localization/LocalizationTestSupport.h"

using namespace Zell::Localization;
using loctest::LocalizationTest;

namespace {

// Builds a text component that records each text it is given. The sink refers to the caller's
// vector, so that vector must outlive the component or its last refresh.
template <class T>
T* makeText(std::vector<std::string>& shown, std::function<void(T&)> setup) {
  eng::GameObject* go = eng::GameObject::create("Label");
  // Kept inactive so that onEnable does not run before the key and the sink are in place;
  // activating the object then causes exactly one recorded text.
  go->setActive(false);
  T* c = go->addComponent<T>();
  setup(*c);
  c->sink = [&shown](const std::string& s) { shown.push_back(s); };
  go->setActive(true);
  return c;
}

}  // namespace

TEST_F(LocalizationTest, TextComponentsShowTheTextOfTheCurrentLanguage) {
  start();
  std::vector<std::string> by_alias, by_key, missing;
  auto* alias = makeText<LanguageText>(by_alias, [](LanguageText& t) { t.alias = LanguageText::AliasNames::play_btn; });
  auto* key = makeText<LanguageTextKey>(by_key, [](LanguageTextKey& t) { t.text_key = "yes"; });
  makeText<LanguageTextKey>(missing, [](LanguageTextKey& t) { t.text_key = "no_such_key"; });
  EXPECT_EQ(by_alias, std::vector<std::string>{"开始"});
  EXPECT_EQ(by_key, std::vector<std::string>{"是"});
  EXPECT_EQ(missing, std::vector<std::string>{"####"});
  // The lookup of an unknown key logs an error besides giving "####"; the two spaces in the
  // message are part of the match.
  EXPECT_EQ(countErrors("Text with key 'no_such_key'  does not exist ."), 1);

  Languages::SetLanguage(Language::French, false);
  EXPECT_EQ(by_alias.back(), "Jouer");
  EXPECT_EQ(by_key.back(), "Oui");

  // A disabled component does not follow; enabling it again shows the current text.
  key->setEnabled(false);
  // alias still follows this change and records "Play", while the disabled key component keeps
  // "Oui" as its last entry.
  Languages::SetLanguage(Language::English, false);
  EXPECT_EQ(by_key.back(), "Oui");
  EXPECT_EQ(alias->shown_text(), "Play");
  key->setEnabled(true);
  EXPECT_EQ(by_key.back(), "Yes");

  // A destroyed one is forgotten.
  eng::GameObject::destroyImmediate(alias->gameObject());
  Languages::SetLanguage(Language::Chinese, false);
  // The three entries are the Chinese, French and English texts; the last change to Chinese would
  // have added a fourth if the destroyed component were still called.
  EXPECT_EQ(by_alias.size(), 3u);
}

TEST_F(LocalizationTest, WithoutASinkTheTextGoesThroughTheSharedSetter) {
  start();
  // The setter is shared by the whole process and the lambda below refers to the local vector, so
  // the saved one must be put back before the test ends.
  auto saved = LocalizedTextBase::TextSetter;
  std::vector<std::string> written;
  LocalizedTextBase::TextSetter = [&](eng::GameObject& go, const std::string& text) {
    // Returning false passes the text on to the "Text" component of the object, and "Other" has
    // none, which leads to the warning.
    if (go.name() != "Title") return false;
    written.push_back(go.name() + "=" + text);
    return true;
  };
  eng::GameObject* title = eng::GameObject::create("Title");
  // The object is active, so adding the component enables it and writes the text at once; no
  // Refresh is needed.
  title->addComponent<LanguageText>();
  eng::GameObject* other = eng::GameObject::create("Other");
  auto* orphan = other->addComponent<LanguageTextKey>();
  orphan->text_key = "yes";
  // Adding the component already refreshed it once, before text_key was set. This second refresh
  // finds no target either, which is what the check for a single warning relies on.
  orphan->Refresh();
  LocalizedTextBase::TextSetter = saved;
  EXPECT_EQ(written, std::vector<std::string>{"Title=开始"});
  EXPECT_EQ(orphan->shown_text(), "是");
  EXPECT_EQ(countLines("LanguageText: no text element on \"Other\""), 1) << "said once, not at every refresh";
}

TEST_F(LocalizationTest, SceneFilesSetTheAliasByName) {
  start();
  const auto* type = eng::ComponentRegistry::find("LanguageText");
  ASSERT_NE(type, nullptr);
  const auto* field = type->findField("alias");
  ASSERT_NE(field, nullptr);
  eng::GameObject* go = eng::GameObject::create("Label");
  // While the object is inactive only the reading of the field is exercised, with no text lookup.
  go->setActive(false);
  auto* c = go->addComponent<LanguageText>();
  eng::LoadContext ctx("test");
  EXPECT_TRUE(field->read(*c, "loc_more_games", ctx));
  EXPECT_EQ(c->alias, LanguageText::AliasNames::loc_more_games);
  // An unknown name has to be reported as a failure, so that a misspelt alias in a scene file does
  // not pass unnoticed.
  EXPECT_FALSE(field->read(*c, "not_an_alias", ctx));
  ASSERT_NE(eng::ComponentRegistry::find("LanguageTextKey"), nullptr);
  EXPECT_NE(eng::ComponentRegistry::find("LanguageTextKey")->findField("text_key"), nullptr);
}

TEST_F(LocalizationTest, TheTextElementOnTheObjectGetsTheText) {
  start();
  eng::GameObject* go = eng::GameObject::create("Button");
  go->setActive(false);
  // Added by its registered name, the same name SetRegisteredText searches for; getComponent below
  // reaches it by its class.
  ASSERT_NE(go->addComponent("Text"), nullptr);
  go->addComponent<LanguageText>()->alias = LanguageText::AliasNames::play_btn;
  go->setActive(true);
  auto* text = go->getComponent<eng::ui::Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "开始");
  Languages::SetLanguage(Language::English, false);
  EXPECT_EQ(text->text(), "Play");
  // The warning comes only after every target has failed, so its absence shows that the text
  // element took both texts.
  EXPECT_EQ(countLines("no text element"), 0);
}
