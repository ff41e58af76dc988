// The generated characters in the real engine: every template builds into its rig without a
// problem, every trigger of the controller reaches its state, one-shot states come back, the
// clips' events reach the character's components, and the figures draw where their colliders are.
//
// Set FB_CHARACTER_RENDERS to a folder to keep the drawn frames (one PNG per state) for a look.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/Backend.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFile.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/testing/HeadlessGame.h"
#include "BuildPaths.h"

namespace {

using eng::Animator;
using eng::GameObject;

// Every rig under assets/art/Characters: the family, the guests, the circus performers.
std::vector<std::string> rigFolders() {
  std::vector<std::string> out;
  // Only folders that hold a rig.json count, so loose files and folders without a rig never become
  // test parameters. The Characters folder itself has to exist, because directory_iterator throws
  // when it cannot open the path.
  for (auto& entry : std::filesystem::directory_iterator(std::string(FB_SOURCE_ASSETS) + "/art/Characters"))
    if (entry.is_directory() && std::filesystem::exists(entry.path() / "rig.json"))
      out.push_back(entry.path().filename().string());
  // directory_iterator gives no fixed order. Sorting keeps the test order, and with it the groups
  // of six in CharacterDrawing, the same on every machine.
  std::sort(out.begin(), out.end());
  return out;
}
// Filled during static initialization, so the list is ready when GoogleTest expands the
// parameterized suites below.
const std::vector<std::string> kCharacters = rigFolders();

// With exceptions turned off, a missing or malformed file gives a discarded value instead of a
// throw. Callers can tell by is_object(), which is false for it.
nlohmann::json readJson(const std::string& file) {
  std::ifstream in(file);
  return nlohmann::json::parse(in, nullptr, false);
}
// Parsed on the first call and then shared by the tests of the run. "triggers" maps a trigger to
// the state it must reach, and "states" holds an entry per state, with "next" where the state
// passes on by itself.
const nlohmann::json& states() {
  static const nlohmann::json j = readJson(std::string(FB_SOURCE_ASSETS) + "/characters/states.json");
  return j;
}
nlohmann::json rigOf(const std::string& who) {
  return readJson(std::string(FB_SOURCE_ASSETS) + "/art/Characters/" + who + "/rig.json");
}
// The character's own idle clip (the sea monster balloon lies flat and shut-eyed), or null.
nlohmann::json ownIdleOf(const std::string& who) {
  // A character without its own idle is a normal case and gives a null value. Callers check
  // is_object(), which turns down both null and a file that did not parse.
  const std::string file = std::string(FB_SOURCE_ASSETS) + "/characters/clips/" + who + "/idle.json";
  return std::filesystem::exists(file) ? readJson(file) : nlohmann::json();
}
// The part of each swap group that shows at rest: the rig's, unless the own idle swaps it.
std::map<std::string, std::string> restSwaps(const std::string& who, const nlohmann::json& rig) {
  // The first pass takes the rig's word: a visible part that belongs to a swap group becomes that
  // group's shown part. A group with no visible member gets no entry, which callers must allow
  // for.
  std::map<std::string, std::string> shown;
  for (auto& part : rig["parts"])
    for (auto& [group, members] : rig["swaps"].items())
      for (auto& m : members)
        if (m == part["name"] && part["visible"].get<bool>()) shown[group] = m.get<std::string>();
  // A character's own idle overrides the rig through the first key of a track named after a swap
  // group. The key's value is the part name without its group, so track "eyes" with the value
  // "closed" gives "eyes_closed". Tracks that are no swap group, such as "rig.scale", are passed
  // over.
  nlohmann::json idle = ownIdleOf(who);
  if (idle.is_object())
    for (auto& [group, keys] : idle["tracks"].items())
      if (rig["swaps"].contains(group) && keys.is_array() && !keys.empty() && keys[0][1].is_string())
        shown[group] = group + "_" + keys[0][1].get<std::string>();
  return shown;
}
// How tall the figure stands at rest, as a share of its rig (its own idle may squash it).
float restHeight(const std::string& who) {
  // Reads the vertical scale from the first key of the "rig.scale" track: [0] is the first key,
  // [1] its value, the last [1] the value's y. A first scale of [1.1, 0.4] gives 0.4. Without an
  // own idle or without that track the figure stands at full height, 1.
  nlohmann::json idle = ownIdleOf(who);
  if (!idle.is_object() || !idle["tracks"].contains("rig.scale")) return 1;
  return idle["tracks"]["rig.scale"][0][1][1].get<float>();
}

// Records the animation events the clips call on the character's root.
class CharacterEventProbe : public eng::Component {
 public:
  // Calls are kept in the order they arrive and repeats are kept too, so a test can compare the
  // whole sequence.
  std::vector<std::string> calls;
  void Jump() { calls.push_back("Jump"); }
  void ChangeSortingLayer() { calls.push_back("ChangeSortingLayer"); }
  void ChangeGeePos() { calls.push_back("ChangeGeePos"); }
  void SwitchONHat() { calls.push_back("SwitchONHat"); }
  void Test() { calls.push_back("Test"); }
  void StartMove() { calls.push_back("StartMove"); }
  void BooksOn() { calls.push_back("BooksOn"); }
  void ChangeBooks() { calls.push_back("ChangeBooks"); }
  void TessaSay_3() { calls.push_back("TessaSay_3"); }
  void PauseAnimator() { calls.push_back("PauseAnimator"); }
  void Blow() { calls.push_back("Blow"); }
  void TesaBeretSharik() { calls.push_back("TesaBeretSharik"); }
  void LeoSay_1() { calls.push_back("LeoSay_1"); }
  void Parrot_say() { calls.push_back("Parrot_say"); }
};
// Registers the methods under the names the clips use. A new event needs both a method in the
// class and an entry here, with the same spelling.
FB_COMPONENT(CharacterEventProbe, "CharacterEventProbe") {
  r.method("Jump", &CharacterEventProbe::Jump)
      .method("ChangeSortingLayer", &CharacterEventProbe::ChangeSortingLayer)
      .method("ChangeGeePos", &CharacterEventProbe::ChangeGeePos)
      .method("SwitchONHat", &CharacterEventProbe::SwitchONHat)
      .method("Test", &CharacterEventProbe::Test)
      .method("StartMove", &CharacterEventProbe::StartMove)
      .method("BooksOn", &CharacterEventProbe::BooksOn)
      .method("ChangeBooks", &CharacterEventProbe::ChangeBooks)
      .method("TessaSay_3", &CharacterEventProbe::TessaSay_3)
      .method("PauseAnimator", &CharacterEventProbe::PauseAnimator)
      .method("Blow", &CharacterEventProbe::Blow)
      .method("TesaBeretSharik", &CharacterEventProbe::TesaBeretSharik)
      .method("LeoSay_1", &CharacterEventProbe::LeoSay_1)
      .method("Parrot_say", &CharacterEventProbe::Parrot_say);
}

// A headless engine on the built assets, collecting every warning and error logged.
class CharacterSession {
 public:
  // Members are built in the order they are declared: problems, then game_, then sink_. The list
  // therefore exists before the sink can write to it, and messages logged while the engine starts
  // come before the sink and are not collected.
  explicit CharacterSession(int width = 1280, int height = 720)
      : game_(options(width, height)), sink_(eng::log::addSink([this](eng::LogLevel level, std::string_view text) {
          if (level >= eng::LogLevel::Warning) problems.emplace_back(text);
        })) {}
  // The destructor body runs before the members go, so the sink is removed while problems still
  // exists. What the engine logs as it shuts down is not recorded.
  ~CharacterSession() { eng::log::removeSink(sink_); }
  // The sink's lambda holds this. A copy would share the sink number, and both objects would then
  // remove the same sink.
  CharacterSession(const CharacterSession&) = delete;
  CharacterSession& operator=(const CharacterSession&) = delete;

