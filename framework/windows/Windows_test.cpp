/*
 * Drives the settings panel and the code-built windows through a running game, mostly with
 * injected taps. Each test begins with startMenu, which leaves a current settings panel to work
 * on, and then alternates actions with stepped frames or seconds before checking the result. The
 * tests cover opening and closing, muting by group, the toggle's mark and the pieces CanvasWindow
 * builds.
 */
#include "framework/windows/CanvasWindow.h"
#include "framework/windows/SettingsPanel.h"

#include "audio/AudioController.h"
#include "engagement/ServiceFixture.h"
#include "engine/input/Inject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "framework/ServiceContainer.h"

namespace {

using namespace Zell;
using servicetest::ServiceTest;

class Windows : public ServiceTest {
 protected:
  void TearDown() override {
    // Injected input is dropped before the game is torn down, so that an unfinished tap does not
    // carry over into the next test.
    eng::inject::clear();
    ServiceTest::TearDown();
  }
  void startMenu() {
    start();
    // The frames give the scene's panel time to wake and register itself as current, which the
    // tests dereference.
    game->step(3);
    ASSERT_NE(SettingsPanel::current(), nullptr);
  }
  void tap(eng::GameObject* go) {
    ASSERT_NE(go, nullptr);
    servicetest::tapUI(go);
    // Steps until the injected tap has played out, but at most 100 frames, so that input which
    // never finishes cannot hang the test.
    for (int guard = 0; eng::inject::busy() && guard < 100; ++guard) game->step();
    game->step(2);
  }
};

TEST_F(Windows, SettingsButtonOpensAndClosesThePanelAndEveryShowIsAnnounced) {
  startMenu();
  std::vector<bool> shown;
  // The listener holds a reference to a local vector, so it must not be called after the test body
  // ends.
  SettingsPanel::OnSettingsShown.add([&shown](bool s) { shown.push_back(s); });
  SettingsPanel& panel = *SettingsPanel::current();
  EXPECT_FALSE(panel.pannel_shown);
  EXPECT_FALSE(panel.pannel->gameObject()->activeSelf());

  tap(eng::GameObject::findByPath("MenuCanvas/SettingsButton"));
  game->runSeconds(0.5);
  EXPECT_TRUE(panel.pannel_shown);
  EXPECT_TRUE(panel.pannel->gameObject()->activeInHierarchy());
  EXPECT_TRUE(panel.blocker->activeInHierarchy());

  tap(eng::GameObject::findByPath("SettingsPanel/Panel/Close"));
  game->runSeconds(0.5);
  EXPECT_FALSE(panel.pannel_shown);
  EXPECT_EQ(shown, (std::vector<bool>{true, false}));

  // Two calls with no frame between them: the event fires inside each call, and the second
  // reverses the first although no time has passed for an animation.
  panel.OpenSettingsPannel();
  panel.OpenSettingsPannel();
  EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false}));
}

TEST_F(Windows, TheSoundAndMusicRowsMuteTheirGroups) {
  startMenu();
  SettingsPanel::current()->OpenSettingsPannel();
  game->runSeconds(0.5);
  auto* music = Audio::AudioController::GetGroup(Audio::StreamGroup::MUSIC);
  auto* fx = Audio::AudioController::GetGroup(Audio::StreamGroup::FX);
  ASSERT_TRUE(music && fx);
  tap(eng::GameObject::findByPath("SettingsPanel/Panel/Music/MusicToggle"));
  EXPECT_TRUE(music->IsMuted());
  // Checking the other group as well shows that the music row mutes its own group alone.
  EXPECT_FALSE(fx->IsMuted());
  tap(eng::GameObject::findByPath("SettingsPanel/Panel/Sound/SoundToggle"));
  EXPECT_TRUE(fx->IsMuted());
  tap(eng::GameObject::findByPath("SettingsPanel/Panel/Music/MusicToggle"));
  EXPECT_FALSE(music->IsMuted());
  // Reopened, the rows show the state as it is.
  SettingsPanel::current()->OpenSettingsPannel();
  game->runSeconds(0.5);
  SettingsPanel::current()->OpenSettingsPannel();
  game->runSeconds(0.5);
  // Sound was tapped once and music twice, so after closing and reopening the first must show on
  // (muted) and the second off.
  EXPECT_TRUE(eng::GameObject::findByPath("SettingsPanel/Panel/Sound/SoundToggle")->getComponent<eng::ui::Toggle>()->isOn());
  EXPECT_FALSE(eng::GameObject::findByPath("SettingsPanel/Panel/Music/MusicToggle")->getComponent<eng::ui::Toggle>()->isOn());
}

