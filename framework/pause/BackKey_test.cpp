// The back key: the listener's key list and agent, the animated quit menu, and the back-key scene
// switch.

#include "framework/pause/PauseFixture.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphic.h"
#include "localization/Languages.h"
#include "framework/pause/KeyListener.h"
#include "framework/pause/PauseManager.h"
#include "framework/pause/QuitMenu.h"

using Zell::KeyCode::Escape;
using Zell::KeyListener;
using Zell::QuitMenu;
using fbtest::PauseTest;

namespace {

// Each call reads the live component, so one view serves before, during and after an animation.
// The view doesn't own `menu` and dereferences it unchecked, so it must be non-null and its scene
// still loaded.
struct MenuView {
  QuitMenu* menu;
  eng::Vec2 panelPos() const { return menu->QuitMenuPanel->anchoredPosition(); }
  float backAlpha() const { return menu->BackPanel->color().a; }
  bool backActive() const { return menu->BackObject->activeSelf(); }
  bool raycaster() const { return menu->PanelRaycaster->enabled(); }
};

}  // namespace

// The listener's agent needs both a listed key and a registered handler. The test takes away first
// the one, then the other, and counts reports in `heard` to show whether presses got through.
TEST_F(PauseTest, RemovingTheLastKeyStopsTheListenerUntilAKeyIsAdded) {
  start("CharacterSelection");
  std::vector<eng::Key> heard;
  // The lambda writes to the local `heard` by reference, and the token is what later takes it off
  // the listener again.
  eng::EventToken token = KeyListener::AddOnKeyPressed([&](eng::Key k) { heard.push_back(k); });
  ASSERT_TRUE(KeyListener::agentEnabled());
  eng::inject::key(Escape);
  flushInput(1);
  EXPECT_EQ(heard.size(), 1u);

  // Escape is the sole entry at this point, so removing it empties the list while the handler
  // stays registered.
  KeyListener::RemoveKey(Escape);
  EXPECT_TRUE(KeyListener::keys_to_check.empty());
  EXPECT_FALSE(KeyListener::agentEnabled());
  eng::inject::key(Escape);
  flushInput(1);
  EXPECT_EQ(heard.size(), 1u) << "not reported while no key is listened to";

  KeyListener::AddKey(Escape);
  EXPECT_TRUE(KeyListener::agentEnabled()) << "a handler was still there";
  KeyListener::AddKey(Escape);
  EXPECT_EQ(KeyListener::keys_to_check.size(), 1u) << "a key is listed once";
  // One press raises the count from 1 to 2. Had the second AddKey listed Escape twice, this press
  // could have been reported twice.
  eng::inject::key(Escape);
  flushInput(1);
  EXPECT_EQ(heard.size(), 2u);

  // Only the keys of the list are reported, in the list's order.
  KeyListener::AddKey(eng::Key::Space);
  eng::inject::key(eng::Key::Space);
  flushInput(1);
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard.back(), eng::Key::Space);
  // Enter was never added, so the count has to stay at 3.
  eng::inject::key(eng::Key::Enter);
  flushInput(1);
  EXPECT_EQ(heard.size(), 3u);

  // Escape and Space are still listed here, so it is the missing handler alone that switches the
  // agent off.
  KeyListener::RemoveOnKeyPressed(token);
  EXPECT_FALSE(KeyListener::agentEnabled()) << "no handler left";
}

TEST_F(PauseTest, TheQuitMenuOpensAndClosesWithTheBackKey) {
  start("MainMenu");
  eng::GameObject* root = find("QuitMenu");
  ASSERT_NE(root, nullptr);
  MenuView v{root->getComponent<QuitMenu>()};
  // A missing part ends the test here, before the view's unchecked reads.
  ASSERT_TRUE(v.menu && v.menu->QuitMenuPanel && v.menu->BackPanel && v.menu->BackObject && v.menu->PanelRaycaster);
  EXPECT_FALSE(v.menu->menuShown);
  EXPECT_FALSE(v.backActive());
  EXPECT_FALSE(v.raycaster());
  // Closed means the panel is parked at y = 1000 with a transparent backdrop; opening brings it to
  // (0, 0), and closing must return it to 1000.
  EXPECT_EQ(v.panelPos().y, 1000);
  EXPECT_EQ(v.backAlpha(), 0);

  eng::inject::key(Escape);
  flushInput(0);
  // The flags, backdrop object and raycaster switch as soon as the key is handled, while the panel
  // and the fade are still under way.
  EXPECT_TRUE(v.menu->menuShown);
  EXPECT_TRUE(v.menu->isMoving);
  EXPECT_TRUE(v.backActive());
  EXPECT_TRUE(v.raycaster());
  // The opening has to be finished within 1.1 seconds; the closing further down gets only 0.4.
  game->runSeconds(1.1);
  EXPECT_FALSE(v.menu->isMoving);
  EXPECT_NEAR(v.panelPos().x, 0, 1e-3);
  EXPECT_NEAR(v.panelPos().y, 0, 1e-3);
  EXPECT_NEAR(v.backAlpha(), QuitMenu::TargetAlpha, 1e-3);

  eng::inject::key(Escape);
  flushInput(0);
  EXPECT_FALSE(v.menu->menuShown);
  // Closing is not the mirror of opening: the raycaster goes off at once, but the backdrop object
  // stays active until its fade has ended.
  EXPECT_FALSE(v.raycaster());
  EXPECT_TRUE(v.backActive()) << "the backdrop fades out first";
  game->runSeconds(0.4);
  EXPECT_FALSE(v.menu->isMoving);
  EXPECT_FALSE(v.backActive());
  EXPECT_NEAR(v.panelPos().y, 1000, 1e-3);
  EXPECT_NEAR(v.backAlpha(), 0, 1e-3);
}

