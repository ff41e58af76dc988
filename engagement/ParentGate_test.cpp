// The parent gate in the real main menu: only a full 3 s hold on its button runs the action; every
// other way out closes it without running it. While open it takes the back key and the pointer,
// speaks its prompt and leaves the game running.

#include "engagement/ParentGate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/CoveringView.h"
#include "engine/core/Input.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Inject.h"
#include "engine/platform/Platform.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/ui/Controls.h"
#include "framework/SceneLoader.h"
#include "framework/pause/QuitMenu.h"
#include "game/autoplay/ScriptedChild.h"
#include "tests/support/SettledIn.h"

namespace {

using Zell::Engagement::ParentGate;

// Runs the real menu headless with host ads off. The trace listener turns gate lines into
// "state:why" strings, so a test can compare the whole course of a gate with a short list, and
// passed counts how often the requested action ran.
class ParentGateTest : public ::testing::Test {
 public:
  void SetUp() override {
    eng::testing::HeadlessGame::Options o;
    o.start_scene = "MainMenu";
    o.tweak = [](eng::EngineConfig& c) { c.host_ads = "off"; };
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game->ok());
    ASSERT_TRUE(game->runUntil(fbtest::settledIn("MainMenu"), 10));
    trace_token = eng::trace::addListener([this](const nlohmann::json& line) {
      // The opening line carries no reason, which is why the expected lists start with "open:".
      if (line.value("ev", "") == "parent_gate") gate_events.push_back(line.value("state", "") + ":" + line.value("why", ""));
      if (line.value("ev", "") == "sound") sounds.push_back(line.value("name", line.value("clip", "")));
    });
    game->step(2);
  }
  void TearDown() override {
    // The listener captures this and writes to the fixture's vectors, so it is removed before the
    // game is torn down.
    eng::trace::removeListener(trace_token);
    game.reset();
  }
  bool request() {
    return ParentGate::Request([this] { ++passed; }, "test link");
  }
  // The path uses the name of the instance made from the template, so null means that no gate, or
  // no such part, exists.
  static eng::GameObject* part(const char* name) { return eng::GameObject::findByPath(std::string("ParentGate(Clone)/") + name); }
  static eng::Vec2 at(const char* name) {
    eng::GameObject* go = part(name);
    EXPECT_NE(go, nullptr) << name;
    // EXPECT does not stop the test, so a missing part yields a zero point instead of a null
    // dereference.
    return go ? game::child::screenPointOf(*go) : eng::Vec2{};
  }
  // Presses the hold button and keeps the finger there for `seconds` of the 1/60 s clock.
  void hold(double seconds) {
    eng::inject::press(at("Panel/Hold"));
    game->step(1);
    // Adding 0.5 rounds to the nearest frame, as the product may fall just short of a whole
    // number: 2.8 s becomes 168 frames, after the one frame that delivers the press.
    int frames = static_cast<int>(seconds * 60.0 + 0.5);
    game->step(frames);
  }
  static Zell::QuitMenu* quitMenu() {
    auto* go = eng::GameObject::findByName("QuitMenu");
    return go ? go->getComponent<Zell::QuitMenu>() : nullptr;
  }

  std::unique_ptr<eng::testing::HeadlessGame> game;
  int trace_token = 0;
  int passed = 0;
  std::vector<std::string> gate_events;
  std::vector<std::string> sounds;
};

TEST_F(ParentGateTest, OnlyAFullHoldRunsTheAction) {
  ASSERT_TRUE(ParentGate::Enabled()) << "on by default";
  ASSERT_TRUE(request());
  EXPECT_TRUE(ParentGate::IsOpen());
  EXPECT_FALSE(request()) << "one gate at a time";
  game->step(2);
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), ParentGate::kVoiceClip), sounds.end()) << "the prompt is spoken";
  EXPECT_TRUE(eng::CoveringView::isOpen());
  EXPECT_TRUE(eng::Application::isFocused()) << "the game keeps running under the gate";
  EXPECT_GT(eng::Time::timeScale(), 0);

  // Taken now because the gate no longer exists when the finger is lifted, and at() would fail
  // then.
  const eng::Vec2 button = at("Panel/Hold");
  hold(2.8);
  EXPECT_EQ(passed, 0);
  EXPECT_TRUE(ParentGate::IsOpen());
  auto* ring = part("Panel/Ring")->getComponent<eng::ui::Image>();
  // 2.8 / 3 is about 0.933; the tolerance leaves room for the extra frame of the press.
  EXPECT_NEAR(ring->fillAmount(), 2.8f / 3.0f, 0.03f) << "the ring shows the hold";
  // Brings the total to 1 + 168 + 15 = 184 frames, about 3.07 s, just past the needed 3 s.
  game->step(15);
  EXPECT_EQ(passed, 1);
  EXPECT_FALSE(ParentGate::IsOpen());
  eng::inject::release(button);
  game->step(3);
  EXPECT_EQ(passed, 1) << "releasing after the hold changes nothing";
  EXPECT_EQ(part("Panel"), nullptr) << "the gate is gone";
  EXPECT_FALSE(eng::CoveringView::isOpen());
  EXPECT_EQ(gate_events, (std::vector<std::string>{"open:", "passed:held"}));
}

