/*
 * Tests animators and clip players from the outside: a small "Kid" object is built from JSON
 * resources, triggers and flags are set, frames are stepped, and the resulting state, pose, event
 * calls and log lines are checked. The clips act on real transforms and on two test properties
 * whose appliers record into a static, while clip events land in probe components on the same
 * object. Frames last 1/60 s, so the expected states and values below follow from frame counts,
 * clip lengths and speeds. Changing a number in the JSON texts usually means working out the
 * expectations again.
 */
#include "engine/anim/Animator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Time.h"
#include "engine/tween/MotionTesting.h"
#include "tests/support/LogLines.h"

namespace {

using namespace eng;
using nlohmann::json;

// Records each call as text, so one comparison checks order, count and arguments together. Hide
// and Vanish record nothing: they pull the object out from under the update that is calling them.
struct EventProbe : Component {
  std::vector<std::string> calls;
  void Cheer() { calls.push_back("Cheer"); }
  void Count(int n) { calls.push_back("Count " + std::to_string(n)); }
  void Done() { calls.push_back("Done"); }
  void Step() { calls.push_back("Step"); }
  void Hide() { gameObject()->setActive(false); }
  void Vanish() { GameObject::destroyImmediate(gameObject()); }
};
// A second receiver on the same object: events reach every component that has the method.
struct CheerEcho : Component {
  int cheers = 0;
  void Cheer() { ++cheers; }
};

// The quoted names are what the "function" entries of the clips refer to, and "MotionEventProbe"
// is the component type used in kKid.
FB_COMPONENT(EventProbe, "MotionEventProbe") {
  r.method("Cheer", &EventProbe::Cheer)
      .method("Count", &EventProbe::Count)
      .method("Done", &EventProbe::Done)
      .method("Step", &EventProbe::Step)
      .method("Hide", &EventProbe::Hide)
      .method("Vanish", &EventProbe::Vanish);
}
FB_COMPONENT(CheerEcho, "MotionCheerEcho") { r.method("Cheer", &CheerEcho::Cheer); }

// Covers the ways of writing a condition (bare string, trigger, flag with "is"), an inline clip, a
// state without a clip, and exit times with and without a condition. Joy runs at speed 2, so its 1
// s clip lasts 0.5 s, or 30 frames.
const char* kController = R"({
  "parameters": [{"name": "walk"}, {"name": "exit"}, {"name": "joy", "type": "trigger"}, {"name": "halt"},
                 {"name": "sitting", "type": "bool"}],
  "default_state": "idle",
  "states": [
    {"name": "idle", "clip": "Anim/Kid/idle"},
    {"name": "walk", "clip": "Anim/Kid/walk"},
    {"name": "joy", "clip": "Anim/Kid/joy", "speed": 2},
    {"name": "sit", "clip": {"length": 1, "curves": [{"property": "scale.y", "keys": [[0, 0.8]]}]}},
    {"name": "stand"}
  ],
  "transitions": [
    {"from": "*", "to": "joy", "conditions": [{"trigger": "joy"}]},
    {"from": "idle", "to": "walk", "conditions": ["walk"]},
    {"from": "walk", "to": "idle", "conditions": [{"trigger": "exit"}]},
    {"from": "walk", "to": "stand", "exit_time": 1, "conditions": [{"trigger": "halt"}]},
    {"from": "joy", "to": "idle", "exit_time": 1},
    {"from": "idle", "to": "sit", "conditions": [{"bool": "sitting", "is": true}]},
    {"from": "sit", "to": "idle", "conditions": [{"bool": "sitting", "is": false}]}
  ]
})";

