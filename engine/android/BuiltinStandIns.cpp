// The desktop stand-ins of the Java classes the game calls: the host's player class and activity,
// the local-notification plug-in, the priority-app plug-in and the immersive-mode plug-in. They
// answer as the real ones do, keep the state those keep, and fail the way those fail when called
// with the wrong argument types (no such method).

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/android/StandIns.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace eng::android {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNotificationClass = "com.zellplugins.notification.Notification";
constexpr const char* kPriorityClass = "com.zellplugins.priorityapp.Priority";
constexpr const char* kImmersiveClass = "com.vel93.androidimmersivemode.Main";

// Java resolves a method by its parameter types: a call with other types finds no method.
void expectArgs(std::string_view cls, std::string_view method, const Args& args, std::initializer_list<std::string_view> kinds) {
  bool ok = args.size() == kinds.size();
  std::size_t i = 0;
  for (auto k : kinds) {
    // Stops at the first mismatch. With a wrong argument count it stops before the first read, so
    // args is never indexed past its end.
    if (!ok) break;
    std::string_view have = args[i++].kind();
    // A null may stand for any reference type.
    bool reference = k == "String" || k == "Object" || k == "Runnable";
    ok = have == k || (reference && have == "null");
  }
  if (ok) return;
  // The message lists the kinds that were passed, not those expected: a String and a long give
  // "(String, long)".
  std::string sig;
  for (auto& a : args) sig += (sig.empty() ? "" : ", ") + std::string(a.kind());
  throw JavaException("java.lang.NoSuchMethodError: no method " + std::string(method) + "(" + sig + ") in class L" +
                      std::string(cls) + ";");
}

// An empty path means there is no data folder. loadState then returns null and saveState does
// nothing, so the state lives in memory only.
fs::path standInFile(const char* name) {
  fs::path dir = Engine::dataDir();
  if (dir.empty()) return {};
  return dir / "AndroidStandIns" / name;
}

// Returns null when there is no data folder, no readable file or no valid JSON. Callers test for
// the array or object they need, so null leaves them with their defaults.
nlohmann::json loadState(const char* name) {
  fs::path file = standInFile(name);
  if (file.empty()) return nullptr;
  std::ifstream in(file);
  if (!in) return nullptr;
  // The last argument turns parse exceptions off; bad text comes back as a discarded value, tested
  // next.
  auto j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded()) {
    log::warning("StandIns: " + file.string() + " is broken; starting empty");
    return nullptr;
  }
  return j;
}

void saveState(const char* name, const nlohmann::json& j) {
  fs::path file = standInFile(name);
  if (file.empty()) return;
  std::error_code ec;
  // The error code keeps a failure from throwing. If the folder cannot be made, the stream below
  // does not open and the save is skipped.
  fs::create_directories(file.parent_path(), ec);
  // Opening truncates the file, so callers must pass the complete state, not a change to it.
  std::ofstream out(file);
  if (out) out << j.dump(1);
}

// ---------------------------------------------------------------- host

JavaObjectRef& activityObject() {
  static JavaObjectRef a;
  return a;
}

void defineHost() {
  // Each rebuild makes a new activity. The field getter below reads the holder when called, so it
  // gives the current object.
  activityObject() = std::make_shared<JavaObject>(kActivityClass);
  StandIns::define(kPlayerClass).staticField("currentActivity", [] { return Value(activityObject()); });
  StandIns::define(kActivityClass)
      .method("runOnUiThread",
              [](JavaObject&, const Args& a) {
                expectArgs(kActivityClass, "runOnUiThread", a, {"Runnable"});
                // The desktop's user-interface thread is the main thread.
                if (auto* r = a[0].asRunnable()) (*r)();
                return Value();
              })
      .method("getPackageName", [](JavaObject&, const Args& a) {
        expectArgs(kActivityClass, "getPackageName", a, {});
        return Value(Platform::packageIdentifier());
      });
}

// ---------------------------------------------------------------- notifications

struct NotificationState {
  std::vector<standins::ScheduledNotification> list;
  std::optional<std::string> launch_intent;
};
// State shared by the plug-in's methods and the standins accessors. It sits outside the registry,
// so StandIns::clear leaves it alone and defineNotifications has to reset it.
NotificationState& N() {
  static NotificationState n;
  return n;
}

