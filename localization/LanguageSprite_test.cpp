// The main menu's title follows the language: its own picture where one exists, the plain one else.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/Workers.h"
#include "engine/render/Sprite.h"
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

// While the menu's file is read, the title of the current language starts decoding with the
// pictures the file names, so the menu's wake does not decode it; other languages' titles do not.
TEST(LanguageSprite, TheTitleOfTheCurrentLanguageIsDecodedAheadOfTheMenu) {
  eng::testing::HeadlessGame::Options o;
  o.start_scene = "ChoosBithday";
  eng::testing::HeadlessGame game(o);
  ASSERT_TRUE(game.ok());
  ASSERT_TRUE(game.runUntil([] { return Zell::SceneLoader::IsSceneActive("ChoosBithday"); }, 10));
  Languages::SetLanguage(Language::French, false);
  eng::Workers::drain();
  const auto cached = eng::Sprite::cachedPaths();
  ASSERT_EQ(std::count(cached.begin(), cached.end(), "Sprites/UI/title_French"), 0);

  auto op = eng::SceneManager::loadSceneAsync("MainMenu");
  game.step();  // the file is read
  ASSERT_FALSE(op->done);
  EXPECT_FALSE(eng::Sprite::prefetch("Sprites/UI/title_French")) << "on its way already";
  EXPECT_TRUE(eng::Sprite::prefetch("Sprites/UI/title_Spanish")) << "not the current language's";
  ASSERT_TRUE(game.runUntil([&] { return op->done; }, 5));
  auto* title = eng::GameObject::findByName("Title");
  ASSERT_NE(title, nullptr);
  ASSERT_NE(title->getComponent<eng::SpriteRenderer>()->sprite(), nullptr);
  EXPECT_EQ(title->getComponent<eng::SpriteRenderer>()->sprite()->path(), "Sprites/UI/title_French");
}
