// The pause: the player's pause against the application pause, tweens and sound held where they
// were, the time-scale guard, the pause panel and its buttons, and a story scene frozen by a pause.

#include "framework/pause/PauseFixture.h"

#include <algorithm>
#include <cmath>

#include "audio/AudioController.h"
#include "audio/toggle/AudioToggle.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphic.h"
#include "framework/pause/ButtonClickHandler.h"
#include "framework/pause/DialoguePanel.h"
#include "framework/pause/KeyListener.h"
#include "framework/pause/PauseManager.h"

using Zell::PauseManager;
using Zell::Audio::AudioController;
using Zell::Audio::StreamGroup;
using fbtest::PauseTest;

namespace {

// A story scene's script in miniature: a walk over 10 s of game time, a beat every game second from a
// timed sequence, and a hum playing.
class PauseStoryProbe : public eng::Component {
 public:
  static inline eng::Handle<PauseStoryProbe> instance;
  int beats = 0;
  eng::tween::Tween walk;
  std::shared_ptr<Zell::Audio::PlayingSound> hum;

  double humTime() const { return hum && hum->stream && hum->stream->source() ? hum->stream->source()->time() : -1; }
  float x() const { return transform().position().x; }

 protected:
  void start() override {
    instance = this;
    walk = eng::tween::moveX(gameObject(), 10, 10).ease(eng::tween::Ease::Linear);
    hum = AudioController::Play("hum").Start();
    startSequence(Beat());
  }
  eng::Routine Beat() {
    for (;;) {
      co_await eng::wait::seconds(1);
      ++beats;
    }
  }
};

// Application events as the platform sends them: minimised (pause) or the window losing focus.
struct AppEvent {
  const char* name;
  void (*leave)();
  void (*back)();
};
const AppEvent kAppEvents[] = {
    {"pause", [] { eng::inject::pause(true); }, [] { eng::inject::pause(false); }},
    {"focus", [] { eng::inject::focus(false); }, [] { eng::inject::focus(true); }},
};

}  // namespace

FB_COMPONENT(PauseStoryProbe, "PauseStoryProbe") {}

TEST_F(PauseTest, APlayersPauseOutlastsTheBackground) {
  start("hp_g1_s1");
  for (const AppEvent& e : kAppEvents) {
    SCOPED_TRACE(e.name);
    PauseManager::SetPause(true, true);
    e.leave();
    flushInput(2);
    e.back();
    flushInput(5);
    EXPECT_TRUE(PauseManager::paused());
    EXPECT_TRUE(PauseManager::game_paused());
    EXPECT_EQ(eng::Time::timeScale(), 0.0f);
    EXPECT_TRUE(eng::AudioListener::pause());
    // Only the player resumes it.
    PauseManager::SetPause(false, true);
    EXPECT_EQ(eng::Time::timeScale(), 1.0f);
    EXPECT_FALSE(eng::AudioListener::pause());
  }
}

TEST_F(PauseTest, TheBackgroundHoldsTweensAndSoundWhereTheyWere) {
  start("hp_g1_s1");
  PauseStoryProbe* probe = PauseStoryProbe::instance.get();
  ASSERT_NE(probe, nullptr);
  for (const AppEvent& e : kAppEvents) {
    SCOPED_TRACE(e.name);
    game->runSeconds(0.5);
    e.leave();
    flushInput(1);
    ASSERT_TRUE(PauseManager::paused());
    EXPECT_FALSE(PauseManager::game_paused());
    EXPECT_EQ(eng::Time::timeScale(), 0.0f);
    EXPECT_FALSE(probe->walk.isPlaying());
    EXPECT_NE(std::find(PauseManager::paused_tweens().begin(), PauseManager::paused_tweens().end(), probe->walk),
              PauseManager::paused_tweens().end());
    const float x = probe->x();
    const double hum = probe->humTime();
    const int beats = probe->beats;
    const float elapsed = probe->walk.elapsed();
    frames(120);
    EXPECT_EQ(probe->x(), x);
    EXPECT_EQ(probe->humTime(), hum);
    EXPECT_EQ(probe->beats, beats);

    e.back();
    flushInput(0);
    EXPECT_FALSE(PauseManager::paused());
    EXPECT_EQ(eng::Time::timeScale(), 1.0f);
    EXPECT_TRUE(PauseManager::paused_tweens().empty());
    EXPECT_TRUE(probe->walk.isPlaying());
    game->runSeconds(0.5);
    // The same tween goes on from where it stood (linear: 1 unit per second), and so does the hum.
    EXPECT_NEAR(probe->walk.elapsed(), elapsed + 0.5f, 0.05f);
    EXPECT_NEAR(probe->x(), x + 0.5f, 0.05f);
    EXPECT_NEAR(probe->humTime(), hum + 0.5, 0.05);
  }
}

