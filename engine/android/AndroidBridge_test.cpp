#include "engine/android/AndroidBridge.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/android/StandIns.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/platform/Platform.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/testing/TempDir.h"
#include "tests/support/CoreFixture.h"

namespace fs = std::filesystem;
using namespace eng::android;

namespace {

constexpr const char* kNotification = "com.zellplugins.notification.Notification";
constexpr const char* kPriority = "com.zellplugins.priorityapp.Priority";
constexpr const char* kImmersive = "com.vel93.androidimmersivemode.Main";

// A receiver of host replies, as a scene component would be.
class ReplyProbe : public eng::Component {
 public:
  // The frame beside each text lets a test tell when a message came in, not just that it did.
  std::vector<std::pair<std::string, std::uint64_t>> replies;  // (text, frame)
  std::string send_in_update;                                  // sends this to itself during its update
  void setEmail(std::string text) { replies.emplace_back(std::move(text), eng::Time::frameCount()); }
  // Frame of the update that sent; the message is expected to arrive at this number plus one.
  std::uint64_t sent_frame = 0;

 protected:
  void update() override {
    // Empty means nothing to send; clearing the text below makes each request go out once.
    if (send_in_update.empty()) return;
    Messages::send(name(), "setEmail", send_in_update);
    sent_frame = eng::Time::frameCount();
    send_in_update.clear();
  }
};

// A test-only class defined through the same table API other subsystems use.
FB_STAND_INS() {
  // Covers three kinds of entry: a static method, a constructor with per-object state, and an
  // instance method that reads this state.
  StandIns::define("test.Echo")
      .staticMethod("twice", [](const Args& a) { return Value(a.empty() ? 0 : a[0].asInt() * 2); })
      .constructor([](const Args& a) -> std::shared_ptr<void> {
        // This string becomes the object's state. JavaObject keeps it as a void pointer and
        // state<T>() casts without a check, so greeting has to read it back as std::string, the
        // very type made here.
        return std::make_shared<std::string>(a.empty() ? "" : a[0].asString().value_or(""));
      })
      .method("greeting", [](JavaObject& self, const Args&) { return Value("hello " + *self.state<std::string>()); });
}

}  // namespace

// Messages::deliver() calls by name through the registry, so setEmail has to be entered here to be
// found.
FB_COMPONENT(ReplyProbe, "ReplyProbe") { r.method("setEmail", &ReplyProbe::setEmail); }

namespace {

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  // Can be called again within a test to play the next run of the app. The old game is torn down
  // before the new one is built, and passing the same data_dir lets stored data carry over.
  void start(fs::path data_dir = {}) {
    game_.reset();
    auto o = fbtest::coreFixture();
    o.data_dir = data_dir;
    game_ = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game_->ok());
    // Without this a second start() could leave two listeners, and each host call would be stored
    // twice.
    if (token_) eng::trace::removeListener(token_);
    host_.clear();
    token_ = eng::trace::addListener([this](const nlohmann::json& line) {
      // Other kinds of trace line are left out, so counts and indices into host_ refer to bridge
      // calls alone.
      if (line.value("ev", "") == "host") host_.push_back(line);
    });
  }
  void TearDown() override {
    eng::trace::removeListener(token_);
    game_.reset();
  }
  // Flattens each line to class.method[args], so a whole sequence can be compared at once, order
  // included.
  std::vector<std::string> traced() const {
    std::vector<std::string> out;
    for (auto& l : host_) out.push_back(l["class"].get<std::string>() + "." + l["method"].get<std::string>() + l["args"].dump());
    return out;
  }
  std::unique_ptr<eng::testing::HeadlessGame> game_;
  std::vector<nlohmann::json> host_;
  int token_ = 0;
};