  eng::testing::HeadlessGame& game() { return game_; }

  // Returns null when the template does not load, so tests assert on the result before they use
  // it. The new object has no parent and stands at the given point.
  GameObject* spawn(const std::string& who, eng::Vec3 at = {0, 0, 0}) {
    auto tmpl = eng::Resources::loadTemplate("Characters/" + who);
    if (!tmpl) return nullptr;
    return eng::instantiate(tmpl, nullptr, at);
  }

  // Must stay declared above game_ and sink_, because the sink writes here for as long as it is
  // registered.
  std::vector<std::string> problems;

 private:
  // Static, because it is called in the initializer list, before any member of the session exists.
  static eng::testing::HeadlessGame::Options options(int width, int height) {
    eng::testing::HeadlessGame::Options o;
    o.asset_roots = {FB_GENERATED_ASSETS, FB_SOURCE_ASSETS};
    o.startup_routines = false;
    // Width and height are captured by value, since the engine calls this after options() has
    // returned and its parameters are gone.
    o.tweak = [width, height](eng::EngineConfig& c) {
      c.width = width;
      c.height = height;
    };
    return o;
  }
  eng::testing::HeadlessGame game_;
  int sink_;
};

// Puts each message on its own indented line for the failure text. An empty list gives an empty
// string.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (auto& l : lines) out += "\n  " + l;
  return out;
}