TEST_F(PauseTest, TheTimeScaleGuardUndoesATimeScaleOfOneAtTheNextFixedStep) {
  start("hp_g1_s1");
  PauseManager::SetPause(true, true);
  EXPECT_EQ(countInfos("UpdateTimeScale"), 1);
  frames(3);
  EXPECT_TRUE(PauseManager::guard_running());

  eng::Time::setTimeScale(1);
  const double fixed = eng::Time::fixedTime();
  int steps = 0;
  while (eng::Time::fixedTime() == fixed && steps < 10) {
    EXPECT_EQ(eng::Time::timeScale(), 1.0f) << "nothing else changes it back before a fixed step";
    frames(1);
    ++steps;
  }
  ASSERT_GT(eng::Time::fixedTime(), fixed);
  EXPECT_EQ(eng::Time::timeScale(), 0.0f);

  // Resumed, the guard lets other scales stand once it has seen a fixed step.
  PauseManager::SetPause(false, true);
  game->runSeconds(0.1);
  EXPECT_FALSE(PauseManager::guard_running());
  eng::Time::setTimeScale(2);
  game->runSeconds(0.2);
  EXPECT_EQ(eng::Time::timeScale(), 2.0f);
}

TEST_F(PauseTest, SettingTheSameStateOnlyLogs) {
  start("hp_g1_s1");
  int raised = 0;
  PauseManager::AddOnPause([&](bool) { ++raised; });
  PauseManager::debug_mode = true;
  PauseManager::SetPause(true, false);
  PauseManager::SetPause(true, true);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(countInfos("SetPause"), 2);
  EXPECT_EQ(countInfos("PauseManager: setPause True timescale == 0"), 1);
  EXPECT_FALSE(PauseManager::game_paused()) << "a repeated request changes nothing";
  PauseManager::TogglePause();
  EXPECT_FALSE(PauseManager::paused());
  EXPECT_TRUE(PauseManager::game_paused() == false);
  EXPECT_EQ(raised, 2);
}

TEST_F(PauseTest, AStorySceneStandsStillWhilePausedAndThenGoesOn) {
  start("hp_g1_s1");
  PauseStoryProbe* probe = PauseStoryProbe::instance.get();
  ASSERT_NE(probe, nullptr);
  eng::GameObject* panel = find("PauseButton/PausePanel/Panel");
  eng::GameObject* blocker = find("PauseButton/PausePanel/Blocker");
  ASSERT_TRUE(panel && blocker);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(blocker->activeSelf());

  game->runSeconds(1.5);
  tapUI(find("PauseButton/Pause"));
  flushInput(0);
  ASSERT_TRUE(PauseManager::paused());
  EXPECT_TRUE(PauseManager::game_paused());
  const float x = probe->x();
  const int beats = probe->beats;
  const double hum = probe->humTime();
  const double t = eng::Time::time();

  // Three seconds paused: the panel scales in on real time, the scene stands still.
  frames(180);
  EXPECT_TRUE(panel->activeInHierarchy());
  EXPECT_TRUE(blocker->activeInHierarchy());
  EXPECT_FLOAT_EQ(panel->transform().localScale().x, 1.0f);
  EXPECT_EQ(eng::Time::time(), t);
  EXPECT_EQ(probe->x(), x);
  EXPECT_EQ(probe->beats, beats);
  EXPECT_EQ(probe->humTime(), hum);

  // The back key does not resume here (the panel has show_on_esc off): it leaves for the selector.
  tapUI(find("PauseButton/PausePanel/Panel/Resume"));
  flushInput(0);
  EXPECT_FALSE(PauseManager::paused());
  frames(30);
  EXPECT_FALSE(panel->activeSelf()) << "the panel scales out and hides";
  EXPECT_FALSE(blocker->activeSelf());

  // Game time goes on from where it stopped: the paused seconds do not count for anything.
  EXPECT_NEAR(eng::Time::time() - t, 30 / 60.0, 0.02);
  game->runSeconds(2.0);
  const double since = eng::Time::time() - t;
  EXPECT_NEAR(probe->x(), x + since, 0.05);
  EXPECT_NEAR(probe->humTime(), hum + since, 0.05);
  // A beat per game second since the scene began (the walk began with it).
  EXPECT_NEAR(probe->beats, eng::Time::time() - (t - x), 1.0);
  // The walk ends 10 s of game time after it began.
  EXPECT_TRUE(game->runUntil([&] { return !probe->walk.isRunning(); }, 10));
  EXPECT_NEAR(eng::Time::time(), t - x + 10.0, 0.05);
}