// One curve for each kind of value: number, on/off, text and colour. The paths reach a child, a
// grandchild and, when empty, the animated object itself.
const char* kIdle = R"({"length": 1, "loop": true, "curves": [
  {"path": "Head", "property": "position.y", "keys": [{"t": 0, "v": 0}, {"t": 0.5, "v": 0.2}, {"t": 1, "v": 0}]},
  {"path": "Eyes/Closed", "property": "active", "keys": [[0, false], [0.9, true]]},
  {"path": "Mouth", "property": "motiontest.sprite", "keys": [[0, "Kid/mouth_shut"], [0.5, "Kid/mouth_open"]]},
  {"path": "", "property": "motiontest.color", "keys": [[0, [1, 1, 1, 1]], [1, [1, 0, 0, 1]]]}
]})";
const char* kWalk = R"({"length": 0.5, "loop": true,
  "curves": [{"property": "rotation", "interpolation": "linear", "keys": [[0, 0], [0.25, 10], [0.5, 0]]}],
  "events": [{"time": 0.25, "function": "Step"}]})";
// The events are out of time order on purpose here: "Done" at 1 comes first in the list but is
// expected last. It also sits exactly on the end of the clip, so it checks that the end counts as
// passed.
const char* kJoy = R"({"length": 1, "events": [{"time": 1, "function": "Done"}, {"time": 0.1, "function": "Cheer"},
                                              {"time": 0.5, "function": "Count", "argument": 2}]})";
const char* kKid = R"({"name": "Kid",
  "components": [{"type": "Animator", "controller": "Anim/Kid"}, {"type": "MotionEventProbe"}, {"type": "MotionCheerEcho"}],
  "children": [{"name": "Head"}, {"name": "Eyes", "children": [{"name": "Closed"}]}, {"name": "Mouth"}]})";

// Sprites are appended, so repeated writes show up as extra entries; the colour keeps just its
// latest value.
struct Written {
  std::vector<std::string> sprites;
  Color color;
};
// The appliers receive only the object and the value, so what they write goes to this static
// instead of the fixture. SetUp empties it before each test.
Written& written() {
  static Written w;
  return w;
}

class AnimatorTest : public ::testing::Test {
 protected:
  // Appliers and resource texts are in place before the object is instantiated, since its animator
  // finds the controller and clips by path.
  void SetUp() override {
    written() = {};
    anim::registerProperty("motiontest.sprite",
                           [](GameObject&, const anim::AnimValue& v) { written().sprites.push_back(v.text); });
    anim::registerProperty("motiontest.color",
                           [](GameObject&, const anim::AnimValue& v) { written().color = v.color(); });
    session_.resourceText("Anim/Kid", kController);
    session_.resourceText("Anim/Kid/idle", kIdle);
    session_.resourceText("Anim/Kid/walk", kWalk);
    session_.resourceText("Anim/Kid/joy", kJoy);
    session_.resourceText("Chars/Kid", kKid);
    ASSERT_TRUE(session_.start());
    kid_ = instantiate(Resources::loadTemplate("Chars/Kid"));
    ASSERT_NE(kid_, nullptr);
    anim_ = kid_->getComponent<Animator>();
    probe_ = kid_->getComponent<EventProbe>();
    ASSERT_NE(anim_, nullptr);
    ASSERT_NE(probe_, nullptr);
  }
  // The time scale is set through a static call, so a test that pauses the game must not leave the
  // pause to the next one.
  void TearDown() override { Time::setTimeScale(1); }
  void step(int n = 1) { session_.step(n); }
  void run(double s) { session_.run(s); }
  float headY() const { return kid_->find("Head")->transform().localPosition().y; }

  motion_testing::Session session_;
  GameObject* kid_ = nullptr;
  Animator* anim_ = nullptr;
  EventProbe* probe_ = nullptr;
};

