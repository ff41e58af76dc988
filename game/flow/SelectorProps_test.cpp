// The shipped birthday selector as a child meets it: Grandma's poster opens over no game button and
// talks, and the things that look tappable (locked games, presents, the window) answer a tap
// without starting anything.

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/core/Backend.h"
#include "engine/core/Engine.h"
#include "engine/core/Prefs.h"
#include "engine/core/Trace.h"
#include "engine/input/Inject.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"
#include "game/flow/TapWiggle.h"
#include "tests/support/SettledIn.h"

namespace {

struct Box {
  float x0, y0, x1, y1;
  bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

Box boundsOf(const eng::GameObject& go) {
  auto c = go.getComponent<eng::SpriteRenderer>()->worldCorners();
  Box b{c[0].x, c[0].y, c[0].x, c[0].y};
  for (auto& p : c) {
    b.x0 = std::min(b.x0, p.x), b.x1 = std::max(b.x1, p.x);
    b.y0 = std::min(b.y0, p.y), b.y1 = std::max(b.y1, p.y);
  }
  return b;
}

class SelectorPropsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    token_ = eng::trace::addListener([this](const nlohmann::json& e) {
      if (e["ev"] == "sound") sounds.push_back(e.value("name", ""));
      if (e["ev"] == "switch_request") ++switches;
    });
    eng::testing::HeadlessGame::Options o;
    o.start_scene = "ChoosBithday";
    renders_ = std::getenv("FB_UI_RENDERS");
    if (renders_) o.tweak = [](eng::EngineConfig& c) { c.render_every_frame = true; };
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game->ok());
    ASSERT_TRUE(game->runUntil(fbtest::settledIn("ChoosBithday"), 10));
    game->runSeconds(1);
    switches = 0;
  }
  void TearDown() override {
    game.reset();
    eng::trace::removeListener(token_);
  }
  int played(const std::string& clip) const { return static_cast<int>(std::count(sounds.begin(), sounds.end(), clip)); }
  // FB_UI_RENDERS=<folder> keeps a picture to look at.
  void render(const char* file) {
    if (renders_) eng::Engine::backend().capturePng(std::filesystem::path(renders_) / file);
  }

  std::unique_ptr<eng::testing::HeadlessGame> game;
  std::vector<std::string> sounds;
  int switches = 0;

 private:
  int token_ = 0;
  const char* renders_ = nullptr;
};

}  // namespace

TEST_F(SelectorPropsTest, GrandmasPosterOpensOverNoGameButtonTalksAndCloses) {
  // Tessa's games are up; Grandma's poster collapses them, and a tap on Tessa brings them back
  // under the open poster: none of them may lie under it.
  ASSERT_TRUE(eng::inject::tap("Granny"));
  game->runSeconds(2);
  auto* poster = eng::GameObject::findByName("GrannyPopup");
  ASSERT_NEAR(poster->transform().localScale().x, 0.5f, 1e-3);
  EXPECT_EQ(played("gm-1"), 1) << "Grandma says what the poster shows";
  render("selector_grandma.png");
  const Box poster_box = boundsOf(*poster);
  for (int story = 0; story < 4; ++story) {
    for (int i = 0;; ++i) {
      auto* item = eng::GameObject::findByPath("PopUpMenu/Story_" + std::to_string(story) + "/Item_" + std::to_string(i));
      if (!item) break;
      // The item's place when its menu is open: its tile at full size.
      const eng::Vec3 s = item->transform().localScale();
      item->transform().setLocalScale({1.3f, 1.3f, 1});
      auto* menu = item->parent();
      const eng::Vec3 ms = menu->transform().localScale();
      menu->transform().setLocalScale({0.65f, 0.65f, 0});
      EXPECT_FALSE(boundsOf(*item->find("Tile")).overlaps(poster_box)) << item->name() << " of story " << story;
      menu->transform().setLocalScale(ms);
      item->transform().setLocalScale(s);
    }
  }
  ASSERT_TRUE(eng::inject::tap("Granny"));
  game->runSeconds(1.5);
  EXPECT_FLOAT_EQ(poster->transform().localScale().x, 0.0f);
  EXPECT_EQ(switches, 0);
}

TEST_F(SelectorPropsTest, LockedGamesPresentsAndTheWindowAnswerATapAndStartNothing) {
  ASSERT_EQ(eng::Prefs::getInt("Hp_g2", 0), 0);
  // Tessa's games are open when the selector starts.
  ASSERT_NEAR(eng::GameObject::findByPath("PopUpMenu/Story_0")->transform().localScale().x, 0.65f, 1e-3);
  render("selector_items.png");
  struct Case {
    const char* path;    // what is tapped
    const char* moved;   // what wiggles
    const char* sound;
  };
  const Case cases[] = {
      {"PopUpMenu/Story_0/Item_2/Locked", "PopUpMenu/Story_0/Item_2", "not_yet"},
      {"GiftLilac", "GiftLilac", "gift_rattle"},
      {"GiftMint", "GiftMint", "gift_rattle"},
      {"Window", "Window", "glass_tink"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto* tapped = eng::GameObject::findByPath(c.path);
    ASSERT_NE(tapped, nullptr);
    auto* moved = eng::GameObject::findByPath(c.moved);
    const float rest = moved->transform().localEulerAngles().z;
    const int before = played(c.sound);
    ASSERT_TRUE(eng::inject::tap(tapped));
    game->step(8);
    EXPECT_EQ(played(c.sound), before + 1);
    EXPECT_NE(moved->transform().localEulerAngles().z, rest) << "it wiggles";
    game->runSeconds(1);
    EXPECT_FLOAT_EQ(moved->transform().localEulerAngles().z, rest) << "and comes back to rest";
  }
  EXPECT_EQ(switches, 0) << "none of them starts anything";
  EXPECT_FALSE(Zell::SceneLoader::in_transition());
}
