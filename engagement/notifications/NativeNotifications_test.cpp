#include "engagement/notifications/NativeNotifications.h"

#include "engagement/ServiceFixture.h"
#include "engine/platform/Platform.h"

namespace {

using Zell::Engagement::NativeNotifications;
using servicetest::ServiceTest;
namespace standins = eng::android::standins;

constexpr const char* kClass = NativeNotifications::native_android_class_name;
constexpr const char* kTargetError = "NativeNotifications: Unable to build a notification without target time.";
constexpr const char* kMissingError = "NativeNotifications: com.zellplugins.notification.Notification class not found!";

using Notifications = ServiceTest;

TEST_F(Notifications, DelayIsCountedFromTheCurrentUtcMillisecond) {
  start();
  // 2026-12-25 12:00:00.000 UTC, with a sub-millisecond part that is cut off.
  const auto noon = std::chrono::system_clock::time_point(std::chrono::milliseconds(1798200000000)) +
                    std::chrono::microseconds(700);
  NativeNotifications::SetClock([noon] { return noon; });
  EXPECT_EQ(NativeNotifications::Builder("t", "m").DelaySeconds(5).targetTime, 1798200000000 + 5000);
  EXPECT_EQ(NativeNotifications::Builder("t", "m").DelayMillis(-250).targetTime, 1798200000000 - 250);
}

TEST_F(Notifications, BuildHandsTheTenFieldsOverInOrderAndRefusesAMissingTargetTime) {
  start();
  NativeNotifications::Builder("Only", "Texts").Build();
  EXPECT_EQ(countLog(kTargetError), 1);
  EXPECT_TRUE(calls(kClass, "initNotificationToTime").empty());

  NativeNotifications::Builder b("Party", "Balloons are waiting");
  b.DelaySeconds(3600).OpenIntent("NotificationPushAds").StyleType(1).Background("bg_party");
  b.sound = false;
  b.Build();
  b.Build();  // a builder is not used up
  auto sent = calls(kClass, "initNotificationToTime");
  ASSERT_EQ(sent.size(), 2u);
  const nlohmann::json want = {"Party", "Balloons are waiting", b.targetTime, 0, "NotificationPushAds", 0, 1, "", 1,
                               "bg_party"};
  EXPECT_EQ(sent[0]["args"], want);
  ASSERT_EQ(standins::notifications().size(), 2u);
  EXPECT_EQ(standins::notifications()[0].intent_info, "NotificationPushAds");
  EXPECT_FALSE(standins::notifications()[0].sound);
}

TEST_F(Notifications, ScheduledNotificationsSurviveARestartAndPastOnesAreDroppedOnRestore) {
  start();
  // The restore of the start-up runs one frame after the start-up routine.
  game->step(2);
  EXPECT_EQ(calls(kClass, "restorePausedNotifications").size(), 1u);
  const std::int64_t now = NativeNotifications::NowUtcMillis();
  NativeNotifications::Builder("Later", "in an hour").DelaySeconds(3600).Build();
  NativeNotifications::Builder past("Gone", "a minute ago");
  past.targetTime = now - 60'000;
  past.Build();
  NativeNotifications::Builder daily("Daily", "every day");
  daily.targetTime = now - 1000;
  daily.repeatRate = 86'400'000;
  daily.Build();
  ASSERT_EQ(standins::notifications().size(), 3u);

  start();  // the same device after a restart
  game->step(2);
  EXPECT_EQ(calls(kClass, "restorePausedNotifications").size(), 1u);
  ASSERT_EQ(standins::notifications().size(), 2u);
  EXPECT_EQ(standins::notifications()[0].title, "Later");
  EXPECT_EQ(standins::notifications()[1].title, "Daily");
  EXPECT_GT(standins::notifications()[1].target_time, now);  // moved on to its next day
  auto text = NativeNotifications::CallNativeText("getAllSavedNotificationsString");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Later: in an hour"), std::string::npos) << *text;
  EXPECT_EQ(text->find("Gone"), std::string::npos) << *text;
}

TEST_F(Notifications, LaunchIntentComesFromThePlugIn) {
  start();
  EXPECT_FALSE(NativeNotifications::GetLaunchIntent());  // not opened through a notification
  standins::setLaunchIntent("NotificationPushAds");
  EXPECT_EQ(NativeNotifications::GetLaunchIntent().value_or(""), "NotificationPushAds");
}

TEST_F(Notifications, AMissingClassIsReportedOnceAndLaterCallsAreSkipped) {
  start(nullptr, [] { eng::android::StandIns::setMissing(kClass); });
  game->step(2);  // the start-up's restore finds no class
  EXPECT_EQ(countLog(kMissingError), 1);
  EXPECT_FALSE(NativeNotifications::valid_class);
  NativeNotifications::Builder("a", "b").DelaySeconds(5).Build();
  EXPECT_FALSE(NativeNotifications::GetLaunchIntent());
  EXPECT_FALSE(NativeNotifications::CallNativeText("getAllSavedNotificationsString"));
  EXPECT_EQ(countLog(kMissingError), 1);
}

TEST_F(Notifications, AFailingCallTurnsThePlugInOffForTheRestOfTheProcess) {
  start();
  eng::android::StandIns::setThrowing(kClass, "initNotificationToTime", "java.lang.SecurityException: no alarms");
  NativeNotifications::Builder("a", "b").DelaySeconds(5).Build();
  EXPECT_EQ(countLog(kMissingError), 1);
  EXPECT_FALSE(NativeNotifications::valid_class);
  EXPECT_FALSE(NativeNotifications::CallNativeText("getAllSavedNotificationsString"));
  EXPECT_TRUE(calls(kClass, "getAllSavedNotificationsString").empty());

  start();  // a new process tries again
  EXPECT_TRUE(NativeNotifications::valid_class);
  EXPECT_TRUE(NativeNotifications::CallNativeText("getAllSavedNotificationsString"));
}

TEST_F(Notifications, WithoutAJavaSideNothingReachesAPlugIn) {
  start();
  eng::Platform::overridePlatform(eng::RuntimePlatform::IPhonePlayer);
  host.clear();
  NativeNotifications::Builder("a", "b").DelaySeconds(5).Build();
  EXPECT_FALSE(NativeNotifications::GetLaunchIntent());
  EXPECT_TRUE(host.empty());
  EXPECT_EQ(countLog("NativeNotifications"), 0);
}

}  // namespace