// False both for an object that is not there and for one that is switched off. It reads the
// object's own flag, not whether its parents are active.
bool activeSelf(GameObject* root, const std::string& path) {
  GameObject* go = root->find(path);
  return go && go->activeSelf();
}

// The parameter is the name of a rig folder. The fixture holds nothing: each test builds its own
// CharacterSession, so no state passes from one to the next.
class CharacterTest : public ::testing::TestWithParam<std::string> {};

// ------------------------------------------------------------------------------ template

TEST_P(CharacterTest, TemplateBuildsTheRigWithoutProblems) {
  const std::string who = GetParam();
  CharacterSession s;
  ASSERT_TRUE(s.game().ok());
  // The root is placed at (2, -3), and the collider points at the end of this test are worked out
  // from that spot.
  GameObject* root = s.spawn(who, {2, -3, 0});
  ASSERT_NE(root, nullptr);
  // The parts are compared with their resting look, own idle included, so the animator needs
  // frames to apply the idle before anything is read.
  s.game().step(2);
  EXPECT_TRUE(s.problems.empty()) << who << ":" << joined(s.problems);
  EXPECT_EQ(root->name(), who + "(Clone)");

  auto* animator = root->getComponent<Animator>();
  ASSERT_NE(animator, nullptr);
  ASSERT_NE(animator->controllerAsset(), nullptr);
  EXPECT_TRUE(animator->isState("idle"));

  // Every part of the rig: nested as the rig says, at its offset, drawn in its order on "Default",
  // and the alternates hidden at rest.
  nlohmann::json rig = rigOf(who);
  const std::map<std::string, std::string> shown = restSwaps(who, rig);
  // A part in a swap group shows at rest only if it is the group's chosen member: with "eyes_open"
  // chosen, "eyes_closed" is expected hidden whatever its own flag says. A part outside the groups
  // follows its "visible" flag.
  auto visibleAtRest = [&](const nlohmann::json& part) {
    const std::string name = part["name"];
    for (auto& [group, members] : rig["swaps"].items())
      for (auto& m : members)
        if (m == name) return shown.count(group) && shown.at(group) == name;
    return part["visible"].get<bool>();
  };
  std::map<std::string, std::string> path_of;
  for (auto& part : rig["parts"]) {
    std::string name = part["name"];
    // The path is built on the parent's stored path, so the rig must list a parent before its
    // children, or at() throws. A "body" without a parent becomes "rig/body", and a "prop_tray"
    // under it "rig/body/prop_tray".
    std::string path = part["parent"].is_null() ? "rig/" + name : path_of.at(part["parent"]) + "/" + name;
    path_of[name] = path;
    GameObject* go = root->find(path);
    ASSERT_NE(go, nullptr) << who << ": no object at " << path;
    // Offsets in the rig are relative to the parent part, so the local position is compared and
    // the root's place does not matter.
    eng::Vec3 local = go->transform().localPosition();
    EXPECT_NEAR(local.x, part["offset"][0].get<float>(), 1e-3) << path;
    EXPECT_NEAR(local.y, part["offset"][1].get<float>(), 1e-3) << path;
    auto* sr = go->getComponent<eng::SpriteRenderer>();
    ASSERT_NE(sr, nullptr) << path;
    ASSERT_NE(sr->sprite_ref, nullptr) << path;
    EXPECT_EQ(sr->sortingLayerName(), "Default") << path;
    EXPECT_EQ(sr->sortingOrder(), part["order"].get<int>()) << path;
    EXPECT_NEAR(sr->sprite_ref->pivot().x, part["pivot"][0].get<float>(), 1e-3) << path;
    EXPECT_NEAR(sr->sprite_ref->pivot().y, part["pivot"][1].get<float>(), 1e-3) << path;
    // Compares the part's own flag, so a hidden parent does not make its children count as hidden.
    EXPECT_EQ(go->activeSelf(), visibleAtRest(part)) << path;
  }
  // The group is the text before the underscore: "eyes_closed" gives "eyes", "mouth_open" gives
  // "mouth". A part that the character's idle shows at rest is skipped. Every rig needs a resting
  // part in both groups, since at() throws without one.
  for (const char* hidden : {"eyes_closed", "eyes_happy", "mouth_open"})
    if (shown.at(std::string(hidden).substr(0, std::string(hidden).find('_'))) != hidden) {
      EXPECT_FALSE(activeSelf(root, path_of.at(hidden))) << hidden;
    }

  // A tap on the head, the belly or the feet picks the character.
  auto* box = root->getComponent<eng::BoxCollider2D>();
  ASSERT_NE(box, nullptr);
  const float height = rig["height"].get<float>();
  // The root's y is the level of the feet, and the points lie 0.1 units, 40% and 90% of the height
  // above it. For a rig 3 units tall they are at y -2.9, -1.8 and -0.3.
  for (eng::Vec2 p : {eng::Vec2{2, -3 + 0.1f}, eng::Vec2{2, -3 + height * 0.4f}, eng::Vec2{2, -3 + height * 0.9f}}) {
    eng::Collider2D* hit = eng::Physics2D::overlapPoint(p);
    EXPECT_EQ(hit, box) << who << " at (" << p.x << ", " << p.y << ")";
  }
  // Half a unit above the figure's height a tap must find no collider, which bounds the box from
  // above.
  EXPECT_EQ(eng::Physics2D::overlapPoint({2, -3 + height + 0.5f}), nullptr) << "the box reaches far above " << who;
}

