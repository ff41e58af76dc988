#include "publisher/DesktopHost.h"

#include <array>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "publisher/HostAdPanel.h"

namespace publisher {

namespace {

constexpr std::array<std::string_view, 7> kAdPlacements = {"ShowStartAD", "ShowButtonClickAD", "ShowSceneAD",
                                                            "ShowWinLoseAD", "ShowPauseAD", "Show30AD", "ShowVideoAD"};
constexpr std::array<std::string_view, 4> kRegistrations = {"SetEmail", "SetMoreGame", "SetPolicy", "SetZhuxiao"};
constexpr std::array<std::string_view, 3> kMenuClicks = {"MoreGame", "Policy", "Zhuxiao"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, const std::string& method) {
  for (auto m : list)
    if (m == method) return true;
  return false;
}

std::string pageCaption(const std::string& method) {
  if (method == "MoreGame") return "More games from the publisher";
  if (method == "Policy") return "The publisher's privacy policy";
  return "Cancel the publisher account";
}

// On a desktop build the stand-in is the host.
FB_ENGINE_MODULE(eng::EngineModule{"DesktopHost", 41,
                                   [](const eng::EngineConfig&) {
                                     HostBridge::Install(std::make_shared<DesktopHostActivity>());
                                   },
                                   nullptr});

}  // namespace

bool DesktopHostActivity::isAdPlacement(const std::string& method) { return listed(kAdPlacements, method); }
bool DesktopHostActivity::isRegistration(const std::string& method) { return listed(kRegistrations, method); }
bool DesktopHostActivity::isMenuClick(const std::string& method) { return listed(kMenuClicks, method); }

std::shared_ptr<DesktopHostActivity> DesktopHostActivity::installed() {
  if (!HostBridge::HasActivity()) return nullptr;
  return std::dynamic_pointer_cast<DesktopHostActivity>(HostBridge::CurrentActivity());
}

void DesktopHostActivity::scriptMissing(const std::string& method) { scripts_[method] = {Script::Kind::Missing, {}}; }
void DesktopHostActivity::scriptThrows(const std::string& method, const std::string& what) {
  scripts_[method] = {Script::Kind::Throws, what};
}
void DesktopHostActivity::scriptReply(const std::string& method, const std::string& value) {
  scripts_[method] = {Script::Kind::Reply, value};
}
void DesktopHostActivity::clearScripts() { scripts_.clear(); }

void DesktopHostActivity::call(const std::string& method, const std::vector<std::string>& args) {
  auto scripted = scripts_.find(method);
  if (scripted != scripts_.end()) {
    if (scripted->second.kind == Script::Kind::Missing) throw HostMethodMissing("DesktopHost: no method " + method);
    if (scripted->second.kind == Script::Kind::Throws) throw HostError(scripted->second.text);
  }
  if (isAdPlacement(method) && args.empty()) return showAd(method);
  if (isMenuClick(method) && args.empty()) return showPage(method);
  if (isRegistration(method) && args.size() == 3) return reply(method, args);
  throw HostMethodMissing("DesktopHost: no method " + method + " taking " + std::to_string(args.size()) +
                          " arguments");
}

void DesktopHostActivity::showAd(const std::string& method) {
  const bool video = method == "ShowVideoAD";
  HostAdPanel* panel = HostAdPanel::instance();
  bool shown = panel->show(method, video ? HostAdPanel::Kind::Video : HostAdPanel::Kind::Interstitial,
                           video ? "A rewarded video: watch it to the end for the reward" : "An ad of the host (" + method + ")", options_.ad_seconds, [video](HostAdPanel::Ending ending) {
                             // The game hears of a video only when it was watched to the end.
                             if (video && ending == HostAdPanel::Ending::Finished)
                               HostMessages::Send(HostMessages::kAdObject, HostMessages::kCallBack);
                           });
  if (!shown) eng::log::info("DesktopHost: " + method + " ignored, an ad is on screen");
}

void DesktopHostActivity::showPage(const std::string& method) {
  if (!HostAdPanel::instance()->show(method, HostAdPanel::Kind::Page, pageCaption(method), options_.ad_seconds, nullptr))
    eng::log::info("DesktopHost: " + method + " ignored, an ad is on screen");
}

void DesktopHostActivity::reply(const std::string& method, const std::vector<std::string>& args) {
  auto scripted = scripts_.find(method);
  const std::string& value =
      scripted != scripts_.end() && scripted->second.kind == Script::Kind::Reply ? scripted->second.text : args[2];
  HostMessages::Send(args[0], args[1], value);
}

}  // namespace publisher