// These keys must match the ones defineNotifications reads. A key renamed on one side only would
// load as its default value.
nlohmann::json toJson(const standins::ScheduledNotification& n) {
  return {{"title", n.title},       {"message", n.message}, {"targetTime", n.target_time}, {"repeatRate", n.repeat_rate},
          {"intentInfo", n.intent_info}, {"sound", n.sound}, {"visibleIcon", n.visible_icon}, {"url", n.url},
          {"style", n.style},       {"backgroundName", n.background}};
}

// Rewrites the whole list after a change; an empty list is stored as an empty array.
void saveNotifications() {
  nlohmann::json j = nlohmann::json::array();
  for (auto& n : N().list) j.push_back(toJson(n));
  saveState("notifications.json", j);
}

// Takes milliseconds since the Unix epoch and drops the fraction of a second: 61500 gives
// "1970-01-01 00:01:01 UTC".
std::string utcText(std::int64_t ms) {
  std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return std::string(buf) + " UTC";
}

// Wall-clock time in milliseconds since the epoch, the same scale as target_time, so the two can
// be compared directly.
std::int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void defineNotifications() {
  // Also drops the launch intent, which is not saved. The list is then refilled from disk, so
  // notifications outlive a rebuild and the intent does not.
  N() = {};
  if (auto j = loadState("notifications.json"); j.is_array()) {
    for (auto& e : j) {
      // Looking up a key with value() throws on anything but an object, so other entries are
      // skipped.
      if (!e.is_object()) continue;
      standins::ScheduledNotification n;
      // A missing key takes the default given here; these agree with the defaults in
      // ScheduledNotification, so a file lacking some keys still loads.
      n.title = e.value("title", "");
      n.message = e.value("message", "");
      n.target_time = e.value("targetTime", std::int64_t{0});
      n.repeat_rate = e.value("repeatRate", std::int64_t{0});
      n.intent_info = e.value("intentInfo", "");
      n.sound = e.value("sound", true);
      n.visible_icon = e.value("visibleIcon", true);
      n.url = e.value("url", "");
      n.style = e.value("style", 0);
      n.background = e.value("backgroundName", "");
      N().list.push_back(std::move(n));
    }
  }
  const char* cls = kNotificationClass;
  StandIns::define(cls)
      .staticMethod("initNotificationToTime",
                    [cls](const Args& a) {
                      expectArgs(cls, "initNotificationToTime", a,
                                 {"String", "String", "long", "long", "String", "byte", "byte", "String", "int", "String"});
                      standins::ScheduledNotification n;
                      n.title = a[0].asString().value_or("");
                      n.message = a[1].asString().value_or("");
                      n.target_time = a[2].asLong();
                      n.repeat_rate = a[3].asLong();
                      n.intent_info = a[4].asString().value_or("");
                      // The two byte arguments carry flags: zero is false, any other value true.
                      n.sound = a[5].asLong() != 0;
                      n.visible_icon = a[6].asLong() != 0;
                      n.url = a[7].asString().value_or("");
                      n.style = a[8].asInt();
                      n.background = a[9].asString().value_or("");
                      // Adds without looking for an equal entry, so scheduling the same
                      // notification twice keeps two.
                      N().list.push_back(std::move(n));
                      saveNotifications();
                      return Value();
                    })
      .staticMethod("restorePausedNotifications",
                    [cls](const Args& a) {
                      expectArgs(cls, "restorePausedNotifications", a, {});
                      // One-off notifications whose moment has passed have been shown; repeating
                      // ones move on to their next moment.
                      std::int64_t now = nowMs();
                      auto& list = N().list;
                      // A repeat rate of zero or less marks a one-off. One due exactly now counts
                      // as passed.
                      std::erase_if(list, [now](auto& n) { return n.repeat_rate <= 0 && n.target_time <= now; });
                      // Adds whole periods until the target lies after now, which keeps the
                      // original rhythm. With now 10000, target 1000 and rate 4000 the target goes
                      // to 5000, 9000 and then 13000.
                      for (auto& n : list)
                        while (n.repeat_rate > 0 && n.target_time <= now) n.target_time += n.repeat_rate;
                      saveNotifications();
                      return Value();
                    })
      .staticMethod("getAllSavedNotificationsString",
                    [cls](const Args& a) {
                      expectArgs(cls, "getAllSavedNotificationsString", a, {});
                      // One heading line, then one line per notification. With target and rate
                      // both 60000 an entry reads "Title: Text at 1970-01-01 00:01:00 UTC, every
                      // 60 s".
                      std::ostringstream out;
                      out << N().list.size() << " saved notification" << (N().list.size() == 1 ? "" : "s");
                      for (auto& n : N().list) {
                        out << "\n" << n.title << ": " << n.message << " at " << utcText(n.target_time);
                        // Whole seconds only: a rate of 1500 ms is shown as 1 s.
                        if (n.repeat_rate > 0) out << ", every " << n.repeat_rate / 1000 << " s";
                        if (!n.intent_info.empty()) out << ", intent \"" << n.intent_info << "\"";
                      }
                      return Value(out.str());
                    })
      .staticMethod("getLastIntentContent", [cls](const Args& a) {
        expectArgs(cls, "getLastIntentContent", a, {});
        // No launch intent gives a null, while an intent set to an empty text gives that empty
        // text.
        return N().launch_intent ? Value(*N().launch_intent) : Value();
      });
}