// ------------------------------------------------------------------------------ triggers

TEST_P(CharacterTest, EveryTriggerReachesItsState) {
  const std::string who = GetParam();
  CharacterSession s;
  GameObject* root = s.spawn(who);
  ASSERT_NE(root, nullptr);
  // Gives the event calls of the clips a receiver on the root while the states play.
  root->addComponent<CharacterEventProbe>();
  auto* animator = root->getComponent<Animator>();
  s.game().step(1);

  for (auto& [trigger, state] : states()["triggers"].items()) {
    ASSERT_TRUE(animator->hasParameter(trigger)) << who << " lacks the trigger " << trigger;
    // Every round starts from a known state, so the last trigger's state does not decide where
    // this one leads. "exit" starts from walk, where there is something to leave, and the others
    // from idle.
    animator->play(trigger == "exit" ? "walk" : "idle");
    s.game().step(1);
    animator->setTrigger(trigger);
    s.game().step(1);
    EXPECT_TRUE(animator->isState(state.get<std::string>()))
        << who << ": trigger " << trigger << " led to " << animator->currentStateName() << ", not " << state;
    // The transition must use the trigger up. One left pending could fire later and pull the
    // character out of some other state.
    EXPECT_FALSE(animator->isTriggerSet(trigger)) << who << ": " << trigger << " was left pending";
    s.game().step(20);  // part of the state plays (its curves and events run)
  }
  EXPECT_TRUE(s.problems.empty()) << who << ":" << joined(s.problems);
}

// A script that ends one thing and starts the next in the same frame ends in the new state.
TEST_P(CharacterTest, ExitAndANewTriggerInOneFrameEndInTheNewState) {
  const std::string who = GetParam();
  CharacterSession s;
  GameObject* root = s.spawn(who);
  ASSERT_NE(root, nullptr);
  auto* animator = root->getComponent<Animator>();
  for (const char* next : {"idle_talk", "run", "walk", "laugh"}) {
    animator->play("idle_talk");
    s.game().step(2);
    // Both triggers are set before the next step, so the animator meets them in the same frame, as
    // with a script that does both at once.
    animator->setTrigger("exit");
    animator->setTrigger(next);
    // Three frames leave room to pass through a state in between before the result is read.
    s.game().step(3);
    EXPECT_TRUE(animator->isState(states()["triggers"][next].get<std::string>()))
        << who << ": exit + " << next << " ended in " << animator->currentStateName();
  }
  // "exit" fired while already resting is used up, so it cannot cut the next state short.
  animator->play("idle");
  // The frames around this "exit" let the animator settle in idle first and then use the trigger
  // up there. Ten frames of talk afterwards would show one that had survived.
  s.game().step(2);
  animator->setTrigger("exit");
  s.game().step(2);
  animator->setTrigger("idle_talk");
  s.game().step(10);
  EXPECT_TRUE(animator->isState("idle_talk")) << who << ": a stale exit ended the talk";
}

