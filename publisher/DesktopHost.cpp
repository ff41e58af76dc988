/*
 * Plays the publisher's host where there is none, by defining the activity class whose methods the
 * game calls. An ad request passes the scripts and the signature check, then the frequency cap,
 * and then opens HostAdPanel; a video watched to its end sends "CallBack" to the object "AD". Menu
 * clicks open a page, and registrations send a value straight back to the game. The handlers and
 * the public scripting functions share one HostState, which each engine start replaces.
 */
#include "publisher/DesktopHost.h"

#include <array>
#include <map>
#include <string_view>

#include "engine/android/StandIns.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "publisher/HostAdPanel.h"

namespace publisher {

namespace {

using eng::android::Args;
using eng::android::JavaException;
using eng::android::JavaObject;
using eng::android::Value;

constexpr std::array<std::string_view, 7> kAdPlacements = {"ShowStartAD", "ShowButtonClickAD", "ShowSceneAD",
                                                            "ShowWinLoseAD", "ShowPauseAD", "Show30AD", "ShowVideoAD"};
// Called with three texts: the receiving object, its method and the value to send there.
constexpr std::array<std::string_view, 4> kRegistrations = {"SetEmail", "SetMoreGame", "SetPolicy", "SetZhuxiao"};
constexpr std::array<std::string_view, 3> kMenuClicks = {"MoreGame", "Policy", "Zhuxiao"};

// The text is the exception's message for Throws and the value sent back for Reply; Missing leaves
// it empty.
struct Script {
  enum class Kind { Missing, Throws, Reply } kind;
  std::string text;
};

struct HostState {
  DesktopHost::Options options;
  std::map<std::string, Script> scripts;
  double last_interstitial = -1;  // real time of the last interstitial shown, -1: none yet
  double last_in_play = -1;       // real time of the last in-play request honoured
};
// Built on first use, so it is ready however the static initialisers of different files are
// ordered.
HostState& S() {
  static HostState s;
  return s;
}

// Lists the kinds of the arguments in the message, so a call with the wrong signature can be told
// from a wrong name.
[[noreturn]] void noSuchMethod(const std::string& method, const Args& args) {
  std::string sig;
  for (auto& a : args) sig += (sig.empty() ? "" : ", ") + std::string(a.kind());
  throw JavaException("java.lang.NoSuchMethodError: no method " + method + "(" + sig + ") in class L" +
                      eng::android::kActivityClass + ";");
}

// Scripted failures come first, then the signature: no arguments, or three texts.
void check(const std::string& method, const Args& args, std::size_t texts) {
  // A Reply script passes through here untouched; reply() applies it later.
  if (auto it = S().scripts.find(method); it != S().scripts.end()) {
    if (it->second.kind == Script::Kind::Missing) noSuchMethod(method, args);
    if (it->second.kind == Script::Kind::Throws) throw JavaException(it->second.text);
  }
  // A wrong number of arguments, or one that isn't a text, is reported like a method that doesn't
  // exist, because Java finds methods by signature too.
  bool ok = args.size() == texts;
  for (std::size_t i = 0; ok && i < args.size(); ++i) ok = args[i].asString().has_value();
  if (!ok) noSuchMethod(method, args);
}

// The host's frequency cap: whether it shows the ad asked for by `method` now.
std::string refusal(const std::string& method, bool video) {
  const auto& o = S().options;
  if (o.policy == DesktopHost::AdPolicy::Off) return "ads are off";
  if (o.policy == DesktopHost::AdPolicy::All || video) return "";  // rewarded videos only come when asked for
  // Real time, so the gaps also run down while the game is paused.
  const double now = eng::Time::realtimeSinceStartup();
  if (now < o.first_interstitial_after) return "too early in the launch";
  if (S().last_interstitial >= 0 && now - S().last_interstitial < o.interstitial_gap) return "one was shown recently";
  // An in-play ad has to clear both gaps: the one since any interstitial and its own since the
  // last in-play ad.
  if (method == "Show30AD" && S().last_in_play >= 0 && now - S().last_in_play < o.in_play_gap)
    return "the in-play ad was shown recently";
  return "";
}

void showAd(const std::string& method) {
  const bool video = method == "ShowVideoAD";
  if (std::string why = refusal(method, video); !why.empty()) {
    eng::trace::write("host_request", {{"method", method}, {"shown", false}, {"why", why}});
    return;
  }
  HostAdPanel* panel = HostAdPanel::instance();
  // The ending arrives long after this function has returned, so the lambda keeps its own copy of
  // the video flag.
  const bool shown =
      panel->show(method, video ? HostAdPanel::Kind::Video : HostAdPanel::Kind::Interstitial,
                  video ? "A rewarded video: watch it to the end for the reward" : "An ad of the host (" + method + ")",
                  S().options.ad_seconds, [video](HostAdPanel::Ending ending) {
                    // The game hears of a video only when it was watched to the end.
                    if (video && ending == HostAdPanel::Ending::Finished)
                      eng::android::Messages::send("AD", "CallBack", "");
                  });
  if (!shown) eng::log::info("DesktopHost: " + method + " ignored, an ad is on screen");
  eng::trace::write("host_request", {{"method", method}, {"shown", shown}});
  // Only interstitials that really appeared start the gaps; refused requests and videos leave the
  // cap as it was.
  if (shown && !video) {
    S().last_interstitial = eng::Time::realtimeSinceStartup();
    if (method == "Show30AD") S().last_in_play = S().last_interstitial;
  }
}

void showPage(const std::string& method) {
  const char* caption = method == "MoreGame" ? "More games from the publisher"
                        : method == "Policy" ? "The publisher's privacy policy"
                                             : "Cancel the publisher account";
  if (!HostAdPanel::instance()->show(method, HostAdPanel::Kind::Page, caption, S().options.ad_seconds, nullptr))
    eng::log::info("DesktopHost: " + method + " ignored, an ad is on screen");
}

void reply(const std::string& method, const Args& args) {
  // The texts can be dereferenced because check() has already confirmed that there are three of
  // them.
  std::string value = *args[2].asString();
  if (auto it = S().scripts.find(method); it != S().scripts.end() && it->second.kind == Script::Kind::Reply)
    value = it->second.text;
  eng::android::Messages::send(*args[0].asString(), *args[1].asString(), value);
}

// Defined again at every engine start, so scripts never outlive their session.
FB_STAND_INS() {
  S() = HostState{};
  // An unknown name in the configuration falls back to Capped.
  S().options.policy = DesktopHost::policyFromName(eng::Engine::config().host_ads).value_or(DesktopHost::AdPolicy::Capped);
  auto activity = eng::android::StandIns::define(eng::android::kActivityClass);
  for (auto m : kAdPlacements) {
    // Each handler keeps its own copy of the name, as it is called long after the loop has ended.
    std::string method(m);
    activity.method(method, [method](JavaObject&, const Args& a) {
      // Comes first because it throws: a scripted failure must leave no ad on screen.
      check(method, a, 0);
      showAd(method);
      return Value();
    });
  }
  for (auto m : kMenuClicks) {
    std::string method(m);
    activity.method(method, [method](JavaObject&, const Args& a) {
      check(method, a, 0);
      showPage(method);
      return Value();
    });
  }
  for (auto m : kRegistrations) {
    std::string method(m);
    activity.method(method, [method](JavaObject&, const Args& a) {
      check(method, a, 3);
      reply(method, a);
      return Value();
    });
  }
}

}  // namespace

// A reference to the live state: changes apply from the next request and are lost at the next
// engine start.
DesktopHost::Options& DesktopHost::options() { return S().options; }

// There is one script per method, so a later one replaces an earlier one of whatever kind.
void DesktopHost::scriptMissing(const std::string& method) { S().scripts[method] = {Script::Kind::Missing, {}}; }
void DesktopHost::scriptThrows(const std::string& method, const std::string& what) {
  S().scripts[method] = {Script::Kind::Throws, what};
}
void DesktopHost::scriptReply(const std::string& method, const std::string& value) {
  S().scripts[method] = {Script::Kind::Reply, value};
}
void DesktopHost::clearScripts() { S().scripts.clear(); }

// Names must match exactly, in lower case; for others the caller chooses the fallback.
std::optional<DesktopHost::AdPolicy> DesktopHost::policyFromName(std::string_view name) {
  if (name == "off") return AdPolicy::Off;
  if (name == "capped") return AdPolicy::Capped;
  if (name == "all") return AdPolicy::All;
  return std::nullopt;
}

}  // namespace publisher
