// The request channel to the host: the request table, the in-play timer, rewarded videos and the
// requests that every scene switch makes.

#include <fstream>
#include <thread>

#include "engine/testing/TempDir.h"
#include "publisher/PublisherFixture.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "publisher/HostAdPanel.h"

using publisher::AD;
using pubtest::PublisherTest;
using Zell::SceneLoader;
using Zell::Scenes;

namespace {

// One row per request method: how to trigger it and what it must log and call. The operation is a
// plain function pointer, so the lambdas in the table can't capture anything.
struct Request {
  const char* name;
  void (*op)(AD&);
  const char* log_line;
  const char* host_method;
};

// The last row first sets the timer to 0.001 s, so that a single call runs it out and makes the
// request.
const Request kRequests[] = {
    {"StartAD", [](AD& a) { a.StartAD(); }, "startAD", "ShowStartAD"},
    {"ButtonClickAD", [](AD& a) { a.ButtonClickAD(); }, "ButtonClickAD", "ShowButtonClickAD"},
    {"SceneAD", [](AD& a) { a.SceneAD(); }, "SceneAD", "ShowSceneAD"},
    {"WinLoseAD", [](AD& a) { a.WinLoseAD(); }, "WinLoseAD", "ShowWinLoseAD"},
    {"PauseAD", [](AD& a) { a.PauseAD(); }, "PauseAD", "ShowPauseAD"},
    {"VideoAD", [](AD& a) { a.VideoAD([] {}); }, "VideoAD", "ShowVideoAD"},
    {"Show30YSAD", [](AD& a) { a.time = 0.001f; a.Show30YSAD(); }, "30AD", "Show30AD"},
};

// Missing and Throws are scripted per method on a host that is there; NoHost takes the host away
// altogether.
enum class HostAnswer { Normal, Missing, Throws, NoHost };
const char* answerName(HostAnswer a) {
  switch (a) {
    case HostAnswer::Normal: return "normal";
    case HostAnswer::Missing: return "missing";
    case HostAnswer::Throws: return "throws";
    case HostAnswer::NoHost: return "no host";
  }
  return "";
}

}  // namespace

// The request side alone: the host shows nothing, so no ad pauses the game between requests.
static void hostShowsNothing(eng::EngineConfig& c) { c.host_ads = "off"; }

// Tries all 7 requests against all 4 answers in one game session, so each round has to undo what
// the round before it set up.
TEST_F(PublisherTest, EveryRequestLogsItsLineThenCallsItsHostMethodWhateverTheHostDoes) {
  startOnMainMenu(hostShowsNothing);
  using publisher::DesktopHost;
  for (HostAnswer answer : {HostAnswer::Normal, HostAnswer::Missing, HostAnswer::Throws, HostAnswer::NoHost}) {
    for (const Request& r : kRequests) {
      SCOPED_TRACE(std::string(r.name) + ", host " + answerName(answer));
      // Scripts stay in force until cleared; without this, methods scripted in earlier rounds
      // would go on failing.
      DesktopHost::clearScripts();
      removeHost(answer == HostAnswer::NoHost);
      if (answer == HostAnswer::Missing) DesktopHost::scriptMissing(r.host_method);
      if (answer == HostAnswer::Throws) DesktopHost::scriptThrows(r.host_method, "the host fell over");
      if (auto* panel = publisher::HostAdPanel::instance(); panel->visible()) panel->close();
      // Comes after the preparation, so the records hold nothing but what the one request below
      // produces.
      clearRecords();

      EXPECT_NO_THROW(r.op(*AD::ins()));

      const auto* line = findLog(r.log_line);
      ASSERT_NE(line, nullptr) << "the log line is written whether or not the host answers";
      EXPECT_EQ(countErrors(), 0) << "failures of the host are dropped without a message";
      if (answer == HostAnswer::NoHost) {
        EXPECT_TRUE(calls.empty()) << "without a host nothing is called";
        // With no host there is no call to inspect, and calls[0] below would read past the end.
        continue;
      }
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].method, r.host_method);
      EXPECT_TRUE(calls[0].args.empty());
      // Log lines and host calls are numbered in one common sequence, which makes their order
      // comparable.
      EXPECT_LT(line->order, calls[0].order) << "the log line comes before the call";
    }
  }
  // The loop ends with the host removed, so it is put back.
  removeHost(false);
}