TEST_P(CharacterTest, OneShotStatesReturnWhenTheyEnd) {
  const std::string who = GetParam();
  CharacterSession s;
  GameObject* root = s.spawn(who);
  ASSERT_NE(root, nullptr);
  root->addComponent<CharacterEventProbe>();
  auto* animator = root->getComponent<Animator>();
  for (auto& [state, info] : states()["states"].items()) {
    // A state without "next" does not pass on by itself, so there is no return to wait for.
    if (!info.contains("next")) continue;
    animator->play(state);
    s.game().step(1);
    ASSERT_TRUE(animator->isState(state)) << state;
    // Read after the step that entered the state, because the length belongs to whatever state is
    // current.
    const float length = animator->currentStateLength();
    EXPECT_GT(length, 0.2f) << state;
    const std::string next = info["next"];
    // The wait is bounded by the clip's own length plus half a second: a clip of 1.2 s gets 1.7 s.
    // If the next state has not come by then, runUntil gives false and the message names the state
    // reached instead.
    EXPECT_TRUE(s.game().runUntil([&] { return animator->isState(next); }, length + 0.5))
        << who << ": " << state << " did not return to " << next << " (now " << animator->currentStateName() << ")";
  }
  // Loops hold until a script moves on.
  for (const char* loop : {"idle_talk", "walk", "sleep", "idle_sit"}) {
    animator->play(loop);
    s.game().runSeconds(6);
    EXPECT_TRUE(animator->isState(loop)) << loop;
  }
}

// Unlike triggers, these flags hold until they are cleared. The test walks one chain, walk_box to
// put_box to box_talk to idle, and each step relies on the state the one before it left.
TEST_P(CharacterTest, FlagsCarryTheBoxThenTalk) {
  const std::string who = GetParam();
  CharacterSession s;
  GameObject* root = s.spawn(who);
  ASSERT_NE(root, nullptr);
  auto* animator = root->getComponent<Animator>();
  s.game().step(1);
  animator->setBool("walk_box", true);
  s.game().step(30);
  EXPECT_TRUE(animator->isState("walk_box"));
  // Both flags change before the next step, so the animator never sees a frame in which neither is
  // set.
  animator->setBool("walk_box", false);
  animator->setBool("put_box", true);
  s.game().step(30);
  EXPECT_TRUE(animator->isState("put_box"));
  animator->setBool("put_box", false);
  s.game().step(2);
  EXPECT_TRUE(animator->isState("box_talk"));
  animator->setBool("endtalk", true);
  s.game().step(2);
  EXPECT_TRUE(animator->isState("idle"));
}

// The folder name becomes the end of the test name, so it must fit GoogleTest's rule for names:
// letters, digits and underscores, with no two alike.
INSTANTIATE_TEST_SUITE_P(Characters, CharacterTest, ::testing::ValuesIn(kCharacters),
                         [](const auto& info) { return info.param; });

// ------------------------------------------------------------------------------ looks

// What a child must see: the part swaps and movements that make each state readable.
struct Look {
  const char* state;
  const char* shown;   // a part that must show at some moment of the state ("" for none)
  const char* hidden;  // a part that must be hidden at some moment
  float min_rig_rise;  // how high the figure must lift at least (world units)
};
// The same part may stand in both columns. For idle_talk "mouth_open" must show at one moment and
// be hidden at another, which makes the mouth move.
const Look kLooks[] = {
    {"idle", "eyes_closed", "", 0},            // a blink
    {"idle_talk", "mouth_open", "mouth_open", 0},
    {"sleep", "eyes_closed", "eyes_open", 0},
    {"laugh", "eyes_happy", "eyes_open", 0},
    {"joy", "eyes_happy", "", 0.4f},
    {"jump", "mouth_open", "", 0.5f},
    {"walk", "", "mouth_open", 0.05f},
    {"run", "mouth_open", "", 0.1f},
};

