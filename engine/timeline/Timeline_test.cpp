/*
 * Drives PlayableDirector through a test session and checks which clips start, pause and get
 * processed. Recorder behaviours write to a journal and a frame counter shared by all tests, which
 * SetUp clears. The fixture's director plays a three-clip timeline on game time, and further
 * directors cover looping in real time, broken assets and unknown track types. Expected results
 * follow from the clip times in kTimeline: a from 0.5 to 1.5, b from 1.0 to 2.0 and c from 2.5 to
 * 3.0.
 */
#include "engine/timeline/Timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Time.h"
#include "engine/tween/MotionTesting.h"
#include "tests/support/LogLines.h"

namespace {

using namespace eng;

std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}
int& frames() {
  static int n = 0;
  return n;
}

// Writes "play X", "pause X" and counts frames per clip; X is the clip's "say" data.
struct Recorder : timeline::ClipBehaviour {
  std::string say;
  explicit Recorder(std::string s) : say(std::move(s)) {}
  void onPlay(PlayableDirector&, const timeline::Track&, const timeline::TimelineClip&) override {
    journal().push_back("play " + say);
  }
  void processFrame(PlayableDirector&, const timeline::Track&, const timeline::TimelineClip&, double) override {
    ++frames();
  }
  void onPause(PlayableDirector&, const timeline::Track&, const timeline::TimelineClip&) override {
    journal().push_back("pause " + say);
  }
};

// Clip b is listed before a, so the order seen in the tests depends on sorting by start. No
// duration is given, so it comes from the end of c, 3.0.
const char* kTimeline = R"({"tracks": [
  {"name": "Voices", "type": "MotionTestRecorder", "clips": [
    {"name": "b", "start": 1.0, "duration": 1.0, "data": {"say": "B"}},
    {"name": "a", "start": 0.5, "duration": 1.0, "data": {"say": "A"}}]},
  {"name": "Effects", "type": "MotionTestRecorder", "clips": [
    {"name": "c", "start": 2.5, "duration": 0.5, "data": {"say": "C"}}]}
]})";

class TimelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    journal().clear();
    frames() = 0;
    // Runs for each test; registering the same type again just replaces the factory.
    timeline::registerTrackType("MotionTestRecorder", [](PlayableDirector&, const timeline::Track&,
                                                         const timeline::TimelineClip& c) {
      return std::make_unique<Recorder>(c.data.value("say", std::string("?")));
    });
    session_.resourceText("Timelines/Intro", kTimeline);
    // Two separate faults: a clip with a negative start and no duration, and a duration that is
    // text. Neither prevents the asset from being created.
    session_.resourceText("Timelines/Broken", R"({"tracks": [{"clips": [{"start": -1}]}], "duration": "long"})");
    session_.resourceText("Props/Stage", R"({"name": "Stage", "components": [{"type": "PlayableDirector",
        "playable": "Timelines/Intro", "timeUpdateMode": "UnscaledGameTime", "extrapolationMode": "Loop"}]})");
    ASSERT_TRUE(session_.start());
    director_ = GameObject::create("Director")->addComponent<PlayableDirector>();
    director_->playOnAwake = false;
    director_->setPlayable("Timelines/Intro");
  }
  // The time scale is global, so a test that sets it to 0 would freeze game time for the next one.
  void TearDown() override { Time::setTimeScale(1); }
  void run(double s) { session_.run(s); }

  motion_testing::Session session_;
  PlayableDirector* director_ = nullptr;
};

TEST_F(TimelineTest, ClipsPlayAndPauseAsPlayPassesThem) {
  std::vector<std::string> events;
  director_->clipPlayed().add([&](const timeline::TimelineClip& c, const timeline::Track& t) {
    events.push_back("+" + t.name + "/" + c.name);
  });
  director_->clipPaused().add([&](const timeline::TimelineClip& c, const timeline::Track&) { events.push_back("-" + c.name); });
  bool stopped = false;
  director_->stopped().add([&] { stopped = true; });
  director_->play();
  EXPECT_EQ(director_->state(), PlayState::Playing);
  EXPECT_DOUBLE_EQ(director_->duration(), 3.0);

  struct Check {
    double until;
    std::vector<std::string> journal;
  };
  // Sample times lie well away from clip edges, so being a frame off does not change the result.
  // At 1.75, for example, a has ended at 1.5 and b runs until 2.0.
  const Check checks[] = {
      {0.4, {}},
      {0.75, {"play A"}},
      {1.25, {"play A", "play B"}},
      {1.75, {"play A", "play B", "pause A"}},
      {2.25, {"play A", "play B", "pause A", "pause B"}},
      {2.75, {"play A", "play B", "pause A", "pause B", "play C"}},
      {3.1, {"play A", "play B", "pause A", "pause B", "play C", "pause C"}},
  };
  double t0 = Time::time();
  for (const auto& c : checks) {
    // Runs up to an absolute time, so frame rounding in one step does not add up over the later
    // ones.
    run(t0 + c.until - Time::time());
    EXPECT_EQ(journal(), c.journal) << "at " << c.until;
  }
  EXPECT_TRUE(stopped);
  EXPECT_EQ(director_->state(), PlayState::Stopped);
  // Listeners see the same order as the behaviours, with a and b overlapping between 1.0 and 1.5.
  EXPECT_EQ(events, (std::vector<std::string>{"+Voices/a", "+Voices/b", "-a", "-b", "+Effects/c", "-c"}));
  // Every frame inside a clip was processed: 1 s + 1 s + 0.5 s at 60 frames a second.
  EXPECT_NEAR(frames(), 150, 3);
}

