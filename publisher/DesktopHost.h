#pragma once
// The desktop stand-in for the publisher's host activity, installed when the engine starts on a
// desktop build. It answers like the host:
//   - an ad placement ("ShowStartAD", "ShowButtonClickAD", "ShowSceneAD", "ShowWinLoseAD",
//     "ShowPauseAD", "Show30AD", "ShowVideoAD") shows the host's ad panel for a few seconds of real
//     time; while one is on screen further requests are ignored. A video that runs its full time is
//     reported watched: "CallBack" is sent to "AD". Closing it early earns nothing.
//   - a menu registration ("SetEmail", "SetMoreGame", "SetPolicy", "SetZhuxiao"; arguments: object
//     name, reply method, test value) is answered by sending the reply method to that object, with
//     the test value unless a reply is scripted;
//   - a menu click ("MoreGame", "Policy", "Zhuxiao") shows the publisher's page as a panel;
//   - any other method does not exist (HostMethodMissing).
// Tests script the answer of a method: missing, throwing, or replying with a given text.
// Main thread only (the panel is a scene object).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "publisher/HostActivity.h"

namespace publisher {

class DesktopHostActivity : public HostActivity {
 public:
  struct Options {
    double ad_seconds = 3;  // real time an ad or page stays on screen
  };

  DesktopHostActivity() = default;
  explicit DesktopHostActivity(Options options) : options_(options) {}

  void call(const std::string& method, const std::vector<std::string>& args) override;

  // ---- scripting ----
  // The host lacks `method`.
  void scriptMissing(const std::string& method);
  // `method` raises an error with this text.
  void scriptThrows(const std::string& method, const std::string& what);
  // A registration `method` is answered with `value` instead of the test value.
  void scriptReply(const std::string& method, const std::string& value);
  void clearScripts();

  Options& options() { return options_; }

  // The stand-in installed for this session, or nullptr when another host is installed.
  static std::shared_ptr<DesktopHostActivity> installed();

  static bool isAdPlacement(const std::string& method);
  static bool isRegistration(const std::string& method);
  static bool isMenuClick(const std::string& method);

 private:
  struct Script {
    enum class Kind { Missing, Throws, Reply } kind;
    std::string text;
  };
  void showAd(const std::string& method);
  void showPage(const std::string& method);
  void reply(const std::string& method, const std::vector<std::string>& args);

  Options options_;
  std::map<std::string, Script> scripts_;
};

}  // namespace publisher