TEST(CharacterLooks, StatesShowWhatMakesThemReadable) {
  // One character plays all the rows in turn, so a part that one state leaves swapped would be
  // noticed in the rows that follow.
  CharacterSession s;
  GameObject* root = s.spawn("Tessa");
  ASSERT_NE(root, nullptr);
  auto* animator = root->getComponent<Animator>();
  GameObject* rig = root->find("rig");
  ASSERT_NE(rig, nullptr);
  for (const Look& look : kLooks) {
    animator->play(look.state);
    // An empty name counts as met from the start, because its first character is the terminating
    // zero.
    bool shown = !*look.shown, hidden = !*look.hidden, open_and_shut = false;
    bool seen_open = false, seen_shut = false;
    float rise = 0;
    // Long loops are watched for at most four seconds. At 60 frames a second a clip of 2.5 s is
    // followed for 150 frames and one of 10 s for 240.
    const float length = std::min(animator->clipLength(look.state), 4.0f);
    for (int frame = 0; frame < static_cast<int>(length * 60); ++frame) {
      s.game().step(1);
      if (*look.shown && root->findDeep(look.shown)->activeSelf()) shown = true;
      if (*look.hidden && !root->findDeep(look.hidden)->activeSelf()) hidden = true;
      // The conditional on the line below picks which of the two flags to set, so over the clip
      // they tell whether the mouth was seen in both positions.
      bool open = root->findDeep("mouth_open")->activeSelf();
      (open ? seen_open : seen_shut) = true;
      // Keeps the highest point of the "rig" object, starting from 0, so a figure that only sinks
      // counts as no rise.
      rise = std::max(rise, rig->transform().localPosition().y);
    }
    open_and_shut = seen_open && seen_shut;
    EXPECT_TRUE(shown) << look.state << " never shows " << look.shown;
    EXPECT_TRUE(hidden) << look.state << " never hides " << look.hidden;
    EXPECT_GE(rise, look.min_rig_rise) << look.state;
    if (std::string(look.state) == "idle_talk") {
      EXPECT_TRUE(open_and_shut) << "the mouth does not move in talk";
    }
    // Exactly one of each swap group shows at the end.
    int eyes = 0, mouths = 0;
    // activeSelf() adds 0 or 1. A sum of 2 would mean two parts of the group showing at once, and
    // 0 a face without eyes.
    for (const char* e : {"eyes_open", "eyes_closed", "eyes_happy"}) eyes += root->findDeep(e)->activeSelf();
    for (const char* m : {"mouth_shut", "mouth_open"}) mouths += root->findDeep(m)->activeSelf();
    EXPECT_EQ(eyes, 1) << look.state;
    EXPECT_EQ(mouths, 1) << look.state;
  }
  // Back at rest everything the states moved is home again.
  animator->play("idle");
  s.game().step(1);
  // A state that moves or turns the rig must not leave its last value behind, so one frame of idle
  // has to bring both position and angle back to zero.
  EXPECT_NEAR(rig->transform().localPosition().y, 0, 1e-4);
  EXPECT_NEAR(rig->transform().localEulerAngles().z, 0, 1e-3);
  EXPECT_TRUE(root->findDeep("eyes_open")->activeSelf());
  EXPECT_TRUE(s.problems.empty()) << joined(s.problems);
}

// ------------------------------------------------------------------------------ events

struct EventCase {
  const char* who;
  const char* trigger;
  // The exact sequence expected, repeats included. An empty list means the clip must call none of
  // the probe's methods.
  std::vector<std::string> calls;
  const char* prop;  // a prop of the character and whether it shows once the clip is over
  bool prop_after;
};
const EventCase kEvents[] = {
    {"Ririre", "jamp_na_bed", {"Jump"}, "", false},
    {"Ririre", "sleep_2", {"ChangeSortingLayer", "ChangeGeePos", "SwitchONHat", "Test", "StartMove"}, "hat", true},
    {"Ririre", "neset_knigi_spotk", {"BooksOn", "ChangeBooks", "TessaSay_3"}, "", false},
    {"Ririre", "gives_postcard", {"Test"}, "prop_postcard", false},
    {"Mama", "takes_postcard", {}, "prop_postcard", true},
    {"Papa", "get_tray", {"Test"}, "prop_tray", true},
    {"Papa", "put_tray_on_bed", {"Test"}, "prop_tray", false},
    {"Papa", "dostaet_shar",
     {"PauseAnimator", "Blow", "PauseAnimator", "Blow", "PauseAnimator", "Blow", "TesaBeretSharik", "LeoSay_1"}, "",
     false},
};

TEST(CharacterEvents, ScenesGetTheirCallsFromTheClips) {
  for (const EventCase& c : kEvents) {
    SCOPED_TRACE(std::string(c.who) + " " + c.trigger);
    // A new session for each case, so recorded calls and props left showing do not carry over to
    // the next.
    CharacterSession s;
    GameObject* root = s.spawn(c.who);
    ASSERT_NE(root, nullptr);
    auto* probe = root->addComponent<CharacterEventProbe>();
    auto* animator = root->getComponent<Animator>();
    s.game().step(1);
    // The tray must be seen in his hands first. Otherwise the check that it is hidden afterwards
    // would pass without the clip having done anything.
    if (std::string(c.trigger) == "put_tray_on_bed") {  // he carries it first
      animator->setTrigger("walk_with_tray");
      s.game().step(30);
      ASSERT_TRUE(activeSelf(root, "rig/body/prop_tray"));
    }
    animator->setTrigger(c.trigger);
    // This step enters the triggered state, so the length read next is that of its clip and not of
    // idle.
    s.game().step(1);
    const float length = animator->currentStateLength();
    // The extra tenth of a second takes the run past the end of the clip, so that events on its
    // last frames are counted too.
    s.game().runSeconds(length + 0.1);
    EXPECT_EQ(probe->calls, c.calls);
    if (*c.prop) {
      GameObject* prop = root->findDeep(c.prop);
      ASSERT_NE(prop, nullptr);
      EXPECT_EQ(prop->activeSelf(), c.prop_after);
    }
    EXPECT_TRUE(s.problems.empty()) << joined(s.problems);
  }
}