TEST_F(Bridge, ImmersiveModeThroughTheActivityIsTraced) {
  auto activity = currentActivity();
  ASSERT_TRUE(activity);
  EXPECT_EQ(activity->className(), kActivityClass);
  auto cls = JavaClass::find(kImmersive);
  ASSERT_TRUE(cls);
  auto plugin = cls->callStatic("instance").asObject();
  ASSERT_TRUE(plugin);
  runOnUiThread(activity, [&] { plugin->call("EnableImmersiveMode", {activity}); });
  EXPECT_TRUE(standins::immersive().enabled);
  plugin->call("ImmersiveModeFromCache", {activity});
  // EnableImmersiveMode applied the mode once and ImmersiveModeFromCache a second time.
  EXPECT_EQ(standins::immersive().applied, 2);
  // A field read is traced with an empty argument list. The runOnUiThread line precedes the call
  // made inside its runnable, as the outer call is recorded before the work runs.
  EXPECT_EQ(traced(), (std::vector<std::string>{
                          std::string(kPlayerClass) + ".currentActivity[]",
                          std::string(kImmersive) + ".instance[]",
                          std::string(kActivityClass) + ".runOnUiThread[\"<Runnable>\"]",
                          std::string(kImmersive) + ".EnableImmersiveMode[\"<" + kActivityClass + ">\"]",
                          std::string(kImmersive) + ".ImmersiveModeFromCache[\"<" + kActivityClass + ">\"]",
                      }));
  // These are instance, EnableImmersiveMode and ImmersiveModeFromCache; runOnUiThread counts for
  // the activity's class.
  EXPECT_EQ(StandIns::callsTo(kImmersive).size(), 3u);
  // The real plug-in has no overload taking nothing: a wrong call finds no method.
  EXPECT_THROW(plugin->call("EnableImmersiveMode"), JavaException);
}

