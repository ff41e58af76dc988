// The scene loader: refusals, progress, loadables, failing handlers and scenes outside the build.

#include "tests/framework/FrameworkFixture.h"

#include "engine/core/Time.h"
#include "framework/Services.h"

using Zell::SceneLoader;
using Zell::Scenes;
using Zell::TransitionMethod;
using fbtest::FrameworkTest;

namespace {

// A loadable whose every step reports a fixed progress.
class StepLoadable : public Zell::LoadableObject {
 public:
  // With an empty list of steps the loop in GetInstruction never waits, so the loadable is
  // finished, at progress 1, in its first step.
  StepLoadable(std::string id, std::vector<float> steps) : LoadableObject(std::move(id)), steps_(std::move(steps)) {}
  float progress() const override { return current_; }

 protected:
  eng::Routine GetInstruction() override {
    for (float s : steps_) {
      // The value is set before the wait, so whoever asks for progress() during that frame sees
      // this step's value and not the last one's.
      current_ = s;
      co_await eng::wait::nextFrame();
    }
    current_ = 1;
  }

 private:
  std::vector<float> steps_;
  float current_ = 0;
};

}  // namespace

TEST_F(FrameworkTest, TheSplashLeadsToTheFirstScene) {
  start();
  // No frame has been stepped since start(), so the bootstrap scene is still the active one and
  // answers to both names.
  EXPECT_TRUE(SceneLoader::IsSceneActive("none")) << "the bootstrap scene answers to None";
  EXPECT_TRUE(SceneLoader::IsSceneActive("InitScene"));
  ASSERT_TRUE(settleOn("MainMenu"));
  EXPECT_EQ(SceneLoader::GetCurrentScene(), Scenes::MainMenu);
  EXPECT_FALSE(SceneLoader::IsSceneActive("none"));
  EXPECT_TRUE(SceneLoader::IsSceneActive("mainmenu")) << "scene names compare ignoring case";
}

TEST_F(FrameworkTest, TheCommandLineSceneReplacesTheFirstScene) {
  start([](eng::EngineConfig& c) { c.start_scene = "CharacterSelection"; });
  ASSERT_TRUE(settleOn("CharacterSelection"));
}

// Announcing and accepting are separate: the handler hears all three requests, in the order they
// were made, while only the middle one starts a transition.
TEST_F(FrameworkTest, RefusedRequestsChangeNothingButAreStillAnnounced) {
  start();
  ASSERT_TRUE(settleOn("MainMenu"));
  std::vector<Scenes> announced;
  SceneLoader::OnSwitchRequested().add([&](Scenes s) { announced.push_back(s); });

  SceneLoader::SwitchToScene(Scenes::None);
  EXPECT_FALSE(SceneLoader::in_transition());
  EXPECT_EQ(countErrors("SceneLoader: Switch to None scene is impossible!"), 1);

  SceneLoader::SwitchToScene(Scenes::ChoosBithday);
  // No frame runs between the two calls, so the first must mark the transition as begun before it
  // returns, or this one would be accepted.
  SceneLoader::SwitchToScene(Scenes::CharacterSelection);  // the same frame
  EXPECT_EQ(countErrors("SceneLoader: There is still a transition to the scene, so the next transition is impossible!"), 1);
  EXPECT_EQ(announced, (std::vector<Scenes>{Scenes::None, Scenes::ChoosBithday, Scenes::CharacterSelection}));
  ASSERT_TRUE(settleOn("ChoosBithday"));
  // The refused request must not have replaced the target of the transition under way.
  EXPECT_EQ(SceneLoader::target_scene(), Scenes::ChoosBithday);
}

TEST_F(FrameworkTest, ASceneOutsideTheBuildDoesNotBlockLaterSwitches) {
  start();
  ASSERT_TRUE(settleOn("MainMenu"));
  // Circus is a value of the enum but not in the fixture's build list, so the request gets past
  // the type system and fails only in the loader. The transition then has to end by itself, or the
  // next switch would be refused as a second one.
  SceneLoader::SwitchToScene(Scenes::Circus, TransitionMethod::None);
  ASSERT_TRUE(game->runUntil([] { return !SceneLoader::in_transition(); }, 3));
  EXPECT_EQ(SceneLoader::GetCurrentScene(), Scenes::MainMenu);
  EXPECT_EQ(countErrors("Circus is not in the build"), 1);
  SceneLoader::SwitchToScene(Scenes::ChoosBithday, TransitionMethod::None);
  EXPECT_TRUE(settleOn("ChoosBithday"));
}

