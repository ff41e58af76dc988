// The framework's persistent services: container, agents, delayed calls and the next-frame queue.

#include "tests/framework/FrameworkFixture.h"

#include <thread>

#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "framework/ProjectSettings.h"
#include "framework/ServiceFade.h"
#include "framework/Services.h"
#include "framework/Startup.h"

using fbtest::FrameworkTest;
using namespace Zell;

namespace {
// One log shared by the startup routines and the tests, built on first use.
std::vector<std::string>& startupLog() {
  static std::vector<std::string> log;
  return log;
}
// Registered out of table order on purpose: the registry runs them in the table's order.
ZELL_STATIC_STARTUP(PauseManager, [] { startupLog().push_back("PauseManager"); });
ZELL_STATIC_STARTUP(AudioController, [] { startupLog().push_back("AudioController"); });
ZELL_STATIC_STARTUP(ManagerGoogle, [] {
  startupLog().push_back(eng::SceneManager::activeSceneName() + " before its objects wake");
});
}  // namespace

TEST_F(FrameworkTest, StartupRoutinesRunOnceInTheTableOrder) {
  // The log is static and outlives a test, so entries from an earlier start in this process would
  // otherwise be compared too.
  startupLog().clear();
  start();
  EXPECT_EQ(startupLog(), (std::vector<std::string>{"InitScene before its objects wake", "AudioController", "PauseManager"}));
  game->step(10);
  // Ten more frames add nothing: the routines belong to the start of the run, not to its frames.
  EXPECT_EQ(startupLog().size(), 3u);
}

TEST_F(FrameworkTest, TheSettingsAssetOverridesTheDefaults) {
  start();
  auto& s = ZellSettings::settings();
  EXPECT_EQ(s.available_languages,
            (std::vector<Localization::Language>{Localization::Language::Chinese, Localization::Language::English}));
  EXPECT_EQ(s.first_scene, Scenes::MainMenu);
  EXPECT_FLOAT_EQ(s.transition_duration, 0.5f) << "a field the asset leaves out keeps its default";
  EXPECT_EQ(s.android_provider_settings.size(), 3u);
  // Compares addresses: both accessors must hand out the same object, not equal copies.
  EXPECT_EQ(&ProjectSettingsManager::settings(), &s);
}

TEST_F(FrameworkTest, TheCanvasComesWithTheContainerOnce) {
  start();
  eng::GameObject* canvas = ServiceContainer::canvas();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->name(), "ServiceCanvas");
  ASSERT_NE(canvas->parent(), nullptr);
  EXPECT_EQ(canvas->parent()->name(), "ServiceContainer");
  EXPECT_NE(canvas->parent()->find("EventSystem"), nullptr);
  EXPECT_EQ(ServiceContainer::canvas(), canvas);
  EXPECT_EQ(ServiceContainer::gameObject(), canvas->parent());
  // The container survives scene loads, and refuses to be destroyed.
  ASSERT_TRUE(settleOn("MainMenu"));
  EXPECT_EQ(ServiceContainer::canvas(), canvas);
  AgentObject<SequenceRunner>::Destroy(ServiceContainer::gameObject());
  // A frame passes before the checks, so a destruction put off to the end of the frame would show
  // as well.
  game->step();
  EXPECT_EQ(countErrors("It is impossible to destroy a service container!"), 1);
  EXPECT_EQ(ServiceContainer::gameObject(), canvas->parent());
}

TEST_F(FrameworkTest, ASecondAgentRemovesItself) {
  start();
  SequenceRunner::CheckAgent();
  SequenceRunner* first = SequenceRunner::agent.get();
  ASSERT_NE(first, nullptr);
  eng::GameObject* other = eng::GameObject::create("Other");
  auto* second = other->addComponent<SequenceRunner>();
  // The raw pointer must not be used once the component is gone; the handle turns false instead,
  // which is what the check after the step reads.
  eng::Handle<SequenceRunner> second_h(second);
  EXPECT_EQ(SequenceRunner::agent.get(), first);
  game->step();
  EXPECT_FALSE(second_h);
  EXPECT_NE(eng::GameObject::findByName("Other"), nullptr) << "only the component goes";
}

TEST_F(FrameworkTest, AMissingTemplateIsReportedWithTheFullTypeNameEachTime) {
  start();
  EXPECT_FALSE(ServiceMessage::CheckUIAgent("NoSuchTemplate"));
  EXPECT_FALSE(ServiceMessage::CheckUIAgent("NoSuchTemplate"));
  EXPECT_EQ(countErrors("Zell.ServiceMessage: Prefab not found to path NoSuchTemplate"), 2);
}

TEST_F(FrameworkTest, DelayedCallsRunInRealTime) {
  start();
  bool at_once = false;
  DelayedCallHandler::DelayedCall([&] { at_once = true; }, 0);
  EXPECT_TRUE(at_once) << "a delay of 0 runs before DelayedCall returns";

  int fired = 0;
  DelayedCallHandler::DelayedCall([&] { ++fired; }, 0.5f);
  eng::Time::setTimeScale(0);  // a paused game
  // 25 frames are about 0.42 s, short of the 0.5 s delay; 10 more make about 0.58 s. With the time
  // scale at 0, a delay measured in game time would never run out.
  game->step(25);
  EXPECT_EQ(fired, 0);
  game->step(10);
  EXPECT_EQ(fired, 1);
  eng::Time::setTimeScale(1);
}

TEST_F(FrameworkTest, TenSavePrefsInOneFrameQueueOneFlush) {
  start();
  game->step();
  int saves = eng::Prefs::saveCount();
  for (int i = 0; i < 10; ++i) {
    eng::Prefs::setInt("Hp_g1", i);
    NextFrameCall::SavePrefs();
  }
  // The ten requests share one queued action, and it runs after the loop, so the single save holds
  // the last value, 9.
  EXPECT_EQ(MainThreadDispatcher::QueuedCount(), 1u);
  game->step(2);
  EXPECT_EQ(eng::Prefs::saveCount(), saves + 1);
  // Opening the file again makes the next read come from what was saved, not from the values still
  // in memory.
  eng::Prefs::open(eng::Prefs::file());
  EXPECT_EQ(eng::Prefs::getInt("Hp_g1"), 9);
}

// The first frame runs "a", which queues another action at the back, then "b", which throws and
// ends the drain. "c", the worker's action and the late one stay queued in that order, and the
// second frame runs them. A throwing action is itself removed, so "b" is neither logged nor
// reported twice.
TEST_F(FrameworkTest, TheNextFrameQueueDrainsInOrderAndSurvivesAThrow) {
  start();
  std::vector<std::string> log;
  NextFrameCall::Add([&] {
    log.push_back("a");
    NextFrameCall::Add([&] { log.push_back("queued while draining"); });
  });
  NextFrameCall::Add([&] {
    log.push_back("b");
    throw std::runtime_error("bad action");
  });
  NextFrameCall::Add([&] { log.push_back("c"); });
  std::thread worker([&] { MainThreadDispatcher::Enqueue([&] { log.push_back("from a worker"); }); });
  // Joining before the step fixes the worker's place in the queue, after "c". Its action only runs
  // in the main thread's drain, so the log needs no lock.
  worker.join();
  EXPECT_TRUE(log.empty());
  game->step();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"})) << "a throwing action ends this frame's drain";
  EXPECT_EQ(countErrors("bad action"), 1);
  game->step();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "from a worker", "queued while draining"}));
}