TEST_F(Bridge, NotificationsAreKeptListedAndSurviveARestart) {
  const eng::testing::TempDir data("fb-standins");
  // Replaces the game SetUp has started by one whose data directory outlasts the session.
  start(data);
  auto cls = JavaClass::find(kNotification);
  ASSERT_TRUE(cls);
  const std::int64_t future = 4102444800000;  // 2100-01-01 00:00 UTC
  // The C++ type of each entry picks the Java type: int64_t boxes as long, int8_t as byte, a plain
  // 1 as int.
  Args args = {"Party", "Come back!", future, std::int64_t{0}, "open-menu", std::int8_t{1}, std::int8_t{0}, "", 1, ""};
  cls->callStatic("initNotificationToTime", args);
  Args past = args;
  // One second after the epoch, long past, so that the restore further down has one notification
  // to drop.
  past[2] = std::int64_t{1000};
  cls->callStatic("initNotificationToTime", past);
  ASSERT_EQ(standins::notifications().size(), 2u);
  EXPECT_EQ(standins::notifications()[0].target_time, future);
  EXPECT_FALSE(standins::notifications()[0].visible_icon);
  std::string listing = cls->callStatic("getAllSavedNotificationsString").asString().value_or("");
  EXPECT_NE(listing.find("2 saved notifications"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Party: Come back! at 2100-01-01 00:00:00 UTC"), std::string::npos) << listing;
  // Two initNotificationToTime calls and the listing; reading standins::notifications() does not
  // go through the bridge and adds no line.
  ASSERT_EQ(host_.size(), 3u);
  EXPECT_EQ(host_[0]["args"], nlohmann::json::parse(R"(["Party","Come back!",4102444800000,0,"open-menu",1,0,"",1,""])"));

  // Wrong boxing (an int where Java takes a long) finds no method, as on a device.
  Args wrong = args;
  wrong[2] = 5;
  EXPECT_THROW(cls->callStatic("initNotificationToTime", wrong), JavaException);
  EXPECT_TRUE(cls->callStatic("getLastIntentContent").isNull());
  standins::setLaunchIntent("open-menu");
  EXPECT_EQ(cls->callStatic("getLastIntentContent").asString(), "open-menu");

  start(data);  // the next run of the app: the plug-in still has them; restoring drops the shown one
  ASSERT_EQ(standins::notifications().size(), 2u);
  JavaClass::find(kNotification)->callStatic("restorePausedNotifications");
  ASSERT_EQ(standins::notifications().size(), 1u);
  EXPECT_EQ(standins::notifications()[0].title, "Party");
  // The local data directory is destroyed before TearDown runs, so the game using it has to end
  // first.
  game_.reset();
}

TEST_F(Bridge, PriorityPluginRanksThisApp) {
  // The rank is this identifier's place in the rating list, so it has to be one that the data
  // below contains.
  eng::Platform::setPackageIdentifier("com.example.three");
  auto cls = JavaClass::find(kPriority);
  ASSERT_TRUE(cls);
  auto plugin = cls->newObject();
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->call("setPriorityList").asInt(), -10);  // nothing loaded yet
  EXPECT_THROW(plugin->call("loadPopularityData", {"not json"}), JavaException);
  plugin->call("loadPopularityData", {R"({"version": 7, "rating": ["com.example.one", "com.example.two", "com.example.three"]})"});
  // Third of three entries, counted from 1.
  EXPECT_EQ(plugin->call("setPriorityList").asInt(), 3);
  EXPECT_EQ(plugin->call("setPriorityPosition").asInt(), 3);
  EXPECT_EQ(plugin->call("getLastPriorityPosition").asInt(), 3);
  // Loading data of version 7 does not store that version; it reads 0 until setStoredDataVersion
  // is called.
  EXPECT_EQ(plugin->call("getStoredDataVersion").asInt(), 0);
  plugin->call("setStoredDataVersion", {7});
  EXPECT_EQ(plugin->call("getStoredDataVersion").asInt(), 7);
  cls->callStatic("setSelectedLanguage", {"English"});
  EXPECT_EQ(standins::priority().language, "English");
  std::string path = plugin->call("getPopularityDataPath").asString().value_or("");
  EXPECT_EQ(fs::path(path), game_->dataDir() / "Priority" / "LocalPriorityGames.json");
  eng::Platform::setPackageIdentifier("com.example.unlisted");
  // A loaded list without this app gives -5, distinct from the -10 returned before loading.
  EXPECT_EQ(plugin->call("setPriorityList").asInt(), -5);
}

TEST_F(Bridge, MissingClassesThrowingMethodsAndUnknownMembers) {
  StandIns::setMissing(kNotification);
  EXPECT_FALSE(JavaClass::find(kNotification));
  EXPECT_TRUE(JavaClass::find(kPriority));
  StandIns::setMissing(kNotification, false);
  auto cls = JavaClass::find(kNotification);
  ASSERT_TRUE(cls);

  StandIns::setThrowing(kNotification, "getAllSavedNotificationsString", "java.lang.IllegalStateException: storage gone");
  try {
    cls->callStatic("getAllSavedNotificationsString");
    // Reached only when nothing was thrown; without it the test would pass in that case.
    ADD_FAILURE() << "no exception";
  } catch (const JavaException& e) {
    EXPECT_STREQ(e.what(), "java.lang.IllegalStateException: storage gone");
  }
  EXPECT_EQ(StandIns::callsTo(kNotification, "getAllSavedNotificationsString").size(), 1u);  // recorded all the same

  // A class that vanishes after it was opened fails its calls.
  StandIns::setMissing(kNotification);
  EXPECT_THROW(cls->callStatic("getLastIntentContent"), JavaException);
  StandIns::clearFaults();
  // clearFaults() lifts both the missing class and the throwing method, so the handle opened
  // earlier works again.
  EXPECT_NO_THROW(cls->callStatic("getAllSavedNotificationsString"));

  // An unknown member throws, be it a static method, a static field or an instance method, whereas
  // an unknown class gives a null handle from find().
  EXPECT_THROW(cls->callStatic("noSuchMethod"), JavaException);
  EXPECT_THROW(cls->getStatic("noSuchField"), JavaException);
  EXPECT_THROW(currentActivity()->call("ShowNothing"), JavaException);
  EXPECT_FALSE(JavaClass::find("com.example.NotThere"));
}

TEST_F(Bridge, StandInsAreDefinedByTableAndRebuiltEachSession) {
  auto echo = JavaClass::find("test.Echo");
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->callStatic("twice", {21}).asInt(), 42);
  EXPECT_EQ(echo->newObject({"world"})->call("greeting").asString(), "hello world");
  // Something defined on the fly lives for this session only.
  StandIns::define(kActivityClass).recordOnly({"ShowTestOnlyAD", "SetEmail"});
  auto activity = currentActivity();
  // A record-only method logs its call and returns null.
  EXPECT_TRUE(activity->call("ShowTestOnlyAD").isNull());
  activity->call("SetEmail", {"EmailLabel", "setEmail", "-1"});
  auto calls = StandIns::callsTo(kActivityClass, "SetEmail");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, nlohmann::json::parse(R"(["EmailLabel", "setEmail", "-1"])"));
  EXPECT_NO_THROW(activity->call("runOnUiThread", {Runnable([] {})}));  // the built-in methods stay
  StandIns::setMissing("test.Echo");
  start();
  EXPECT_TRUE(JavaClass::find("test.Echo"));  // faults do not outlive the session
  EXPECT_THROW(currentActivity()->call("ShowTestOnlyAD"), JavaException);
  EXPECT_TRUE(StandIns::callsTo("test.Echo").empty());  // the call log is per session too
}