TEST_F(PauseTest, ASecondBackKeyPressReversesTheOpeningQuitMenuAtOnce) {
  start("MainMenu");
  MenuView v{find("QuitMenu")->getComponent<QuitMenu>()};
  ASSERT_NE(v.menu, nullptr);
  eng::inject::key(Escape);
  flushInput(0);
  frames(6);  // a tenth of a second into the drop
  ASSERT_TRUE(v.menu->isMoving);
  // Position and alpha are sampled in mid-opening, between closed and open, as the reference for
  // the reversal below.
  const eng::Vec2 mid = v.panelPos();
  const float alpha = v.backAlpha();
  EXPECT_LT(mid.y, 1000);
  EXPECT_GT(alpha, 0);

  eng::inject::key(Escape);
  flushInput(0);
  EXPECT_FALSE(v.menu->menuShown);
  EXPECT_FALSE(v.raycaster());
  EXPECT_TRUE(v.menu->isMoving);
  // The way back starts from where the panel stood, not from the open position.
  EXPECT_GT(v.backAlpha(), 0);
  // The limit is the alpha sampled before the second press plus 0.02, so the fade may creep on
  // slightly before it turns but may not jump upwards.
  EXPECT_LE(v.backAlpha(), alpha + 0.02f);
  game->runSeconds(0.4);
  EXPECT_FALSE(v.menu->isMoving);
  EXPECT_FALSE(v.backActive());
  EXPECT_NEAR(v.panelPos().y, 1000, 1e-3);
  EXPECT_NEAR(v.backAlpha(), 0, 1e-3);
}

TEST_F(PauseTest, TheQuitMenuButtons) {
  start("MainMenu");
  MenuView v{find("QuitMenu")->getComponent<QuitMenu>()};
  v.menu->ShowMenu();
  // Lets the panel reach its resting place before the button on it is tapped.
  game->runSeconds(1.1);
  EXPECT_TRUE(v.menu->menuShown);
  tapUI(find("QuitMenu/Back/Panel/No"));
  flushInput(0);
  EXPECT_FALSE(v.menu->menuShown) << "No closes the menu";
  game->runSeconds(0.4);

  // The question is compared with its English wording, so the language is fixed before the menu is
  // shown again.
  Zell::Localization::Languages::SetLanguage(Zell::Localization::Language::English, false);
  v.menu->ShowMenu();
  game->runSeconds(1.1);
  // The texts come from the text table.
  auto* question = find("QuitMenu/Back/Panel/Question")->getComponent<eng::ui::Text>();
  EXPECT_EQ(question->text(), "Do you want to quit the game?");
  tapUI(find("QuitMenu/Back/Panel/Yes"));
  // Quitting may take a few frames: the loop steps up to ten times and stops early once step()
  // returns false. The check after it steps once more and must get false again.
  for (int i = 0; i < 10 && eng::Engine::step(); ++i) {
  }
  EXPECT_FALSE(eng::Engine::step()) << "Yes quits the application";
  EXPECT_EQ(eng::Engine::exitCode(), 0);
}

TEST_F(PauseTest, TheBackKeyLeavesTheSelectorForTheMainMenu) {
  start("ChoosBithday");
  eng::inject::key(Escape);
  flushInput(0);
  EXPECT_TRUE(Zell::SceneLoader::in_transition());
  EXPECT_EQ(Zell::SceneLoader::target_scene(), Zell::Scenes::MainMenu);
  // The switch must be complete before the next press; otherwise a transition still running would
  // be mistaken for one started by that press.
  ASSERT_TRUE(settleOn("MainMenu"));
  // The selector's handler went with its scene: the back key now opens the quit menu only.
  eng::inject::key(Escape);
  flushInput(0);
  // A selector handler that had outlived its scene would have started another transition here.
  EXPECT_FALSE(Zell::SceneLoader::in_transition());
  EXPECT_TRUE(find("QuitMenu")->getComponent<QuitMenu>()->menuShown);
}

TEST_F(PauseTest, TheBackKeyInAStoryLeavesWithoutPausing) {
  // The same exit is tried from a running and from an already paused story, since the key must
  // neither set nor lift the pause.
  for (bool paused_first : {false, true}) {
    SCOPED_TRACE(paused_first ? "paused first" : "running");
    start("hp_g1_s1");
    if (paused_first) Zell::PauseManager::SetPause(true, true);
    eng::inject::key(Escape);
    flushInput(0);
    EXPECT_EQ(Zell::PauseManager::paused(), paused_first) << "the pause button's panel does not take the back key";
    EXPECT_EQ(Zell::SceneLoader::target_scene(), Zell::Scenes::ChoosBithday);
    // The way out runs on real time; the pause panel going with its scene resumes the game.
    EXPECT_TRUE(settleOn("ChoosBithday"));
    EXPECT_FALSE(Zell::PauseManager::paused());
    EXPECT_EQ(eng::Time::timeScale(), 1.0f);
    // Ends this round's game so that the next round starts from a new one.
    game.reset();
  }
}