TEST_F(Windows, ATapBesideThePanelClosesIt) {
  startMenu();
  SettingsPanel& panel = *SettingsPanel::current();
  panel.OpenSettingsPannel();
  game->runSeconds(0.5);
  eng::inject::tapScreen({20, 20});  // the blocker's corner, far from the panel
  for (int guard = 0; eng::inject::busy() && guard < 100; ++guard) game->step();
  game->runSeconds(0.5);
  EXPECT_FALSE(panel.pannel_shown);
}

// Checks the mark right after building, when only Bind has painted it, and again after a change
// made through the toggle itself.
TEST_F(Windows, TogglesKeepTheirMarkInStepAndReportChanges) {
  startMenu();
  CanvasWindow window;
  std::vector<bool> changes;
  eng::ui::Toggle* toggle = CanvasWindow::AddToggle(window.baseTran.get(), "Music", false, [&](bool on) { changes.push_back(on); });
  auto* change = toggle->getComponent<CanvasWindow::ChangeToggle>();
  ASSERT_NE(change, nullptr);
  eng::ui::RectTransform* mark = change->background->rectTransform();
  EXPECT_EQ(mark->gameObject()->name(), "Flag");
  // Off: the right half, reddish.
  EXPECT_EQ(mark->anchorMin(), (eng::Vec2{0.5f, 0}));
  EXPECT_EQ(mark->anchorMax(), (eng::Vec2{1, 1}));
  EXPECT_EQ(change->background->color(), CanvasWindow::ChangeToggle::kOffColor);
  EXPECT_EQ(change->label->text(), "Music");

  toggle->setIsOn(true);
  EXPECT_EQ(mark->anchorMin(), (eng::Vec2{0, 0}));
  EXPECT_EQ(mark->anchorMax(), (eng::Vec2{0.5f, 1}));
  EXPECT_EQ(change->background->color(), CanvasWindow::ChangeToggle::kOnColor);
  // Exactly one entry: building with false reported nothing, and setIsOn(true) reported once.
  EXPECT_EQ(changes, std::vector<bool>{true});
}

TEST_F(Windows, BuiltWindowsStretchOverTheServiceCanvasAndTheirPiecesWork) {
  startMenu();
  CanvasWindow window;
  ASSERT_TRUE(window.baseObject);
  EXPECT_EQ(window.baseObject->name(), "HiddenInfo");
  EXPECT_EQ(window.baseObject->parent(), ServiceContainer::canvas());
  EXPECT_EQ(window.baseTran->anchorMin(), (eng::Vec2{0, 0}));
  EXPECT_EQ(window.baseTran->anchorMax(), (eng::Vec2{1, 1}));
  EXPECT_EQ(window.baseTran->sizeDelta(), (eng::Vec2{0, 0}));

  eng::ui::RectTransform* view = nullptr;
  eng::ui::RectTransform* content = CanvasWindow::AddRectView(window.baseTran.get(), 640, view);
  // AddRectView leaves placing the view to its caller, so the test stretches it over the root
  // before anything in it is tapped.
  view->setAnchors({0, 0}, {1, 1});
  view->setSizeDelta({0, 0});
  auto* scroll = view->getComponent<eng::ui::ScrollRect>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_FALSE(scroll->horizontal);
  EXPECT_EQ(scroll->content.get(), content);
  EXPECT_EQ(content->gameObject()->name(), "Content");
  EXPECT_EQ(content->sizeDelta(), (eng::Vec2{0, 640}));
  EXPECT_NE(view->getComponent<eng::ui::RectMask>(), nullptr);

  eng::ui::RectTransform* row = CanvasWindow::AddHorizontal(content);
  // The row spans the content's width and hangs 120 high from its top edge, which keeps the
  // buttons in the part of the content that shows before scrolling.
  row->setAnchors({0, 1}, {1, 1});
  row->setPivot({0.5f, 1});
  row->setSizeDelta({0, 120});
  auto* group = row->getComponent<eng::ui::HorizontalLayoutGroup>();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->spacing, 7);
  EXPECT_EQ(group->padding.left, 3);
  int clicks = 0;
  eng::ui::Button* left = CanvasWindow::AddButton(row, "One", [&] { ++clicks; });
  // The buttons add different amounts, so the sum tells them apart: 11 is one click on each,
  // whereas two clicks on the same button would give 2 or 20.
  eng::ui::Button* right = CanvasWindow::AddButton(row, "Two", [&] { clicks += 10; });
  EXPECT_EQ(left->getComponent<eng::ui::Image>()->color().a, 175 / 255.0f);
  // Frames pass before the taps so that the layout group can place the new buttons.
  game->step(2);
  tap(left->gameObject());
  tap(right->gameObject());
  EXPECT_EQ(clicks, 11);
}

}  // namespace