TEST_F(AnimatorTest, TransitionTable) {
  struct Row {
    const char* label;
    std::function<void(Animator&)> action;
    int frames;
    const char* expect;
  };
  // The rows run in order on one animator, and each starts from the state and triggers the
  // previous one left. The "exit" set in idle stays pending for five frames; then "walk" needs two
  // frames, one to enter walk and one for the waiting "exit" to lead back. Joy lasts 30 frames, so
  // it still runs after 29 and has ended after 31. Walk's loop is also 30 frames: "halt" waits at
  // 20 and has led to stand by 32.
  const Row rows[] = {
      {"starts in the default state", [](Animator&) {}, 1, "idle"},
      {"a trigger leads out of the state", [](Animator& a) { a.setTrigger("walk"); }, 1, "walk"},
      {"another trigger leads back", [](Animator& a) { a.setTrigger("exit"); }, 1, "idle"},
      {"a trigger without a transition here waits", [](Animator& a) { a.setTrigger("exit"); }, 5, "idle"},
      {"... and is used up by the next state", [](Animator& a) { a.setTrigger("walk"); }, 2, "idle"},
      {"a reset trigger is gone",
       [](Animator& a) {
         // Without the reset, the pending "exit" would lead out of walk on the second of the three
         // frames.
         a.setTrigger("exit");
         a.resetTrigger("exit");
         a.setTrigger("walk");
       },
       3, "walk"},
      {"any state leads to joy", [](Animator& a) { a.setTrigger("joy"); }, 1, "joy"},
      {"joy leaves at its exit time (0.5 s at speed 2)", [](Animator&) {}, 29, "joy"},
      {"... one frame later", [](Animator&) {}, 2, "idle"},
      {"a flag leads to sit and holds it", [](Animator& a) { a.setBool("sitting", true); }, 5, "sit"},
      {"clearing the flag leads back", [](Animator& a) { a.setBool("sitting", false); }, 1, "idle"},
      {"into walk again", [](Animator& a) { a.setTrigger("walk"); }, 1, "walk"},
      {"halt waits for the end of the walk loop", [](Animator& a) { a.setTrigger("halt"); }, 20, "walk"},
      {"... and then stops", [](Animator&) {}, 12, "stand"},
  };
  for (const auto& row : rows) {
    row.action(*anim_);
    step(row.frames);
    EXPECT_TRUE(anim_->isState(row.expect)) << row.label << ": in " << anim_->currentStateName();
  }
  // Taking the transition used the trigger up, although it had waited many frames for the exit
  // time.
  EXPECT_FALSE(anim_->isTriggerSet("halt"));
}

// The joy transition starts from "*" and gives no "to_self", which then defaults to true. After
// ten frames, one to enter and nine at 2/60 s, joy stands near 0.3; the second trigger takes it
// back to 0.
TEST_F(AnimatorTest, AnyStateTransitionRestartsItsOwnState) {
  anim_->setTrigger("joy");
  step(10);
  ASSERT_TRUE(anim_->isState("joy"));
  float before = anim_->normalizedTime();
  anim_->setTrigger("joy");
  step();
  EXPECT_TRUE(anim_->isState("joy"));
  EXPECT_LT(anim_->normalizedTime(), before);
}

TEST_F(AnimatorTest, CurvesWriteTheObjectAndItsDescendants) {
  GameObject* closed = kid_->find("Eyes/Closed");
  // A quarter second is halfway between the head's keys 0 and 0.2, hence 0.1.
  run(0.25);
  EXPECT_NEAR(headY(), 0.1f, 2e-3);
  EXPECT_FALSE(closed->activeSelf());
  EXPECT_EQ(written().sprites, (std::vector<std::string>{"Kid/mouth_shut"}));  // texts: once per key
  run(0.7);  // 0.95: eyes shut, mouth open, colour nearly red
  EXPECT_TRUE(closed->activeSelf());
  EXPECT_EQ(written().sprites, (std::vector<std::string>{"Kid/mouth_shut", "Kid/mouth_open"}));
  // Green falls from 1 to 0 over the second, so 0.95 leaves about 0.05.
  EXPECT_NEAR(written().color.g, 0.05f, 2e-2);
  run(0.3);  // looped: 1.25
  EXPECT_NEAR(headY(), 0.1f, 2e-3);
  EXPECT_FALSE(closed->activeSelf());

  // The time is normalised: 0.5 of the 0.5 s walk is 0.25 s, right on the key of 10 degrees. No
  // frame is stepped before the check.
  anim_->play("walk", 0.5f);
  EXPECT_TRUE(anim_->isState("walk"));
  EXPECT_NEAR(kid_->transform().localEulerAngles().z, 10, 1e-3);  // written at once
  EXPECT_FLOAT_EQ(anim_->currentClipLength(), 0.5f);

  anim_->play("joy");
  EXPECT_FLOAT_EQ(anim_->currentClipLength(), 1);
  // The clip length stays 1, while the state length divides it by the state's speed: 1 / 2 = 0.5.
  EXPECT_FLOAT_EQ(anim_->currentStateLength(), 0.5f);
  EXPECT_FLOAT_EQ(anim_->clipLength("walk"), 0.5f);
  EXPECT_FLOAT_EQ(anim_->clipLength("joy"), 1);
}

