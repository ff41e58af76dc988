#pragma once
// The desktop stand-in for the publisher's host activity: the methods the game calls on it,
// defined on the bridge's stand-in of the activity class. It answers like the host:
//   - an ad placement ("ShowStartAD", "ShowButtonClickAD", "ShowSceneAD", "ShowWinLoseAD",
//     "ShowPauseAD", "Show30AD", "ShowVideoAD") shows the host's ad panel for a few seconds of real
//     time; while one is on screen further requests are ignored. A video that runs its full time is
//     reported watched: "CallBack" is sent to "AD". Closing it early earns nothing.
//     Like a real child-directed publisher's host it caps how often it shows interstitials (the
//     `policy`): every request still arrives and is traced ("host_request"), only what is shown
//     changes. A shown ad covers the game (eng::CoveringView): the game is paused under it, the back
//     key closes it and taps reach only the ad.
//   - a menu registration ("SetEmail", "SetMoreGame", "SetPolicy", "SetZhuxiao"; three texts: object
//     name, reply method, test value) is answered by sending the reply method to that object, with
//     the test value unless a reply is scripted;
//   - a menu click ("MoreGame", "Policy", "Zhuxiao") shows the publisher's page as a panel;
//   - other methods, or these with other arguments, do not exist (NoSuchMethodError).
// Tests script the answer of a method: missing, throwing, or replying with a given text. The
// scripts and options last for one engine session.

#include <optional>
#include <string>
#include <string_view>

namespace publisher {

class DesktopHost {
 public:
  // off: no ad is shown; capped: the frequency cap below; all: every request is shown.
  enum class AdPolicy { Off, Capped, All };

  struct Options {
    double ad_seconds = 3;  // real time an ad or page stays on screen
    AdPolicy policy = AdPolicy::Capped;
    double first_interstitial_after = 60;  // no interstitial in the first seconds of a launch
    double interstitial_gap = 120;         // at most one interstitial per this many seconds
    double in_play_gap = 120;              // the in-play request ("Show30AD") honoured at most this often
  };
  static Options& options();

  // The host lacks `method`.
  static void scriptMissing(const std::string& method);
  // `method` raises a Java exception with this text.
  static void scriptThrows(const std::string& method, const std::string& what);
  // A registration `method` is answered with `value` instead of the test value.
  static void scriptReply(const std::string& method, const std::string& value);
  static void clearScripts();

  // "off", "capped" or "all" (the `--host-ads` option); nullopt for another word.
  static std::optional<AdPolicy> policyFromName(std::string_view name);
};

}  // namespace publisher
