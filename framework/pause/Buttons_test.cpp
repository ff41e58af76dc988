// The scene and link buttons, and what a blocker and a panel with external links report.

#include "framework/pause/PauseFixture.h"

#include "engine/platform/Platform.h"
#include "engine/ui/Controls.h"
#include "framework/pause/ButtonClickHandler.h"
#include "framework/pause/DialoguePanel.h"
#include "framework/pause/OpenURL.h"
#include "framework/pause/PauseManager.h"
#include "publisher/AD.h"

using Zell::Scenes;
using fbtest::PauseTest;

namespace {

template <class T>
T* makeButton(const char* name) {
  eng::GameObject* go = eng::GameObject::create(name);
  go->addComponent<eng::ui::RectTransform>();
  go->addComponent<eng::ui::Button>();
  return go->addComponent<T>();
}

}  // namespace

// Each pass leaves from the scene where the one before settled: MainMenu to ChoosBithday, then
// ChoosBithday to CharacterSelection.
TEST_F(PauseTest, SceneButtonsAskForTheRightAdsAndEndThePlay) {
  struct Case {
    Scenes target;
    int start_ads;  // "startAD" requests before the switch
  } cases[] = {{Scenes::ChoosBithday, 1}, {Scenes::CharacterSelection, 0}};
  start("MainMenu");
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.target));
    // Counts are per pass: without the clear, the second pass would still find the first one's
    // startAD and count 1 where it expects 0.
    infos.clear();
    auto* b = makeButton<Zell::GoToSceneButton>("Go");
    b->target = c.target;
    // Set by hand, so that the false expected below shows the press ended the play.
    publisher::AD::ins()->isPlaying = true;
    b->button->press();
    EXPECT_EQ(countInfos("startAD"), c.start_ads);
    EXPECT_EQ(countInfos("OnButtonClick SwitchToScene"), 1);
    EXPECT_FALSE(publisher::AD::ins()->isPlaying);
    EXPECT_TRUE(Zell::SceneLoader::in_transition());
    EXPECT_EQ(Zell::SceneLoader::target_scene(), c.target);
    ASSERT_TRUE(settleOn(Zell::sceneName(c.target)));
  }
}

// The second press of the same button finds the game already paused and must not toggle it; the
// button with pause set to false resumes.
TEST_F(PauseTest, PauseButtonsSetThePlayersPause) {
  start("CharacterSelection");
  auto* on = makeButton<Zell::PauseButton>("PauseOn");
  auto* off = makeButton<Zell::PauseButton>("PauseOff");
  off->pause = false;
  on->button->press();
  EXPECT_TRUE(Zell::PauseManager::paused());
  EXPECT_TRUE(Zell::PauseManager::game_paused());
  on->button->press();
  EXPECT_TRUE(Zell::PauseManager::paused()) << "a pause button only pauses";
  off->button->press();
  EXPECT_FALSE(Zell::PauseManager::paused());
  EXPECT_FALSE(Zell::PauseManager::game_paused());
}

TEST_F(PauseTest, AnOpenUrlButtonHandsItsLinkOn) {
  start("CharacterSelection");
  auto* b = makeButton<Zell::OpenURL>("Link");
  b->URL = "market://details?id=com.zellgames.fourbirthdays";
  b->button->press();
  // An ASSERT, since back() on an empty list would be undefined behaviour.
  ASSERT_EQ(eng::Platform::storeLinksOpened().size(), 1u);
  EXPECT_EQ(eng::Platform::storeLinksOpened().back(), b->URL);
  b->URL.clear();
  b->Action();  // logged, nothing opened
  EXPECT_EQ(eng::Platform::storeLinksOpened().size(), 1u);
}

TEST_F(PauseTest, TheBlockerReportsTheLockAndAPanelWithLinksIsTrackedWhileShown) {
  start("hp_g1_s1");
  std::vector<bool> locks;
  Zell::CanvasBlocker::OnCanvasLocked.add([&](bool v) { locks.push_back(v); });
  std::vector<std::string> links;
  Zell::DialoguePanel::AddLinkHook = [&](Zell::DialoguePanel&) { links.push_back("add"); };
  Zell::DialoguePanel::DeleteLinkHook = [&](Zell::DialoguePanel&) { links.push_back("delete"); };
  auto* panel = find("PauseButton/PausePanel")->getComponent<Zell::PausePanel>();
  // ShowPannel reads the flag on each call, so setting it after the panel woke still counts from
  // the next pause on.
  panel->contains_external_links = true;

  Zell::PauseManager::SetPause(true, true);
  // Twenty frames of 1/60 s are about 0.33 s, enough for a tween of the default 0.2 s. The blocker
  // reports false only once the hide tween has ended and deactivated it.
  frames(20);
  Zell::PauseManager::SetPause(false, true);
  frames(20);
  EXPECT_EQ(locks, (std::vector<bool>{true, false}));
  EXPECT_EQ(links, (std::vector<std::string>{"add", "delete"}));

  // Shown and then switched off: it leaves the tracking and resumes the game.
  Zell::PauseManager::SetPause(true, true);
  frames(2);
  // onDisable drops the link itself: the panel has left the OnPause handlers by the time it
  // resumes the game, so no ShowPannel(false) reaches it.
  panel->setEnabled(false);
  EXPECT_EQ(links, (std::vector<std::string>{"add", "delete", "add", "delete"}));
  EXPECT_FALSE(Zell::PauseManager::paused());
  // The hooks are static and capture the local vector by reference, so they must go before the
  // test returns.
  Zell::DialoguePanel::AddLinkHook = nullptr;
  Zell::DialoguePanel::DeleteLinkHook = nullptr;
}
