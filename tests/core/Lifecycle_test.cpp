// Lifecycle order, handles after destruction, survival across scene loads.

#include <gtest/gtest.h>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Time.h"
#include "engine/input/TestScene.h"
#include "engine/testing/HeadlessGame.h"
#include "tests/core/Probe.h"
#include "tests/support/CoreFixture.h"

using eng::GameObject;
using eng::Handle;
using fbtest::Probe;

namespace {

class CoreTest : public ::testing::Test {
 protected:
  // The journal is shared by all probes and outlives a test, so entries from the one before must
  // be cleared first.
  void SetUp() override { Probe::journal().clear(); }
  std::vector<std::string>& journal() { return Probe::journal(); }
};

// Puts its object under another one as it wakes (a prop that rides on a character's hand).
class MovesUnder : public eng::Component {
 public:
  Handle<GameObject> target;

 protected:
  // Runs while the scene's objects are being woken, so it changes the list of roots in the middle
  // of that. Without a target the object stays where it is.
  void awake() override {
    if (target) gameObject()->setParent(target.get(), false);
  }
};

// Waking and enabling are logged under the default label "probe", and the given label appears from
// the next callback on. On an active object the journal therefore begins with "probe:awake" and
// "probe:enable".
Probe* addProbe(GameObject* go, const std::string& label) {
  auto* p = go->addComponent<Probe>();
  // Fields are set after the component woke, as when game code adds one at run time.
  p->label = label;
  return p;
}

}  // namespace

TEST_F(CoreTest, LifecycleOrderTable) {
  eng::testing::HeadlessGame game(fbtest::coreFixture());
  ASSERT_TRUE(game.ok());
  game.step();  // the bootstrap scene's own probe starts

  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> expected;
  };
  GameObject* active = GameObject::create("Active");
  GameObject* sleeping = GameObject::create("Sleeping");
  sleeping->setActive(false);
  Probe* a = nullptr;
  Probe* s = nullptr;
  // The rows form one story and cannot be reordered. They share the two objects, and a and s are
  // captured by reference because the rows that add the probes fill them in for the later ones.
  std::vector<Case> cases = {
      {"added to an active object wakes and enables at once", [&] { a = active->addComponent<Probe>(); },
       {"probe:awake", "probe:enable"}},
      {"start, update and late update come in the next frame", [&] { a->label = "a"; game.step(); },
       {"a:start", "a:update", "a:late"}},
      {"added to an inactive object does nothing yet", [&] { s = sleeping->addComponent<Probe>(); }, {}},
      {"activation wakes and enables", [&] { s->label = "s"; sleeping->setActive(true); },
       {"s:awake", "s:enable"}},
      {"a disabled component does not start", [&] { s->setEnabled(false); game.step(); }, {"s:disable"}},
      {"re-enabling enables and then starts", [&] { s->setEnabled(true); game.step(); },
       {"s:enable", "s:start", "s:update", "s:late"}},
      {"deactivating the object disables", [&] { active->setActive(false); }, {"a:disable"}},
      {"destroy disables and destroys at the end of the frame", [&] { sleeping->setActive(true); GameObject::destroy(sleeping); game.step(); },
       {"s:disable", "s:destroy"}},
      {"a never-woken component is not destroyed with callbacks",
       [&] { GameObject* g = GameObject::create("Never"); g->setActive(false); g->addComponent<Probe>()->label = "n"; GameObject::destroyImmediate(g); },
       {}},
  };
  for (auto& c : cases) {
    journal().clear();
    c.act();
    // The bootstrap scene's own probe goes on logging in every frame, so its entries are dropped
    // before the comparison.
    std::erase_if(journal(), [](const std::string& e) { return e.rfind("boot:", 0) == 0; });
    EXPECT_EQ(journal(), c.expected) << c.name;
  }
}

TEST_F(CoreTest, ChildrenFollowTheirParentsActivation) {
  eng::testing::HeadlessGame game(fbtest::coreFixture());
  journal().clear();
  GameObject* parent = GameObject::create("Parent");
  GameObject* child = GameObject::create("Child");
  child->setParent(parent);
  addProbe(child, "child");
  // Switching the parent off leaves the child's own flag alone and changes only whether it is
  // active in the hierarchy, yet its components still get the disable call.
  parent->setActive(false);
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  parent->setActive(true);
  EXPECT_TRUE(child->activeInHierarchy());
  // No frame is stepped in this test, so there is no "child:start". The second enable comes from
  // the parent and does not wake the probe again.
  EXPECT_EQ(journal(), (std::vector<std::string>{"probe:awake", "probe:enable", "child:disable", "child:enable"}));
}