// Plays phases of real time with isPlaying and the time scale set differently, then compares when
// the requests came. Each case runs in its own game, so each begins with a full 20 s on the timer.
TEST_F(PublisherTest, TheInPlayTimerAsksEveryTwentySecondsOfGameTime) {
  struct Phase {
    bool playing;
    float time_scale;
    double real_seconds;
  };
  struct Case {
    const char* name;
    std::vector<Phase> phases;
    std::vector<double> requests;  // real seconds from the start of the first phase
  };
  // In the second case the request at 20 s leaves 10 s on the timer at 30 s; it stands still until
  // 45 s and runs out at 55 s. In the third, 5 s are used before the pause and the other 15 s
  // after it, which gives 25 s. In the last, 45 real seconds are 22.5 s of game time, enough for
  // one request, at 40 s.
  const Case cases[] = {
      {"uninterrupted", {{true, 1, 50}}, {20, 40}},
      {"cleared at 30 s and set again: the rest of the period follows", {{true, 1, 30}, {false, 1, 15}, {true, 1, 15}}, {20, 55}},
      {"time scale 0 holds the timer for the pause", {{true, 1, 5}, {true, 0, 5}, {true, 1, 25}}, {25}},
      {"nothing while isPlaying is clear", {{false, 1, 30}, {true, 1, 21}}, {50}},
      {"half speed: twice the real time", {{true, 0.5f, 45}}, {40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startOnMainMenu(hostShowsNothing);
    AD& ad = *AD::ins();
    EXPECT_FLOAT_EQ(ad.time, 20);
    clearRecords();
    // Measured on the unscaled clock, because scaled time stops or slows in some of the phases.
    const double t0 = eng::Time::unscaledTime();
    for (const Phase& p : c.phases) {
      ad.isPlaying = p.playing;
      eng::Time::setTimeScale(p.time_scale);
      const float before = ad.time;
      runRealSeconds(p.real_seconds);
      // Either condition alone has to hold the timer: a clear flag or a time scale of 0.
      if (!p.playing || p.time_scale == 0) {
        EXPECT_FLOAT_EQ(ad.time, before) << "the timer stands still";
      }
    }
    // The time scale is global, so the 0.5 or 0 of a phase must not reach what runs next.
    eng::Time::setTimeScale(1);
    std::vector<double> at;
    for (auto& call : calls) {
      // With scenes left alone, the in-play request is the only one allowed in the records.
      EXPECT_EQ(call.method, "Show30AD");
      at.push_back(call.real_time - t0);
    }
    ASSERT_EQ(at.size(), c.requests.size());
    // The tolerance covers the timer's advance in whole fixed steps, which can pass the exact
    // moment a little.
    for (std::size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i], c.requests[i], 0.1) << "request " << i;
    EXPECT_EQ(countLog("30AD"), static_cast<int>(c.requests.size()));
    game.reset();
  }
}

// Covers the life of the stored callback: none yet, replaced by a newer one, run repeatedly, and
// triggered from another thread.
TEST_F(PublisherTest, CallBackRunsTheLatestStoredCallbackEveryTimeTheHostSendsIt) {
  startOnMainMenu();
  AD& ad = *AD::ins();
  clearRecords();
  // Nothing stored: the host's message is harmless.
  eng::android::Messages::send("AD", "CallBack", "");
  game->step();
  // The direct call checks the same empty state without the message queue in between.
  EXPECT_NO_THROW(ad.CallBack());
  EXPECT_EQ(countErrors(), 0);

  int first = 0, second = 0;
  ad.VideoAD([&] { ++first; });
  ad.VideoAD([&] { ++second; });  // replaces the first
  eng::android::Messages::send("AD", "CallBack", "");
  eng::android::Messages::send("AD", "CallBack", "");
  EXPECT_EQ(second, 0) << "host messages wait for the next frame";
  game->step();
  EXPECT_EQ(first, 0);
  // Two messages were queued before the step, and each one runs the callback.
  EXPECT_EQ(second, 2);
  game->step();
  EXPECT_EQ(second, 2) << "the callback is kept, but runs only when the host calls";

  // The host may send from its own thread; the callback still runs on the main thread.
  const auto main_thread = std::this_thread::get_id();
  // A default id stands for no thread, so it shows that the callback hasn't run yet.
  std::thread::id ran_on;
  ad.VideoAD([&] { ran_on = std::this_thread::get_id(); });
  // Joining first guarantees that the message is queued before the next step, so the result
  // doesn't depend on thread timing.
  std::thread([] { eng::android::Messages::send("AD", "CallBack", ""); }).join();
  EXPECT_EQ(ran_on, std::thread::id());
  game->step();
  EXPECT_EQ(ran_on, main_thread);
}

TEST_F(PublisherTest, AWatchedVideoOnTheStandInCallsBackAndOneClosedEarlyDoesNot) {
  startOnMainMenu();
  AD& ad = *AD::ins();
  auto* panel = publisher::HostAdPanel::instance();
  if (panel->visible()) panel->close();
  const double seconds = publisher::DesktopHost::options().ad_seconds;

  int rewarded = 0;
  ad.VideoAD([&] { ++rewarded; });
  ASSERT_TRUE(panel->visible());
  EXPECT_EQ(panel->kind(), publisher::HostAdPanel::Kind::Video);
  eng::Time::setTimeScale(0);  // the host's ad runs in real time
  // Stops half a second before the end; the next second then carries the ad half a second past it.
  runRealSeconds(seconds - 0.5);
  EXPECT_TRUE(panel->visible());
  EXPECT_EQ(rewarded, 0);
  runRealSeconds(1);
  eng::Time::setTimeScale(1);
  EXPECT_FALSE(panel->visible());
  EXPECT_EQ(rewarded, 1);

  // Adds 10 instead of 1, so a wrongly paid reward would show as 11 and point to this second
  // video.
  ad.VideoAD([&] { rewarded += 10; });
  runRealSeconds(0.5);
  panel->close();
  // Waits longer than a whole ad, to catch a reward that arrives late.
  runRealSeconds(seconds + 1);
  EXPECT_EQ(rewarded, 1) << "a video closed before its end earns nothing";
}

// Three requests are made in a row without a step between them, so the third meets the transition
// that the second one began.
TEST_F(PublisherTest, EverySwitchRequestAsksForAnAdAlsoWhenTheLoaderRefusesIt) {
  startOnMainMenu();
  clearRecords();
  SceneLoader::SwitchToScene(Scenes::None);
  SceneLoader::SwitchToScene(Scenes::ChoosBithday);
  SceneLoader::SwitchToScene(Scenes::CharacterSelection);  // refused: a transition is running
  EXPECT_EQ(countCalls("ShowButtonClickAD"), 3);
  EXPECT_EQ(countLog("ButtonClickAD"), 3);
  // The request is made ahead of the loader's own checks and messages.
  const auto* refusal = findLog("SceneLoader: There is still a transition to the scene, so the next transition is impossible!");
  ASSERT_NE(refusal, nullptr);
  // calls[2] belongs to the third, refused switch, so its ad request must precede the loader's
  // message.
  EXPECT_LT(calls[2].order, refusal->order);
  ASSERT_TRUE(settleOn("ChoosBithday"));
  // Completing the transition must not add a fourth request.
  EXPECT_EQ(countCalls("ShowButtonClickAD"), 3);
}

// The two requests come from different places: one from the listener on the scene switch, one from
// the explicit call.
TEST_F(PublisherTest, TheSelectorsGameButtonPatternAsksTwiceAndStartsTheTimer) {
  startOnMainMenu();
  clearRecords();
  // What a game button of the birthday selector does.
  SceneLoader::SwitchToScene(Scenes::hp_g1_s1);
  AD::ins()->isPlaying = true;
  AD::ins()->ButtonClickAD();
  EXPECT_EQ(countCalls("ShowButtonClickAD"), 2);
  ASSERT_TRUE(settleOn("hp_g1_s1"));
  EXPECT_TRUE(AD::ins()->isPlaying) << "the AD object and its state survive the scene load";
  game->runSeconds(20);
  // The timer has been running since before the load, so these 20 s take it past its first end but
  // not to a second one at 40 s.
  EXPECT_EQ(countCalls("Show30AD"), 1);
}

TEST_F(PublisherTest, ThereIsOneADAndItSurvivesSceneLoads) {
  startOnMainMenu();
  AD* first = AD::ins();  // made by the first switch request
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->gameObject()->name(), "AD");
  EXPECT_EQ(countLogContaining("对象为空  'AD' "), 1) << "the first access logs that there was none";

  eng::GameObject* second = eng::GameObject::create("AnotherAD");
  // The handle turns false once its object is destroyed, whereas the plain pointer must not be
  // used after the step.
  eng::Handle<eng::GameObject> second_handle(second);
  second->addComponent<AD>();
  game->step();
  EXPECT_FALSE(second_handle) << "a second AD removes its whole object";
  EXPECT_EQ(AD::ins(), first);

  // A scene that brings its own AD: the newcomer goes, the first one keeps its state.
  first->isPlaying = false;
  // 7 differs from the initial 20, so a replaced or reset AD would be noticed. With isPlaying
  // clear the timer stands still and the value can be compared later.
  first->time = 7;
  SceneLoader::SwitchToScene(Scenes::CharacterSelection);
  ASSERT_TRUE(settleOn("CharacterSelection"));
  game->step();
  EXPECT_EQ(AD::ins(), first);
  EXPECT_FALSE(first->isPlaying);
  EXPECT_FLOAT_EQ(first->time, 7);
  int ad_objects = 0;
  // AD lives among the persistent objects and a scene's own copy among that scene's roots, so both
  // have to be searched.
  for (eng::Scene* scene : {eng::SceneManager::activeScene(), &eng::World::persistent()})
    for (std::size_t i = 0; i < scene->rootCount(); ++i) ad_objects += scene->root(i)->getComponent<AD>() != nullptr;
  EXPECT_EQ(ad_objects, 1);
  // Still one message: at no point was the object gone and created anew.
  EXPECT_EQ(countLogContaining("对象为空"), 1);
}

