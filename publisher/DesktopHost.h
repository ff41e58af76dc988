#pragma once
// The desktop stand-in for the publisher's host activity: the methods the game calls on it,
// defined on the bridge's stand-in of the activity class. It answers like the host:
//   - an ad placement ("ShowStartAD", "ShowButtonClickAD", "ShowSceneAD", "ShowWinLoseAD",
//     "ShowPauseAD", "Show30AD", "ShowVideoAD") shows the host's ad panel for a few seconds of real
//     time; while one is on screen further requests are ignored. A video that runs its full time is
//     reported watched: "CallBack" is sent to "AD". Closing it early earns nothing.
//   - a menu registration ("SetEmail", "SetMoreGame", "SetPolicy", "SetZhuxiao"; three texts: object
//     name, reply method, test value) is answered by sending the reply method to that object, with
//     the test value unless a reply is scripted;
//   - a menu click ("MoreGame", "Policy", "Zhuxiao") shows the publisher's page as a panel;
//   - other methods, or these with other arguments, do not exist (NoSuchMethodError).
// Tests script the answer of a method: missing, throwing, or replying with a given text. The
// scripts and options last for one engine session.

#include <string>

namespace publisher {

class DesktopHost {
 public:
  struct Options {
    double ad_seconds = 3;  // real time an ad or page stays on screen
  };
  static Options& options();

  // The host lacks `method`.
  static void scriptMissing(const std::string& method);
  // `method` raises a Java exception with this text.
  static void scriptThrows(const std::string& method, const std::string& what);
  // A registration `method` is answered with `value` instead of the test value.
  static void scriptReply(const std::string& method, const std::string& value);
  static void clearScripts();
};

}  // namespace publisher