TEST_F(CoreTest, HandlesReadAsAbsentOnceDestroyed) {
  eng::testing::HeadlessGame game(fbtest::coreFixture());
  GameObject* root = GameObject::create("Root");
  GameObject* child = GameObject::create("Child");
  child->setParent(root);
  Handle<GameObject> root_h(root), child_h(child);
  Handle<Probe> probe_h(child->addComponent<Probe>());

  // Destroying the root takes the child and the child's component with it, so all three handles
  // must read as absent after the step.
  GameObject::destroy(root);
  EXPECT_TRUE(root_h) << "a plain destroy waits for the end of the frame";
  game.step();
  EXPECT_FALSE(root_h);
  EXPECT_FALSE(child_h);
  EXPECT_FALSE(probe_h);
  EXPECT_EQ(probe_h.get(), nullptr);

  // A slot reused by a new object does not bring an old handle back to life.
  GameObject* fresh = GameObject::create("Fresh");
  EXPECT_FALSE(root_h);
  EXPECT_FALSE(child_h);
  Handle<GameObject> fresh_h(fresh);
  GameObject::destroyImmediate(fresh);
  EXPECT_FALSE(fresh_h) << "destroyImmediate takes effect at once";

  GameObject* timed = GameObject::create("Timed");
  Handle<GameObject> timed_h(timed);
  GameObject::destroy(timed, 0.5f);
  // The delay is 0.5 s. After 0.4 s the object must still be there, and after 0.6 s in total it
  // must be gone.
  game.runSeconds(0.4);
  EXPECT_TRUE(timed_h);
  game.runSeconds(0.2);
  EXPECT_FALSE(timed_h);
}

TEST_F(CoreTest, OnlyMarkedObjectsSurviveASceneLoad) {
  eng::testing::HeadlessGame game(fbtest::coreFixture());
  ASSERT_TRUE(eng::SceneManager::loadScene("First"));
  game.step();
  ASSERT_EQ(eng::SceneManager::activeSceneName(), "First");
  GameObject* keeper = GameObject::create("Keeper");
  GameObject::dontDestroyOnLoad(keeper);
  // The lamp is an ordinary object of the first scene and serves as the counterpart to the keeper,
  // which is marked to survive.
  Handle<GameObject> keeper_h(keeper), lamp_h(GameObject::findByPath("Room/Lamp"));
  ASSERT_TRUE(lamp_h);

  ASSERT_TRUE(eng::SceneManager::loadScene("Second"));
  // The return value of loadScene only says that the request was accepted. The test steps a frame
  // before it looks at the new scene.
  game.step();
  EXPECT_EQ(eng::SceneManager::activeSceneName(), "Second");
  EXPECT_TRUE(keeper_h);
  EXPECT_FALSE(lamp_h);
  EXPECT_NE(GameObject::findByName("Garden"), nullptr);
  // Compares pointers, so it must be the same object and not a new one with the same name.
  EXPECT_EQ(GameObject::findByName("Keeper"), keeper);
  EXPECT_FALSE(eng::SceneManager::loadScene("NotInTheBuild"));
}

TEST_F(CoreTest, AsyncLoadReportsProgressOverSeveralFrames) {
  eng::testing::HeadlessGame game(fbtest::coreFixture());
  auto op = eng::SceneManager::loadSceneAsync("First");
  std::vector<float> progress;
  // The limit of ten frames keeps a load that never finishes from hanging the test. The assertion
  // after the loop then reports it.
  for (int i = 0; i < 10 && !op->done; ++i) {
    game.step();
    progress.push_back(op->progress);
  }
  ASSERT_TRUE(op->done);
  EXPECT_FALSE(op->failed);
  // At least three readings prove that the load is spread over frames, and the sorted check that
  // progress never falls back.
  EXPECT_GE(progress.size(), 3u);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);
  EXPECT_EQ(eng::SceneManager::activeSceneName(), "First");

  auto broken = eng::SceneManager::loadSceneAsync("Broken");
  for (int i = 0; i < 5 && !broken->done; ++i) game.step();
  EXPECT_TRUE(broken->failed);
  EXPECT_EQ(eng::SceneManager::activeSceneName(), "First") << "a broken file leaves the current scene in place";
}

// Registration lets a scene file name this type and set its target field, which the next test
// depends on.
FB_COMPONENT(MovesUnder, "MovesUnder") { r.field("target", &MovesUnder::target); }

TEST_F(CoreTest, ARootThatMovesUnderAnotherObjectAsItWakesLeavesNoOtherRootAsleep) {
  // Roots in file order: the one that moves, the one after it, the one it moves under.
  auto probe = [](const char* label) { return nlohmann::json{{"type", "Probe"}, {"label", label}}; };
  // Rider refers to Horse, which comes later in the file, so the reference must already be
  // resolved when Rider wakes and moves. Next sits between them as the root that could be missed
  // when the list shrinks.
  nlohmann::json objects = nlohmann::json::array(
      {{{"name", "Rider"}, {"components", {{{"type", "MovesUnder"}, {"target", {{"ref", "Horse"}}}}, probe("rider")}}},
       {{"name", "Next"}, {"components", {probe("next")}}},
       {{"name", "Horse"}, {"components", {probe("horse")}}}});
  eng::testing::HeadlessGame game(eng::testing::sceneOptions(objects));
  ASSERT_TRUE(game.ok());
  game.step();
  for (const char* label : {"rider", "next", "horse"}) {
    // The count must be exactly one: 0 would mean a root was passed over when the list changed,
    // and 2 that one was visited twice, once as a root and once as a child.
    EXPECT_EQ(std::count(journal().begin(), journal().end(), std::string(label) + ":awake"), 1) << label;
    EXPECT_EQ(std::count(journal().begin(), journal().end(), std::string(label) + ":start"), 1) << label;
  }
  GameObject* rider = GameObject::findByName("Rider");
  ASSERT_NE(rider, nullptr);
  // Checks that the move did take place. Without it the counts above would prove nothing about a
  // changing list of roots.
  ASSERT_NE(rider->parent(), nullptr);
  EXPECT_EQ(rider->parent()->name(), "Horse");
}