TEST_F(AnimatorTest, EventsFireOnceEachTimePlayPassesThemHoweverLongTheFrame) {
  struct Case {
    const char* label;
    float speed;
    int frames;
  };
  // At speed 1 a frame is 1/60 s of clip; at 20 one frame jumps over 0.1 and 0.5 at once.
  const Case cases[] = {{"small frames", 1, 40}, {"frames that skip events", 20, 3}, {"one frame past the end", 200, 2}};
  // Joy's own speed of 2 multiplies these. At 20 a frame covers 20 x 2 / 60 = 0.67 s of clip: the
  // first passes 0.1 and 0.5, the second the end. At 200 a single frame covers more than six clip
  // lengths, yet the clip does not loop, so each event is still due once.
  for (const auto& c : cases) {
    probe_->calls.clear();
    anim_->speed = c.speed;
    anim_->play("joy");
    step(c.frames);
    EXPECT_EQ(probe_->calls, (std::vector<std::string>{"Cheer", "Count 2", "Done"})) << c.label;
    EXPECT_TRUE(anim_->isState("idle")) << c.label;
    // These frames play in idle, which has no events, so a fourth call could only be a late or
    // repeated one from joy.
    step(30);
    EXPECT_EQ(probe_->calls.size(), 3u) << c.label << ": nothing fires twice";
  }
  // One cheer for each of the three cases: the event reached this component as well as the probe.
  EXPECT_EQ(kid_->getComponent<CheerEcho>()->cheers, 3);
}

// The event falls at 0.25, 0.75, 1.25, 1.75, 2.25 and 2.75 s of clip time. The first frame ends
// about on the second of these, so a frame boundary must neither lose an event nor count it twice.
TEST_F(AnimatorTest, LoopingClipsFireTheirEventsInEveryLoop) {
  anim_->speed = 45;  // 0.75 s of clip a frame: one and a half loops of the 0.5 s walk
  anim_->play("walk");
  probe_->calls.clear();
  step(4);  // clip time 3.0: the event at 0.25 passed six times
  EXPECT_EQ(probe_->calls, std::vector<std::string>(6, "Step"));
}

// Compares two ways to stand still. At speed 0 the animator still updates, so triggers are used
// and transitions taken; a disabled one does not, and its trigger stays pending until it is
// enabled again.
TEST_F(AnimatorTest, SpeedZeroAndDisablingHoldThePose) {
  run(0.25);
  float held = headY();
  for (bool disable : {false, true}) {
    if (disable) anim_->setEnabled(false);
    else anim_->setSpeed(0);
    anim_->setTrigger("joy");
    probe_->calls.clear();
    run(1.0);
    // Holds even though joy was entered in the first round, because the joy clip has no curves and
    // leaves the head alone.
    EXPECT_EQ(headY(), held);
    if (!disable) {
      // The transition is taken, but time stands still in the new state: no events, no exit.
      EXPECT_TRUE(anim_->isState("joy"));
      EXPECT_TRUE(probe_->calls.empty());
      // Brings the animator back to idle for the second round, whose joy trigger must find it
      // there. The jump writes the head at once, so the held value is read again.
      anim_->play("idle", 0.25f);
      held = headY();
    } else {
      EXPECT_TRUE(anim_->isTriggerSet("joy"));
    }
    anim_->setSpeed(1);
    anim_->setEnabled(true);
  }
  step();
  EXPECT_TRUE(anim_->isState("joy"));
  // Joy lasts 0.5 s, so 0.6 s is enough to play its events and leave it.
  run(0.6);
  EXPECT_TRUE(anim_->isState("idle"));
  EXPECT_EQ(probe_->calls, (std::vector<std::string>{"Cheer", "Count 2", "Done"}));
}