// Each case opens a new gate and leaves it another way. The passed counter is not reset between
// cases, so a single wrongly run action would fail the rest too.
TEST_F(ParentGateTest, EveryOtherWayOutClosesWithoutTheAction) {
  struct Case {
    const char* name;
    std::function<void(ParentGateTest&)> act;
    const char* why;
  } cases[] = {
      {"released early", [](ParentGateTest& t) {
         t.hold(2.5);
         eng::inject::release(at("Panel/Hold"));
       }, "released early"},
      {"slid off the button", [](ParentGateTest& t) {
         // The finger moves a little, then far away. The three frames before the release let the
         // slide close the gate first; otherwise the reason could be "released early".
         t.hold(1.0);
         eng::Vec2 p = at("Panel/Hold");
         eng::inject::move({p.x + 20, p.y});
         eng::inject::move({p.x + 200, p.y + 200});
         t.game->step(3);
         eng::inject::release({p.x + 200, p.y + 200});
       }, "slid off"},
      {"tap beside the panel", [](ParentGateTest&) { eng::inject::tapScreen({20, 20}); }, "tap"},
      {"tap on the instruction", [](ParentGateTest&) { eng::inject::tapScreen(at("Panel/Hint")); }, "tap"},
      {"close button", [](ParentGateTest&) { eng::inject::tapScreen(at("Panel/Close")); }, "close button"},
      {"back key", [](ParentGateTest&) { eng::inject::key(eng::Key::Back); }, "back key"},
      {"the game closes it", [](ParentGateTest&) { ParentGate::Close(); }, "closed by the game"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so the exact comparison below also catches a second closing line.
    gate_events.clear();
    ASSERT_TRUE(request());
    game->step(2);
    c.act(*this);
    // 200 frames are about 3.3 s, so a hold that was still counting would have passed by now.
    game->step(200);  // well past a full hold's time
    EXPECT_EQ(passed, 0);
    EXPECT_FALSE(ParentGate::IsOpen());
    EXPECT_FALSE(eng::CoveringView::isOpen());
    EXPECT_EQ(gate_events, (std::vector<std::string>{"open:", std::string("closed:") + c.why}));
    ASSERT_NE(quitMenu(), nullptr);
    EXPECT_FALSE(quitMenu()->menuShown) << "the back key went to the gate alone";
  }
  // With the gate gone the back key reaches the menu again.
  eng::inject::key(eng::Key::Back);
  game->step(3);
  EXPECT_TRUE(quitMenu()->menuShown);
}

// The tap lands outside the hold button, so it counts as a way out of the gate and must not start
// a scene change as well.
TEST_F(ParentGateTest, TheStartButtonBehindTheGateIsOutOfReach) {
  ASSERT_TRUE(request());
  game->step(2);
  auto* start = eng::GameObject::findByName("StartButton");
  ASSERT_NE(start, nullptr);
  eng::inject::tapScreen(game::child::screenPointOf(*start));
  game->step(5);
  EXPECT_FALSE(Zell::SceneLoader::in_transition()) << "the tap closed the gate and went no further";
  EXPECT_FALSE(ParentGate::IsOpen());
  EXPECT_EQ(passed, 0);
}

TEST_F(ParentGateTest, ASceneChangeTakesTheGateAndItsAction) {
  ASSERT_TRUE(request());
  game->step(2);
  eng::inject::press(at("Panel/Hold"));
  // Half a second into the hold, so the scene changes while the button is still counting.
  game->step(30);
  Zell::SceneLoader::SwitchToScene(Zell::Scenes::CharacterSelection);
  ASSERT_TRUE(game->runUntil([] { return Zell::SceneLoader::IsSceneActive("CharacterSelection"); }, 10));
  // Four more seconds, longer than the rest of the hold, to show that the action does not run late
  // in the new scene.
  game->step(240);
  EXPECT_EQ(passed, 0);
  EXPECT_FALSE(ParentGate::IsOpen());
  EXPECT_FALSE(eng::CoveringView::isOpen());
  ASSERT_FALSE(gate_events.empty());
  EXPECT_EQ(gate_events.back(), "closed:destroyed");
}

TEST_F(ParentGateTest, TheSettingTurnsItOff) {
  ParentGate::SetEnabled(false);
  EXPECT_FALSE(ParentGate::Enabled());
  // The fallback of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(eng::Prefs::getInt(ParentGate::kSettingKey, -1), 0);
  // The preference is saved through a next-frame call, so frames must pass before dirty() can turn
  // false.
  game->step(2);
  EXPECT_FALSE(eng::Prefs::dirty()) << "flushed on the next frame";

  ASSERT_TRUE(request());
  // No frame is stepped in between: the action ran inside Request.
  EXPECT_EQ(passed, 1) << "switched off: the action runs at once";
  EXPECT_FALSE(ParentGate::IsOpen());

  // A link through the gate once it is on again.
  ParentGate::SetEnabled(true);
  EXPECT_TRUE(ParentGate::Enabled());
  // Links are compared with this count, so any opened earlier do not matter.
  std::size_t before = eng::Platform::storeLinksOpened().size();
  ASSERT_TRUE(ParentGate::OpenURL("market://details?id=com.example.game", "store"));
  game->step(2);
  EXPECT_EQ(eng::Platform::storeLinksOpened().size(), before);
  // 3.1 s is 186 frames, safely over the 180 that a full hold needs.
  hold(3.1);
  ASSERT_EQ(eng::Platform::storeLinksOpened().size(), before + 1);
  EXPECT_EQ(eng::Platform::storeLinksOpened().back(), "market://details?id=com.example.game");
}

}  // namespace