TEST_F(FrameworkTest, ProgressStartsAt001AndFollowsTheLevelLoad) {
  start();
  ASSERT_TRUE(settleOn("MainMenu"));
  std::vector<float> progress;
  SceneLoader::OnLoadProgressChange().add([&](float p) { progress.push_back(p); });
  SceneLoader::SwitchToScene(Scenes::ChoosBithday, TransitionMethod::None);
  ASSERT_TRUE(settleOn("ChoosBithday"));
  ASSERT_GE(progress.size(), 2u);
  EXPECT_FLOAT_EQ(progress[0], 0.01f);
  // The order check starts at the second value, so the opening 0.01 is not compared with what
  // follows it.
  EXPECT_TRUE(std::is_sorted(progress.begin() + 1, progress.end()));
}

TEST_F(FrameworkTest, TheDisplayedProgressRisesByAtMostOneFrame) {
  start();
  ASSERT_TRUE(settleOn("MainMenu"));
  std::vector<float> progress;
  SceneLoader::OnLoadProgressChange().add([&](float p) { progress.push_back(p); });
  // The first loadable is done in one step; the second reports half of its share, then finishes.
  SceneLoader::AddLoadable(std::make_shared<StepLoadable>("quick", std::vector<float>{}));
  SceneLoader::AddLoadable(std::make_shared<StepLoadable>("slow", std::vector<float>{0.5f, 0.5f}));
  SceneLoader::AddLoadable(std::make_shared<StepLoadable>("slow", std::vector<float>{}));  // a duplicate
  // Two and not three: the second "slow" is dropped for its id, although its steps differ from the
  // first one's.
  EXPECT_EQ(SceneLoader::loaddable_list().size(), 2u);
  SceneLoader::SwitchToScene(Scenes::ChoosBithday, TransitionMethod::None);
  ASSERT_TRUE(settleOn("ChoosBithday"));
  ASSERT_GE(progress.size(), 3u);
  EXPECT_FLOAT_EQ(progress[0], 0.01f);
  EXPECT_NEAR(progress[1], 1.0f / 60.0f, 1e-4) << "never the loadable's whole share at once";
  // The check ends at the first value of 0.3 or more; the rises after that are not measured.
  for (std::size_t i = 2; i < progress.size() && progress[i] < 0.3f; ++i)
    EXPECT_LE(progress[i] - progress[i - 1], 1.0f / 60.0f + 1e-4);
  // The list is used up by the transition, so a later switch does not run these loadables again.
  EXPECT_TRUE(SceneLoader::loaddable_list().empty());
}

// The handler's exception has to be caught inside the loader and logged with its text. If it got
// out, the transition would not finish and the second switch would be refused.
TEST_F(FrameworkTest, AThrowingSceneLoadedHandlerDoesNotStopTheTransition) {
  start();
  ASSERT_TRUE(settleOn("MainMenu"));
  bool later_handler = false;
  SceneLoader::OnSceneLoaded().add([](Scenes, Scenes) { throw std::runtime_error("handler failed"); });
  SceneLoader::SwitchToScene(Scenes::ChoosBithday);
  ASSERT_TRUE(settleOn("ChoosBithday"));
  EXPECT_EQ(countErrors("Exception occurred while executing OnSceneLoaded(): handler failed"), 1);
  // Without this the throwing handler would run again on the switch back to the main menu.
  SceneLoader::OnSceneLoaded().clear();
  SceneLoader::OnSceneLoaded().add([&](Scenes from, Scenes to) {
    later_handler = from == Scenes::ChoosBithday && to == Scenes::MainMenu;
  });
  SceneLoader::SwitchToScene(Scenes::MainMenu);
  ASSERT_TRUE(settleOn("MainMenu"));
  EXPECT_TRUE(later_handler);
}

TEST(LoadableTest, BytesToString) {
  struct Case {
    std::int64_t current, total;
    const char* expected;
  };
  // The total picks the unit for both numbers: 3407872 / 1048576 = 3.25 makes it Mb, so 1572864
  // becomes 1.5. In the same way 512 of 2048 is 0.5 of 2 Kb, and 1 byte of 3 Kb rounds to 0.
  // Trailing zeros are left out. The LL on the Gb case keeps the product from overflowing int.
  for (auto c : {Case{1572864, 3407872, "1.5/3.25 Mb"}, Case{500, 900, "500/900 b"}, Case{0, 0, "0/0 b"},
                 Case{512, 2048, "0.5/2 Kb"}, Case{1, 3 * 1024, "0/3 Kb"},
                 Case{5LL * 1024 * 1024 * 1024, 6LL * 1024 * 1024 * 1024, "5/6 Gb"}})
    EXPECT_EQ(Zell::LoadableObject::BytesToString(c.current, c.total), c.expected) << c.current << "/" << c.total;
}