// Two copies get the same trigger under a time scale of 0. Sixty frames are 1 s of real time,
// enough for the unscaled one to finish its 0.5 s joy. The scaled one still takes the transition,
// as conditions need no time to pass, but stays at the start of joy.
TEST_F(AnimatorTest, UnscaledAnimatorsPlayWhileTheGameIsPaused) {
  GameObject* other = instantiate(Resources::loadTemplate("Chars/Kid"));
  Animator* scaled = other->getComponent<Animator>();
  anim_->setUpdateMode(AnimatorUpdateMode::UnscaledTime);
  anim_->setTrigger("joy");
  scaled->setTrigger("joy");
  Time::setTimeScale(0);
  step(60);
  EXPECT_TRUE(anim_->isState("idle"));
  EXPECT_TRUE(scaled->isState("joy"));
  EXPECT_EQ(scaled->normalizedTime(), 0);
}

TEST_F(AnimatorTest, AnEventMayDeactivateOrDestroyTheAnimatedObject) {
  session_.resourceText("Anim/Vanish", R"({"states": [{"name": "go", "clip": {"length": 1, "loop": true,
      "events": [{"time": 0.1, "function": "Hide"}, {"time": 0.2, "function": "Cheer"}]}}]})");
  anim_->setController("Anim/Vanish");
  // 30 / 60 = 0.5 s of clip a frame, which passes 0.1 and 0.2 together.
  anim_->speed = 30;  // both events in the first frame
  probe_->calls.clear();
  step();
  EXPECT_FALSE(kid_->activeSelf());
  EXPECT_TRUE(probe_->calls.empty()) << "an event that hides the object ends that frame's events";
  // From here on the fixture's pointers lead to a destroyed object, so the second half works on a
  // new copy.
  GameObject::destroy(kid_);
  step(3);

  // Destroyed at once by its own event, with more events due in the same frame.
  session_.resourceText("Anim/Vanish2", R"({"states": [{"name": "go", "clip": {"length": 1, "curves": [
      {"path": "Head", "property": "position.x", "keys": [[0, 0], [1, 1]]}],
      "events": [{"time": 0.1, "function": "Vanish"}, {"time": 0.2, "function": "Cheer"}]}}]})");
  GameObject* other = instantiate(Resources::loadTemplate("Chars/Kid"));
  // A handle can be tested after its object is gone; the raw pointer must not be used once the
  // frames are stepped.
  Handle<GameObject> handle(other);
  other->getComponent<Animator>()->setController("Anim/Vanish2");
  other->getComponent<Animator>()->speed = 30;
  // "Vanish" destroys the object, and with it the animator, in the middle of that animator's own
  // update. Getting through these frames without touching the dead object is as much the test as
  // the check below.
  step(2);
  EXPECT_FALSE(handle);
}

TEST_F(AnimatorTest, BrokenControllersAndClipsAreLoggedAndHarmless) {
  // Created before the controllers are set, so that the messages logged while loading are caught.
  fbtest::LogLines logged(LogLevel::Debug);
  session_.resourceText("Anim/Broken", "{ not json");
  // The first transition is dropped for its target before its unknown condition "x" is looked at,
  // so the log names the missing state. The second has a valid target but nothing that would ever
  // hold it back.
  session_.resourceText("Anim/Odd", R"({"states": [{"name": "a", "clip": "Anim/Missing"}],
      "transitions": [{"from": "a", "to": "nowhere", "conditions": ["x"]}, {"from": "a", "to": "a"}]})");
  GameObject* go = GameObject::create("Lonely");
  auto* a = go->addComponent<Animator>();
  a->setController("Anim/Broken");
  // With no controller loaded there is no state either; these calls must simply do nothing
  // harmful.
  a->setTrigger("walk");
  a->play("idle");
  auto* b = GameObject::create("Odd")->addComponent<Animator>();
  b->setController("Anim/Odd");
  step(5);
  EXPECT_TRUE(a->currentStateName().empty());
  EXPECT_TRUE(b->isState("a"));
  EXPECT_FLOAT_EQ(b->currentClipLength(), 1);  // an empty state
  EXPECT_TRUE(logged.has("Animator: no controller \"Anim/Broken\""));
  EXPECT_TRUE(logged.has("Animation: no clip \"Anim/Missing\""));
  EXPECT_TRUE(logged.has("names a state that does not exist"));
  EXPECT_TRUE(logged.has("has neither conditions nor an exit time"));

  // Unknown names on a working animator.
  logged.lines.clear();
  // A misspelt name is logged and changes nothing: the animator is still in idle afterwards.
  anim_->setTrigger("dance");
  anim_->play("fly");
  EXPECT_FLOAT_EQ(anim_->clipLength("fly"), 0);
  EXPECT_TRUE(logged.has("Animator: Kid(Clone): no parameter \"dance\""));
  EXPECT_TRUE(logged.has("Animator: Kid(Clone): no state \"fly\""));
  EXPECT_TRUE(anim_->isState("idle"));
  // A state name may carry the "Base Layer." prefix, but an empty name matches no state.
  EXPECT_TRUE(anim_->isState("Base Layer.idle"));
  EXPECT_FALSE(anim_->isState(""));
}

