// The quit menu as a child's finger meets it: a tap on the main menu's play button after a stray
// back key must land on the safe answer, never on the one that quits.

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/core/Backend.h"
#include "engine/core/Engine.h"

#include "engine/input/Inject.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/pause/QuitMenu.h"
#include "tests/support/SettledIn.h"

namespace {

struct ScreenRect {
  eng::Vec2 min, max;
  bool overlaps(const ScreenRect& o) const {
    return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
  }
  bool contains(eng::Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  eng::Vec2 centre() const { return (min + max) * 0.5f; }
  float area() const { return (max.x - min.x) * (max.y - min.y); }
};

ScreenRect onScreen(const char* name) {
  auto* go = eng::GameObject::findByName(name);
  EXPECT_NE(go, nullptr) << name;
  if (!go) return {};
  auto* canvas = go->getComponentInParent<eng::ui::Canvas>()->rootCanvas();
  auto c = go->getComponent<eng::ui::RectTransform>()->worldCorners();
  eng::Vec2 a = canvas->worldToScreen(c[0]), b = canvas->worldToScreen(c[2]);
  return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

}  // namespace

TEST(QuitMenuLayout, ThePlayButtonsPlaceHoldsTheLargeNoAndTheYesStandsApart) {
  eng::testing::HeadlessGame::Options o;
  o.start_scene = "MainMenu";
  // FB_UI_RENDERS=<folder> keeps a picture of the open menu (quit_menu.png) to look at.
  const char* renders = std::getenv("FB_UI_RENDERS");
  if (renders) o.tweak = [](eng::EngineConfig& c) { c.render_every_frame = true; };
  eng::testing::HeadlessGame game(o);
  ASSERT_TRUE(game.ok());
  ASSERT_TRUE(game.runUntil(fbtest::settledIn("MainMenu"), 10));
  const ScreenRect play = onScreen("StartButton");
  eng::inject::key(eng::Key::Back);
  auto* menu = eng::GameObject::findByName("QuitMenu")->getComponent<Zell::QuitMenu>();
  ASSERT_TRUE(game.runUntil([&] { return menu->menuShown && !menu->isMoving; }, 5));
  game.step(10);

  if (renders) eng::Engine::backend().capturePng(std::filesystem::path(renders) / "quit_menu.png");

  const ScreenRect yes = onScreen("Yes"), no = onScreen("No");
  EXPECT_FALSE(yes.overlaps(play)) << "the answer that quits is never under the play button";
  EXPECT_TRUE(no.contains(play.centre())) << "the finger on the play button lands on no";
  EXPECT_GT(no.area(), 2 * yes.area()) << "no is the large, easy one";
}