TEST_F(Bridge, MessagesReachRegisteredPairsOnTheNextFrame) {
  auto* go = eng::GameObject::create("EmailLabel");
  auto* probe = go->addComponent<ReplyProbe>();
  Messages::registerReceiver("EmailLabel", "setEmail");

  // From a Java thread, between frames: delivered by the next frame.
  std::thread java([] { Messages::send("EmailLabel", "setEmail", "-1"); });
  // Joining makes sure the message is queued before the checks below count it.
  java.join();
  EXPECT_TRUE(probe->replies.empty());
  EXPECT_EQ(Messages::pending(), 1u);
  game_->step();
  ASSERT_EQ(probe->replies.size(), 1u);
  EXPECT_EQ(probe->replies[0].first, "-1");

  // Sent during a frame: not delivered in that frame, delivered in the next.
  probe->send_in_update = "help@example.org";
  // The probe sends in update(), after this frame's deliver(), so the message carries the current
  // frame and stays queued.
  game_->step();
  EXPECT_EQ(probe->replies.size(), 1u);
  game_->step();
  ASSERT_EQ(probe->replies.size(), 2u);
  EXPECT_EQ(probe->replies[1].second, probe->sent_frame + 1);

  std::vector<std::string> warnings;
  // A dropped message shows only as a warning, so a sink collects them; they come in the order of
  // sending.
  int sink = eng::log::addSink([&](eng::LogLevel, std::string_view t) { warnings.emplace_back(t); });
  Messages::send("EmailLabel", "setPolicy", "x");  // pair not registered
  Messages::send("AD", "CallBack", "");           // not registered, no object either
  Messages::registerReceiver("Nobody", "setEmail");
  Messages::send("Nobody", "setEmail", "x");  // registered, object missing
  game_->step();
  eng::log::removeSink(sink);
  EXPECT_EQ(probe->replies.size(), 2u);
  // One warning per message, even for "AD", which lacks both pair and object: the pair is checked
  // first and the message ends there.
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_NE(warnings[0].find("EmailLabel.setPolicy has no registered receiver"), std::string::npos);
  EXPECT_NE(warnings[2].find("no active object \"Nobody\""), std::string::npos);

  Messages::unregisterReceiver("EmailLabel", "setEmail");
  Messages::send("EmailLabel", "setEmail", "late");
  game_->step();
  EXPECT_EQ(probe->replies.size(), 2u);
  // The late message was dropped, not kept for a receiver that might register again.
  EXPECT_EQ(Messages::pending(), 0u);
}

}  // namespace