TEST_F(AnimatorTest, MissingAppliersAndChildrenAreReportedOnce) {
  fbtest::LogLines logged(LogLevel::Debug);
  session_.resourceText("Anim/Odd2", R"({"states": [{"name": "a", "clip": {"length": 1, "loop": true, "curves": [
      {"property": "nosuchproperty", "keys": [[0, 1]]}, {"path": "Ghost", "property": "position.x", "keys": [[0, 1]]},
      {"path": "Head", "property": "position.x", "keys": [[0, 3]]}]}}]})");
  anim_->setController("Anim/Odd2");
  // About 150 frames and more than two loops, so a report made per frame or per loop would push
  // the counts above 1.
  run(2.5);
  int applier = 0, ghost = 0;
  for (auto& l : logged.lines) {
    applier += l.find("no property applier for \"nosuchproperty\"") != std::string::npos;
    ghost += l.find("has no child \"Ghost\"") != std::string::npos;
  }
  EXPECT_EQ(applier, 1);
  EXPECT_EQ(ghost, 1);
  EXPECT_EQ(kid_->find("Head")->transform().localPosition().x, 3);  // the good curve still plays
}

// The player runs the joy clip at its own speed of 1, since the factor 2 belongs to the
// controller's state. So 0.6 s passes the events at 0.1 and 0.5, and 1.1 s passes the last one and
// ends the clip.
TEST_F(AnimatorTest, ClipPlayerPlaysByNameAndReportsLengths) {
  auto* player = kid_->addComponent<ClipPlayer>();
  // Keeps the animator from driving the same object, so that what is seen comes from the player.
  anim_->setEnabled(false);
  player->clips = {"Anim/Kid/joy", "Anim/Kid/walk"};
  EXPECT_FLOAT_EQ(player->length("joy"), 1);
  EXPECT_FLOAT_EQ(player->length("Anim/Kid/walk"), 0.5f);
  probe_->calls.clear();
  ASSERT_TRUE(player->play("joy"));
  EXPECT_EQ(player->currentClipName(), "joy");
  run(0.6);
  EXPECT_EQ(probe_->calls, (std::vector<std::string>{"Cheer", "Count 2"}));
  EXPECT_TRUE(player->isPlaying());
  run(0.5);
  EXPECT_EQ(probe_->calls, (std::vector<std::string>{"Cheer", "Count 2", "Done"}));
  EXPECT_FALSE(player->isPlaying());
  EXPECT_FALSE(player->play("nothing"));
  EXPECT_FLOAT_EQ(player->length("nothing"), 0);
  // Scene methods: "Play" by name.
  EXPECT_TRUE(ComponentRegistry::call(*player, "Play", "walk"));
  // Walk turns 10 degrees in 0.25 s, so 0.13 s gives about 5.2. The tolerance allows for a whole
  // number of frames: 7 give 4.7 degrees and 8 give 5.3.
  run(0.13);
  EXPECT_NEAR(kid_->transform().localEulerAngles().z, 5.0f, 0.5f);
}

}  // namespace