TEST_F(PauseTest, ThePausePanelButtonsAndBlocker) {
  start("hp_g1_s1");
  eng::GameObject* panel = find("PauseButton/PausePanel/Panel");
  struct Case {
    const char* name;
    const char* tap;  // what resumes the game
  } cases[] = {{"resume button", "PauseButton/PausePanel/Panel/Resume"},
               {"close button", "PauseButton/PausePanel/Panel/Close"},
               {"blocker", "PauseButton/PausePanel/Blocker"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tapUI(find("PauseButton/Pause"));
    flushInput(30);
    ASSERT_TRUE(PauseManager::paused());
    ASSERT_TRUE(panel->activeInHierarchy());
    if (std::string(c.name) == "blocker") {
      // A tap on the blocker outside the panel (its lower-left corner).
      eng::inject::tapScreen({5, 5});
    } else {
      tapUI(find(c.tap));
    }
    flushInput(30);
    EXPECT_FALSE(PauseManager::paused());
    EXPECT_FALSE(PauseManager::game_paused());
    EXPECT_FALSE(panel->activeSelf());
  }
}

TEST_F(PauseTest, APausePanelThatListensToTheBackKeyOrToTheBackground) {
  start("hp_g1_s1");
  auto* pp = find("PauseButton/PausePanel")->getComponent<Zell::PausePanel>();
  ASSERT_NE(pp, nullptr);
  EXPECT_FALSE(pp->show_on_esc) << "the pause button's panel leaves the back key to the scene";

  // Switched on again with the back key: it toggles the pause.
  pp->setEnabled(false);
  pp->show_on_esc = true;
  find("BackKey")->setActive(false);
  pp->setEnabled(true);
  eng::inject::key(Zell::KeyCode::Escape);
  flushInput(1);
  EXPECT_TRUE(PauseManager::paused());
  EXPECT_TRUE(PauseManager::game_paused());
  eng::inject::key(Zell::KeyCode::Escape);
  flushInput(1);
  EXPECT_FALSE(PauseManager::paused());

  // Not ignoring the application pause: the background pause becomes the player's.
  pp->IgnoreApplicationPause(false);
  eng::inject::pause(true);
  flushInput(1);
  eng::inject::pause(false);
  flushInput(1);
  EXPECT_TRUE(PauseManager::paused());
  EXPECT_TRUE(PauseManager::game_paused());

  // Disabled while paused, the panel resumes the game.
  pp->setEnabled(false);
  EXPECT_FALSE(PauseManager::paused());
  EXPECT_EQ(eng::Time::timeScale(), 1.0f);
}

TEST_F(PauseTest, TheSoundToggleMutesAndRestoresAllThreeGroups) {
  start("hp_g1_s1");
  auto muted = [](StreamGroup g) { return AudioController::GetGroup(g)->IsMuted(); };
  const StreamGroup groups[] = {StreamGroup::FX, StreamGroup::VOICE, StreamGroup::MUSIC};

  // The toggle wakes with the panel, while effects alone are muted: it shows on and mutes nothing else.
  AudioController::GetGroup(StreamGroup::FX)->Mute(true);
  tapUI(find("PauseButton/Pause"));
  flushInput(30);
  eng::GameObject* go = find("PauseButton/PausePanel/Panel/SoundToggle");
  ASSERT_TRUE(go && go->activeInHierarchy());
  auto* toggle = go->getComponent<eng::ui::Toggle>();
  auto* sound = go->getComponent<Zell::AudioToggle>();
  ASSERT_TRUE(toggle && sound);
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(sound->active);
  auto* crossed = find("PauseButton/PausePanel/Panel/SoundToggle/Muted")->getComponent<eng::ui::Image>();
  ASSERT_NE(crossed, nullptr);
  EXPECT_TRUE(crossed->enabled()) << "the crossed speaker shows";
  EXPECT_FALSE(muted(StreamGroup::VOICE));
  EXPECT_FALSE(muted(StreamGroup::MUSIC));

  tapUI(go);  // off: all three sound again
  flushInput(1);
  EXPECT_FALSE(toggle->isOn());
  for (StreamGroup g : groups) EXPECT_FALSE(muted(g)) << static_cast<int>(g);
  EXPECT_FALSE(crossed->enabled());
  tapUI(go);  // on: all three muted
  flushInput(1);
  EXPECT_TRUE(toggle->isOn());
  for (StreamGroup g : groups) EXPECT_TRUE(muted(g)) << static_cast<int>(g);
  sound->SetToggle(false);
  for (StreamGroup g : groups) EXPECT_FALSE(muted(g)) << static_cast<int>(g);
}

TEST_F(PauseTest, MusicAndVibrationTogglesDoNothing) {
  start("hp_g1_s1");
  for (auto type : {Zell::AudioToggle::Toggles::Music, Zell::AudioToggle::Toggles::Vibro}) {
    SCOPED_TRACE(static_cast<int>(type));
    eng::GameObject* go = eng::GameObject::create("Switch");
    go->setActive(false);
    go->addComponent<eng::ui::RectTransform>();
    auto* toggle = go->addComponent<eng::ui::Toggle>();
    auto* sound = go->addComponent<Zell::AudioToggle>();
    sound->ToggleType = type;
    go->setActive(true);
    if (type == Zell::AudioToggle::Toggles::Music) {
      EXPECT_FALSE(go->activeSelf()) << "music has no switch of its own";
    } else {
      EXPECT_FALSE(toggle->isOn()) << "a vibration toggle starts off";
      toggle->setIsOn(true);
      for (StreamGroup g : {StreamGroup::FX, StreamGroup::VOICE, StreamGroup::MUSIC})
        EXPECT_FALSE(AudioController::GetGroup(g)->IsMuted());
    }
    eng::GameObject::destroy(go);
    frames(1);
  }
}

TEST_F(PauseTest, CentringThePivotLeavesTheButtonWhereItWas) {
  start("hp_g1_s1");
  const eng::Vec2 pivots[] = {{0, 0}, {1, 1}, {0.2f, 0.9f}, {0.5f, 0.5f}};
  for (eng::Vec2 p : pivots) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    eng::GameObject* go = eng::GameObject::create("Button");
    go->setParent(find("PauseButton"), false);
    auto* rect = go->addComponent<eng::ui::RectTransform>();
    rect->setSizeDelta({200, 80});
    rect->setPivot(p);
    rect->setAnchoredPosition({30, -40});
    go->transform().setLocalScale({1.5f, 2, 1});
    go->addComponent<eng::ui::Button>();
    frames(1);
    const auto before = rect->worldCorners();
    go->addComponent<Zell::PauseToggleButton>();  // wakes at once
    frames(1);
    EXPECT_EQ(rect->pivot().x, 0.5f);
    EXPECT_EQ(rect->pivot().y, 0.5f);
    const auto after = rect->worldCorners();
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(after[i].x, before[i].x, 0.01f);
      EXPECT_NEAR(after[i].y, before[i].y, 0.01f);
    }
    go->getComponent<eng::ui::Button>()->press();
    EXPECT_TRUE(PauseManager::paused()) << "a toggle button pauses";
    go->getComponent<eng::ui::Button>()->press();
    EXPECT_FALSE(PauseManager::paused()) << "and resumes";
    eng::GameObject::destroy(go);
    frames(1);
  }
}