// ------------------------------------------------------------------------------ drawing

struct Frame {
  int w = 0, h = 0;
  std::vector<Uint32> px;  // top-left origin, ARGB
  // Pixels lie row by row: at width 1920 the pixel (2, 2) is number 2 * 1920 + 2 = 3842. There is
  // no range check, so x and y must lie inside the frame.
  Uint32 at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};
Frame grab() {
  Frame f;
  SDL_Renderer* r = eng::Engine::backend().renderer();
  SDL_GetRendererOutputSize(r, &f.w, &f.h);
  f.px.resize(static_cast<std::size_t>(f.w) * f.h);
  // Reads what has been drawn to the current target, so redraw() must come first. A row is the
  // width times 4 bytes, one Uint32 per pixel with no padding.
  SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, f.px.data(), f.w * 4);
  return f;
}

// Draws the scene as it stands without stepping the game, so several pictures can be taken at the
// same moment of the animation.
void redraw() {
  SDL_Renderer* r = eng::Engine::backend().renderer();
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r, &w, &h);
  SDL_SetRenderDrawColor(r, 0xFD, 0xF6, 0xEC, 0xFF);
  SDL_RenderClear(r);
  eng::RenderSystem::drawFrame(r, w, h);
}

// The characters six at a time side by side, each state drawn at a moment where it shows. Drawn
// one at a time, each stays near its collider (nothing floats off), fills it well, and every state
// looks different from rest.
class CharacterDrawing : public ::testing::TestWithParam<std::size_t> {};

constexpr std::size_t kPerDrawing = 6;  // as many as stand side by side in one frame

