// The story scene conventions on a small scene: stages gating taps, the hint timers, pausing in
// the middle of a chain, and the hand pointer.

#include <gtest/gtest.h>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Inject.h"
#include "engine/testing/HeadlessGame.h"
#include "game/flow/SceneScript.h"
#include "BuildPaths.h"

namespace {

// A scene script of the usual shape: a line, then the bed may be tapped.
class ProbeSceneScript : public game::SceneScript<ProbeSceneScript> {
 public:
  // The order matters: SetNextStage() adds one to current_stage, so talking (1) becomes
  // bed_tappable (2) when the line's step fires. DoNothing is 0, the value current_stage starts
  // with.
  enum Stages { DoNothing, talking, bed_tappable };
  int accepted = 0, hints = 0;
  bool use_check_speak = false;
  // Stays at -1 until LaterStep() has run, so a value of 0 or more means the step fired.
  double step_ran_at = -1;

  void BeginTalking() {
    current_stage = talking;
    float line = Say("hp-3");
    // The returned length of the line is the delay, so the bed becomes tappable as the line ends
    // without anything watching the sound.
    Step("SetNextStage", line, &ProbeSceneScript::SetNextStage);
    if (!use_check_speak) HelpTimer("hp-4", nullptr);
  }
  // Unscaled time goes on while the time scale is 0, so the recorded moment includes the paused
  // seconds.
  void LaterStep() { step_ran_at = eng::Time::unscaledTime(); }
  void HelpInvoke() override { ++hints; }

 protected:
  void OnTap(const eng::TouchEvent& e) override {
    if (e.pickedName != "Bed" || current_stage != bed_tappable) return;
    ++accepted;
    StopTalking();
    StopHelpTimer();
    // Only where the second hint form is in use: restarting it otherwise would start a hint loop
    // the test never asked for.
    if (use_check_speak) RestartCheckSpeak();
  }
};

}  // namespace

FB_COMPONENT(ProbeSceneScript, "ProbeSceneScript") {}

namespace {

class SceneScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registered before the game is built, so sounds played while the scene loads are recorded
    // too.
    token_ = eng::trace::addListener([this](const nlohmann::json& e) {
      if (e["ev"] == "sound") sounds.emplace_back(e["name"].get<std::string>(), e["t"].get<double>());
    });
    eng::testing::HeadlessGame::Options o;
    o.asset_roots = {std::filesystem::path(FB_TEST_FIXTURES) / "scenebase", FB_GENERATED_ASSETS, FB_SOURCE_ASSETS};
    o.start_scene = "TestMenu";  // a scene name of the game, used here for the probe scene
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game->ok());
    // The script sets `instance` in awake(), so the raw pointer below is taken only once the scene
    // is live and the transition is over.
    ASSERT_TRUE(game->runUntil([] { return ProbeSceneScript::instance && !Zell::SceneLoader::in_transition(); }, 5));
    script = ProbeSceneScript::instance.get();
  }
  void TearDown() override {
    // The game goes first: events sent while it shuts down still find a registered listener and a
    // living `sounds`. `script` must not be used after this.
    game.reset();
    eng::trace::removeListener(token_);
  }
  void tapBed() {
    ASSERT_TRUE(eng::inject::tap("Bed"));
    game->step(3);
  }
  std::vector<double> timesOf(const std::string& clip) const {
    std::vector<double> out;
    for (auto& [name, t] : sounds)
      if (name == clip) out.push_back(t);
    return out;
  }

  std::unique_ptr<eng::testing::HeadlessGame> game;
  ProbeSceneScript* script = nullptr;
  std::vector<std::pair<std::string, double>> sounds;

 private:
  int token_ = 0;
};

}  // namespace

TEST_F(SceneScriptTest, ATapInTheWrongStageIsIgnoredAndTheSameTapAfterTheLineWorks) {
  script->BeginTalking();
  game->runSeconds(0.5);
  tapBed();
  EXPECT_EQ(script->accepted, 0) << "the line is still playing";
  ASSERT_TRUE(game->runUntil([&] { return script->current_stage == ProbeSceneScript::bed_tappable; }, 10));
  tapBed();
  EXPECT_EQ(script->accepted, 1);
  ASSERT_TRUE(eng::inject::tap("Lamp"));
  game->step(3);
  EXPECT_EQ(script->accepted, 1) << "another object is not the bed";
}