// ---------------------------------------------------------------- priority app

standins::PriorityState& PR() {
  static standins::PriorityState p;
  return p;
}

// Only these three values outlast a rebuild. The loaded rating, the notification style and the
// built flag go back to their defaults.
void savePriority() {
  auto& p = PR();
  saveState("priority.json", {{"storedVersion", p.stored_version}, {"lastPosition", p.last_position}, {"language", p.language}});
}

// This app's place (1 = first) in the loaded rating; -5 when it is not listed, -10 without data.
std::int32_t placeInRating() {
  auto& p = PR();
  // The rating is not saved, so this is the answer after each rebuild until loadPopularityData
  // succeeds. Data without a usable rating gives -5 instead.
  if (p.data_json.empty()) return -10;
  const std::string& self = Platform::packageIdentifier();
  for (std::size_t i = 0; i < p.rating.size(); ++i)
    if (p.rating[i] == self) return static_cast<std::int32_t>(i + 1);
  return -5;
}

void definePriority() {
  PR() = {};
  if (auto j = loadState("priority.json"); j.is_object()) {
    PR().stored_version = j.value("storedVersion", 0);
    PR().last_position = j.value("lastPosition", -1);
    PR().language = j.value("language", "");
  }
  const char* cls = kPriorityClass;
  // Makes a method that takes no arguments, runs the effect and returns null. The captures are
  // copies because the stored function outlives this call.
  auto none = [cls](const char* name, auto&& effect) {
    return [cls, name, effect](JavaObject&, const Args& a) {
      expectArgs(cls, name, a, {});
      effect();
      return Value();
    };
  };
  StandIns::define(cls)
      .constructor([cls](const Args& a) -> std::shared_ptr<void> {
        expectArgs(cls, "<init>", a, {});
        // Objects carry no state of their own; everything is kept in PR().
        return nullptr;
      })
      .staticMethod("setSelectedLanguage",
                    [cls](const Args& a) {
                      expectArgs(cls, "setSelectedLanguage", a, {"String"});
                      // Static, so the language can be set before an object exists. It is saved at
                      // once.
                      PR().language = a[0].asString().value_or("");
                      savePriority();
                      return Value();
                    })
      .method("loadPopularityData",
              [cls](JavaObject&, const Args& a) {
                expectArgs(cls, "loadPopularityData", a, {"String"});
                std::string text = a[0].asString().value_or("");
                auto j = nlohmann::json::parse(text, nullptr, false);
                // An empty text does not parse and ends here too. The throw comes before any
                // change, so an earlier rating stays in place.
                if (j.is_discarded() || !j.is_object()) throw JavaException("org.json.JSONException: Value is not a JSON object");
                auto& p = PR();
                p.data_json = text;
                // New data replaces the old rating rather than adding to it. If the object has no
                // "rating" array the list stays empty.
                p.rating.clear();
                // Entries that are not strings are left out and take no place: for "a", 7, "b" the
                // app "b" comes second.
                if (j.contains("rating") && j["rating"].is_array())
                  for (auto& r : j["rating"])
                    if (r.is_string()) p.rating.push_back(r.get<std::string>());
                return Value();
              })
      .method("setPriorityList",
              [cls](JavaObject&, const Args& a) {
                expectArgs(cls, "setPriorityList", a, {});
                // Works out the place without storing it; setPriorityPosition is the call that
                // remembers it.
                return Value(placeInRating());
              })
      .method("setInstalledApplication",
              [cls](JavaObject&, const Args& a) {
                expectArgs(cls, "setInstalledApplication", a, {});
                return Value(std::int32_t{0});  // no store apps on the desktop
              })
      .method("setPriorityPosition",
              [cls](JavaObject&, const Args& a) {
                expectArgs(cls, "setPriorityPosition", a, {});
                std::int32_t place = placeInRating();
                // Both negative codes, -5 and -10, are stored as -1, so only a real place from 1
                // upwards is told apart.
                PR().last_position = place > 0 ? place : -1;
                savePriority();
                return Value(PR().last_position);
              })
      .method("getLastPriorityPosition",
              [cls](JavaObject&, const Args& a) {
                expectArgs(cls, "getLastPriorityPosition", a, {});
                // Does not compute the place again: after a restart this is the value read from
                // disk, even with no rating loaded.
                return Value(PR().last_position);
              })
      .method("cancelNotify", none("cancelNotify", [] { PR().notifications_built = false; }))
      .method("callCheckAllApplications", none("callCheckAllApplications", [] {}))
      .method("buildNotification", none("buildNotification", [] { PR().notifications_built = true; }))
      .method("setNotificationStyle",
              [cls](JavaObject&, const Args& a) {
                expectArgs(cls, "setNotificationStyle", a, {"int", "String"});
                // Held in memory only, so the style has to be set again after a rebuild.
                PR().notification_style = a[0].asInt();
                PR().notification_background = a[1].asString().value_or("");
                return Value();
              })
      .method("getStoredDataVersion",
              [cls](JavaObject&, const Args& a) {
                expectArgs(cls, "getStoredDataVersion", a, {});
                return Value(PR().stored_version);
              })
      .method("setStoredDataVersion",
              [cls](JavaObject&, const Args& a) {
                expectArgs(cls, "setStoredDataVersion", a, {"int"});
                PR().stored_version = a[0].asInt();
                savePriority();
                return Value();
              })
      .method("getPopularityDataPath", [cls](JavaObject&, const Args& a) {
        expectArgs(cls, "getPopularityDataPath", a, {});
        // Builds the path only and creates neither folder nor file. Without a data folder the
        // result is an empty string, not null.
        fs::path dir = Engine::dataDir();
        return Value(dir.empty() ? std::string() : (dir / "Priority" / "LocalPriorityGames.json").string());
      });
}