TEST_F(PublisherTest, AHeadlessRunThatSwitchesScenesTracesItsHostCalls) {
  const eng::testing::TempDir dir("fb-publisher-trace");
  const auto file = dir / "trace.jsonl";
  // The file has to be named in the configuration, before the engine starts, to catch the requests
  // of the launch.
  startOnMainMenu([&](eng::EngineConfig& c) { c.trace = file; });
  AD::ins()->StartAD();
  SceneLoader::SwitchToScene(Scenes::ChoosBithday);
  ASSERT_TRUE(settleOn("ChoosBithday"));
  game.reset();  // closes the trace

  std::ifstream in(file);
  std::vector<std::string> host_methods;
  // -1 means not seen; the index counts trace lines, so positions give the order of events.
  int loaded_at = -1, last_host_at = -1, index = 0;
  std::string text;
  while (std::getline(in, text)) {
    // With exceptions turned off, a malformed line parses to a discarded value, which fails the
    // next check with its text shown.
    auto line = nlohmann::json::parse(text, nullptr, false);
    ASSERT_TRUE(line.is_object()) << text;
    // (Work that other parts run on the user-interface thread is no request to the host.)
    if (line["ev"] == "host" && line.value("class", "") == eng::android::kActivityClass &&
        line.value("method", "") != "runOnUiThread") {
      EXPECT_TRUE(line["args"].is_array());
      host_methods.push_back(line["method"]);
      // Overwritten at each request, so it ends up at the last one.
      last_host_at = index;
    }
    if (line["ev"] == "scene_loaded" && line["name"] == "ChoosBithday") loaded_at = index;
    ++index;
  }
  // The splash's switch to the first scene, the start button, the switch to the selector.
  EXPECT_EQ(host_methods, (std::vector<std::string>{"ShowButtonClickAD", "ShowStartAD", "ShowButtonClickAD"}));
  EXPECT_GE(loaded_at, 0);
  EXPECT_LT(last_host_at, loaded_at) << "the request comes with the switch, before the load";
}

// Uses the overload that takes a date, so the result doesn't depend on the day the test runs. The
// cases cover both weekend days, the weekdays on either side, a leap day and the first day of a
// year.
TEST(PublisherWeekend, SaturdayAndSundayAreTheWeekend) {
  using namespace std::chrono;
  struct Case {
    year_month_day date;
    bool weekend;
  };
  const Case cases[] = {
      {2026y / December / 19d, true},   // Saturday
      {2026y / December / 20d, true},   // Sunday
      {2026y / December / 21d, false},  // Monday
      {2026y / December / 25d, false},  // Friday
      {2024y / February / 29d, false},  // Thursday, a leap day
      {2000y / January / 1d, true},     // Saturday
  };
  for (const Case& c : cases) EXPECT_EQ(AD::IsWeekend(c.date), c.weekend) << static_cast<int>(c.date.year()) << "-" << static_cast<unsigned>(c.date.month()) << "-" << static_cast<unsigned>(c.date.day());
}
