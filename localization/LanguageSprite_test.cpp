// The main menu's title follows the language: its own picture where one exists, the plain one else.

#include <gtest/gtest.h>

#include "engine/render/SpriteRenderer.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"
#include "localization/Languages.h"

using Zell::Localization::Language;
using Zell::Localization::Languages;

TEST(LanguageSprite, TheTitleIsDrawnInTheCurrentLanguageAndFollowsAChange) {
  eng::testing::HeadlessGame::Options o;
  o.start_scene = "MainMenu";
  eng::testing::HeadlessGame game(o);
  ASSERT_TRUE(game.ok());
  ASSERT_TRUE(game.runUntil([] { return Zell::SceneLoader::IsSceneActive("MainMenu"); }, 10));
  game.step(2);
  auto* title = eng::GameObject::findByName("Title");
  ASSERT_NE(title, nullptr);
  auto sprite = [&] {
    const auto& s = title->getComponent<eng::SpriteRenderer>()->sprite();
    return s ? s->path() : std::string();
  };
  struct Case {
    Language lang;
    const char* path;
  };
  const Case cases[] = {
      {Language::Chinese, "Sprites/UI/title_Chinese"},
      {Language::Russian, "Sprites/UI/title_Russian"},
      {Language::English, "Sprites/UI/title"},  // the plain picture is the English one
  };
  for (const Case& c : cases) {
    Languages::SetLanguage(c.lang, false);
    game.step(2);
    EXPECT_EQ(sprite(), c.path);
  }
}