// ---------------------------------------------------------------- immersive mode

standins::ImmersiveState& IM() {
  static standins::ImmersiveState s;
  return s;
}

void defineImmersive() {
  IM() = {};
  const char* cls = kImmersiveClass;
  // Made once per rebuild and captured below, so repeated calls of instance return the same
  // object. The class has no constructor here, so creating one through the bridge fails.
  auto instance = std::make_shared<JavaObject>(cls);
  StandIns::define(cls)
      .staticMethod("instance",
                    [cls, instance](const Args& a) {
                      expectArgs(cls, "instance", a, {});
                      return Value(instance);
                    })
      .method("EnableImmersiveMode",
              [cls](JavaObject&, const Args& a) {
                expectArgs(cls, "EnableImmersiveMode", a, {"Object"});
                // A null passes expectArgs as an Object, so it needs its own test to fail as a
                // null pointer and not as a missing method.
                if (!a[0].asObject()) throw JavaException("java.lang.NullPointerException: activity is null");
                IM().enabled = true;
                // Counts each call, even when the mode is already on: two enables and one call
                // from the cache give 3.
                ++IM().applied;
                return Value();
              })
      .method("ImmersiveModeFromCache", [cls](JavaObject&, const Args& a) {
        expectArgs(cls, "ImmersiveModeFromCache", a, {"Object"});
        if (!a[0].asObject()) throw JavaException("java.lang.NullPointerException: activity is null");
        // Applies the mode again only after an earlier enable; before that the call succeeds and
        // changes nothing.
        if (IM().enabled) ++IM().applied;
        return Value();
      });
}

}  // namespace

// The macro registers this body during static initialisation and StandIns::rebuild runs it. Each
// part replaces its own state first, so it can run any number of times.
FB_STAND_INS() {
  defineHost();
  defineNotifications();
  definePriority();
  defineImmersive();
}

namespace standins {
const ImmersiveState& immersive() { return IM(); }
// The reference stays valid, but the list behind it changes with later calls and rebuilds; copy
// entries that must be kept.
const std::vector<ScheduledNotification>& notifications() { return N().list; }
// Call this after the engine has started, because defineNotifications clears the intent on each
// rebuild.
void setLaunchIntent(std::string intent) { N().launch_intent = std::move(intent); }
const PriorityState& priority() { return PR(); }
}  // namespace standins

}  // namespace eng::android