TEST_F(TimelineTest, PauseResumeAndStopTellTheClipsInside) {
  director_->play();
  // At 1.2 both a and b are inside, so pausing has to tell both, in start order.
  run(1.2);
  director_->pause();
  EXPECT_EQ(journal(), (std::vector<std::string>{"play A", "play B", "pause A", "pause B"}));
  double at = director_->time();
  run(1.0);
  EXPECT_DOUBLE_EQ(director_->time(), at);
  director_->resume();
  // Four entries before plus two new ones, with no frame run in between, because play evaluates
  // immediately.
  EXPECT_EQ(journal().size(), 6u);  // both played again at once
  run(0.1);
  director_->stop();
  // At about 1.3 both clips are still inside, and b comes after a in the list.
  EXPECT_EQ(journal().back(), "pause B");
  EXPECT_EQ(director_->time(), 0);
  journal().clear();
  director_->play();  // from the start
  // Long enough to enter a at 0.5 but not b at 1.0, which shows that play did not go on from the
  // old time.
  run(0.6);
  EXPECT_EQ(journal(), std::vector<std::string>{"play A"});
}

TEST_F(TimelineTest, RealTimeDirectorsPlayUnderTimeScaleZeroAndLoop) {
  GameObject* stage = instantiate(Resources::loadTemplate("Props/Stage"));
  ASSERT_NE(stage, nullptr);
  auto* looping = stage->getComponent<PlayableDirector>();
  // The stage's JSON leaves out playOnAwake, so its default of true applies.
  EXPECT_EQ(looping->state(), PlayState::Playing);  // plays on awake
  director_->play();
  Time::setTimeScale(0);
  session_.step(60 * 4);  // 4 s of real time: the whole timeline and 1 s of the next loop
  // Game time does not advance at scale 0, so this director adds no "play A" to the journal
  // either; a starts only at 0.5.
  EXPECT_EQ(director_->time(), 0);
  EXPECT_NEAR(looping->time(), 1.0, 0.05);
  EXPECT_EQ(looping->state(), PlayState::Playing);
  int a_plays = 0;
  for (auto& j : journal()) a_plays += j == "play A";
  // The looping director enters a at 0.5 and, one 3 second loop later, at 3.5.
  EXPECT_EQ(a_plays, 2);
}

TEST_F(TimelineTest, BrokenAssetsAndUnknownTracksAreLogged) {
  fbtest::LogLines logged(LogLevel::Debug);
  auto* broken = GameObject::create("B")->addComponent<PlayableDirector>();
  broken->setPlayable("Timelines/Broken");
  broken->play();
  auto* missing = GameObject::create("M")->addComponent<PlayableDirector>();
  missing->setPlayable("Timelines/Nowhere");
  missing->play();
  // A null asset makes play return before it changes the state.
  EXPECT_EQ(missing->state(), PlayState::Stopped);

  auto asset = std::make_shared<timeline::TimelineAsset>();
  asset->tracks.push_back({"Odd", "NoSuchTrackType", {}, false, {{"x", 0, 1, {}}}});
  asset->duration = 1;
  auto* odd = GameObject::create("O")->addComponent<PlayableDirector>();
  // This asset has no path, so the director must accept it without trying to load anything.
  odd->setPlayable(asset);
  int played = 0;
  // Added before play, since the clip starts at 0 and its event is raised inside play itself. The
  // count stays 1 because the event marks entry, not frames.
  odd->clipPlayed().add([&](const timeline::TimelineClip&, const timeline::Track&) { ++played; });
  odd->play();
  run(0.2);
  EXPECT_EQ(played, 1);
  EXPECT_TRUE(logged.has("a clip needs a \"start\" and a \"duration\""));
  EXPECT_TRUE(logged.has("\"duration\" must be a number"));
  EXPECT_TRUE(logged.has("Timeline: no timeline \"Timelines/Nowhere\""));
  EXPECT_TRUE(logged.has("no track type \"NoSuchTrackType\""));
}

}  // namespace