TEST_F(SceneScriptTest, TheHelpTimerRepeatsUntilOneAcceptedTapEndsIt) {
  const double t0 = eng::Time::time();
  script->BeginTalking();
  // The first hint is due at 5 s and the second 5 s plus the clip's length later, so both fit into
  // 20 s for a clip of up to 10 s.
  game->runSeconds(20);
  auto hints = timesOf("hp-4");
  ASSERT_GE(hints.size(), 2u);
  EXPECT_NEAR(hints[0] - t0, 5.0, 0.05) << "5 s after the line began";
  // This extra silent play cannot disturb the counts: `hints` was copied before it and `before` is
  // taken after it.
  const double hint_length = [&] {
    // The hint's own length, as the controller returned it.
    return Zell::Audio::AudioController::PlaySound("hp-4", Zell::Audio::StreamGroup::FX, 0);
  }();
  EXPECT_NEAR(hints[1] - hints[0], 5.0 + hint_length, 0.1) << "then every 5 s plus its length";
  tapBed();
  std::size_t before = timesOf("hp-4").size();
  game->runSeconds(30);
  EXPECT_EQ(timesOf("hp-4").size(), before) << "one accepted tap ends the hints for good";
}

TEST_F(SceneScriptTest, EachAcceptedTapPostponesTheCheckSpeakHint) {
  script->use_check_speak = true;
  // Set by hand to skip the voice line, so that taps count at once.
  script->current_stage = ProbeSceneScript::bed_tappable;
  script->CheckSpeak(10);
  game->runSeconds(8);
  tapBed();
  game->runSeconds(8);
  tapBed();
  // About 25 s have passed since CheckSpeak(10), but only some 9.5 s since the last tap. Without
  // the restart in OnTap() a hint would have come at 10 s.
  game->runSeconds(9.5);
  EXPECT_EQ(script->hints, 0);
  game->runSeconds(0.6);
  EXPECT_EQ(script->hints, 1) << "10 s after the last tap";
  game->runSeconds(10.1);
  EXPECT_EQ(script->hints, 2);
}

TEST_F(SceneScriptTest, APauseInTheMiddleOfAChainResumesWithTheRemainingDelay) {
  const double start = eng::Time::unscaledTime();
  script->Step("LaterStep", 2.0, &ProbeSceneScript::LaterStep);
  game->runSeconds(1.0);
  eng::Time::setTimeScale(0);
  game->step(180);  // three seconds of real time, paused
  EXPECT_LT(script->step_ran_at, 0);
  eng::Time::setTimeScale(1);
  ASSERT_TRUE(game->runUntil([&] { return script->step_ran_at >= 0; }, 3));
  // One second ran before the pause and one was left, so with three paused seconds the step lands
  // 5 s after the start.
  EXPECT_NEAR(script->step_ran_at - start, 2.0 + 3.0, 0.05);
}

TEST_F(SceneScriptTest, TheHandPointerVisitsItsWayPointsAndRestsOnTheLast) {
  auto* pointer = eng::GameObject::findByName("Pointer");
  ASSERT_NE(pointer, nullptr);
  std::vector<eng::Vec3> visited;
  for (int i = 0; i < 3 * 50; ++i) {
    game->step();
    // A press held over several frames counts once: a position is added only when it lies more
    // than 0.01 from the last one.
    if (pointer->find("Press")->activeSelf() && (visited.empty() || distance(visited.back(), pointer->transform().position()) > 0.01f))
      visited.push_back(pointer->transform().position());
  }
  ASSERT_EQ(visited.size(), 3u);
  EXPECT_NEAR(visited[0].x, 1, 1e-3);
  EXPECT_NEAR(visited[1].y, 2, 1e-3);
  EXPECT_NEAR(visited[2].x, -3, 1e-3);
  game->runSeconds(3);
  EXPECT_NEAR(pointer->transform().position().x, -3, 1e-3);
  EXPECT_TRUE(pointer->find("Open")->activeSelf());
}

TEST_F(SceneScriptTest, AHintThatFallsDueDuringAVoiceLineWaitsForTheLineToEnd) {
  const double t0 = eng::Time::time();
  const float line = game::SceneScriptBase::Say("hp-3");
  // The hint falls due after 1 s, so the line must clearly outlast that for the wait to be tested.
  ASSERT_GT(line, 1.5f);
  script->HelpTimer("hp-4", nullptr, 1);
  game->runSeconds(line + 1);
  auto hints = timesOf("hp-4");
  ASSERT_FALSE(hints.empty());
  EXPECT_GE(hints[0] - t0, line - 0.05) << "not over the line that was still playing";
  EXPECT_LT(hints[0] - t0, line + 0.1) << "but as soon as it ended";
}