TEST_P(CharacterDrawing, EveryCharacterDrawsAroundItsBoxInEveryState) {
  // The parameter is the number of a group. With 13 characters group 1 covers indexes 6 to 11, and
  // group 2 starts at 12 and is cut off at 13 by the min, leaving one character.
  const std::size_t first = GetParam() * kPerDrawing;
  const std::vector<std::string> who(kCharacters.begin() + static_cast<std::ptrdiff_t>(first),
                                     kCharacters.begin() + static_cast<std::ptrdiff_t>(std::min(first + kPerDrawing, kCharacters.size())));
  // Null when the variable is not set, and then no pictures are written.
  const char* keep = std::getenv("FB_CHARACTER_RENDERS");
  CharacterSession s(1920, 1080);
  GameObject* cam = GameObject::create("Main Camera");
  cam->setTag("MainCamera");
  cam->transform().setPosition({0, 0, -10});
  auto* camera = cam->addComponent<eng::Camera>();
  camera->setOrthographicSize(5.4f);

  std::vector<GameObject*> roots;
  // The figures stand 3.2 units apart, from x = -8 for the first to x = 8 for the sixth.
  for (std::size_t i = 0; i < who.size(); ++i)
    roots.push_back(s.spawn(who[i], {-8.0f + 3.2f * static_cast<float>(i), -3.6f, 0}));
  for (auto* r : roots) {
    ASSERT_NE(r, nullptr);
    r->addComponent<CharacterEventProbe>();
  }

  struct Shot {
    const char* state;
    float at;  // seconds into the state
  };
  // "idle" has to stay first, because the first shot's frames become the resting pictures that all
  // later shots are compared with.
  const Shot shots[] = {{"idle", 0.5f},        {"idle_talk", 0.35f},    {"walk", 0.2f},        {"run", 0.11f},
                        {"joy", 0.42f},        {"joy_2", 0.2f},         {"laugh", 0.5f},       {"sleep", 1.0f},
                        {"wake_up", 0.6f},     {"idle_sit", 0.5f},      {"jump", 0.34f},       {"think", 0.5f},
                        {"walk_carry", 0.2f},  {"blow_balloon", 1.5f},  {"idle_hold_up", 0.5f}, {"Vozdux_4", 1.4f},
                        {"give", 0.6f},        {"sneak", 0.3f},         {"talk_hat", 0.3f},    {"eat", 0.4f},
                        {"walk_with_tray", 0.3f}, {"get_tray", 1.0f},   {"sad_sit", 0.5f},     {"joy_speak", 0.3f}};
  std::vector<Frame> rest(roots.size());
  for (const Shot& shot : shots) {
    for (auto* r : roots) r->getComponent<Animator>()->play(shot.state);
    s.game().runSeconds(shot.at);
    // This picture shows the whole group together. The group number in the file name keeps the
    // groups from writing over each other, as in walk_0.png and walk_1.png.
    if (keep) {
      redraw();
      eng::Engine::backend().capturePng(std::string(keep) + "/" + shot.state + "_" + std::to_string(GetParam()) + ".png");
    }
    for (std::size_t i = 0; i < roots.size(); ++i) {
      // With the others switched off, every pixel that is not background belongs to this
      // character.
      for (std::size_t j = 0; j < roots.size(); ++j) roots[j]->setActive(j == i);
      redraw();
      Frame f = grab();
      // Taken from the drawn frame near its top left corner, which the figures must therefore
      // leave free.
      const Uint32 background = f.at(2, 2);
      eng::Bounds2D b = roots[i]->getComponent<eng::BoxCollider2D>()->bounds();
      // Jumps, stretches and reaching arms may leave the box a little, never by much.
      const float margin = 0.9f;
      // Two boxes in pixels: the collider widened by the margin, which nothing may leave, and the
      // bare collider, which the figure must fill. Pixels between them count for neither.
      eng::Vec3 lo = camera->worldToScreenPoint({b.min.x - margin, b.min.y - margin, 0});
      eng::Vec3 hi = camera->worldToScreenPoint({b.max.x + margin, b.max.y + margin, 0});
      eng::Vec3 in_lo = camera->worldToScreenPoint({b.min.x, b.min.y, 0});
      eng::Vec3 in_hi = camera->worldToScreenPoint({b.max.x, b.max.y, 0});
      int outside = 0, inside_box = 0, changed = 0;
      for (int y = 0; y < f.h; ++y) {
        // Screen points count y from the bottom, while the frame's rows run from the top. In a
        // frame 1080 high, row 0 becomes 1079.
        const int y_up = f.h - 1 - y;
        for (int x = 0; x < f.w; ++x) {
          const Uint32 c = f.at(x, y);
          // Counted before background pixels are skipped, so a spot the figure has left since rest
          // counts as a change as well.
          if (!rest[i].px.empty() && rest[i].at(x, y) != c) ++changed;
          if (c == background) continue;
          if (x < lo.x || x > hi.x || y_up < lo.y || y_up > hi.y) ++outside;
          if (x >= in_lo.x && x <= in_hi.x && y_up >= in_lo.y && y_up <= in_hi.y) ++inside_box;
        }
      }
      const float box_area = (in_hi.x - in_lo.x) * (in_hi.y - in_lo.y);
      EXPECT_EQ(outside, 0) << who[i] << " in " << shot.state << " draws far off its place";
      // A low resting height eases the demand for idle alone. In the other states the figure must
      // fill the box as a standing one does.
      const float stands = std::string_view(shot.state) == "idle" ? restHeight(who[i]) : 1.0f;
      // A box of 200 by 400 pixels has an area of 80000, so more than 24000 must be drawn. At a
      // resting height of 0.4 idle needs more than 9600.
      EXPECT_GT(static_cast<float>(inside_box), 0.3f * stands * box_area) << who[i] << " in " << shot.state;
      // The first shot stores its frame and has nothing to compare with. From the second on, more
      // than 1500 pixels must differ from it.
      if (rest[i].px.empty()) rest[i] = std::move(f);
      else EXPECT_GT(changed, 1500) << who[i] << " in " << shot.state << " looks like rest";
    }
    // All of them must be active again before the next shot, because the loop above leaves only
    // the last one on.
    for (auto* r : roots) r->setActive(true);
  }
  EXPECT_TRUE(s.problems.empty()) << joined(s.problems);
}

// The division rounds up, so a last group that is not full still gets its test: 13 characters give
// (13 + 5) / 6 = 3 groups.
INSTANTIATE_TEST_SUITE_P(Characters, CharacterDrawing,
                         ::testing::Range(std::size_t{0}, (kCharacters.size() + kPerDrawing - 1) / kPerDrawing),
                         [](const auto& info) {
                           // Names the test after the first and last character of the group. The
                           // same min as in the test keeps the last index inside the list, and a
                           // group of one has the same name on both sides.
                           const std::size_t first = info.param * kPerDrawing;
                           return kCharacters[first] + "_to_" + kCharacters[std::min(first + kPerDrawing, kCharacters.size()) - 1];
                         });

}  // namespace
