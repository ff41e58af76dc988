// The desktop's --service-windows option: opens the service windows in a run, through the same
// taps a player would make, so that they can be looked at (--screenshot, --storyboard).
//   settings=S   tap the settings button after S game seconds
//   test=S       tap the hidden button 8 times after S game seconds (the test window)

#include <sstream>
#include <vector>

#include "ads/testwindow/HiddenInformation.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Inject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Zell::ADS {

namespace {

struct Step {
  std::string what;
  double at = 0;
  bool done = false;
};

std::vector<Step>& steps() {
  static std::vector<Step> s;
  return s;
}

std::string parse(const std::string& value, std::vector<Step>* out) {
  std::stringstream in(value);
  std::string item;
  while (std::getline(in, item, ',')) {
    auto eq = item.find('=');
    std::string what = item.substr(0, eq);
    if ((what != "settings" && what != "test") || eq == std::string::npos) return "--service-windows: unknown step \"" + item + "\"";
    try {
      std::size_t used = 0;
      double at = std::stod(item.substr(eq + 1), &used);
      if (used != item.size() - eq - 1 || at < 0) throw std::invalid_argument("");
      if (out) out->push_back({what, at});
    } catch (const std::exception&) {
      return "--service-windows: \"" + item + "\" needs a number of seconds";
    }
  }
  return {};
}

FB_COMMAND_LINE_OPTION("--service-windows", "STEPS",
                       "open service windows by tapping: settings=S (the settings button), test=S (8 taps on the "
                       "hidden button: the test window), after S game seconds; comma-separated",
                       [](const std::string& v) { return parse(v, nullptr); });

// A tap in the middle of a user-interface element, as a finger would make it.
bool tapUI(const eng::GameObject* go) {
  auto* rect = go ? go->getComponent<eng::ui::RectTransform>() : nullptr;
  auto* canvas = go ? go->getComponentInParent<eng::ui::Canvas>() : nullptr;
  if (!rect || !canvas || !go->activeInHierarchy()) return false;
  auto c = rect->worldCorners();
  eng::inject::tapScreen(canvas->rootCanvas()->worldToScreen((c[0] + c[2]) * 0.5f));
  return true;
}

void run() {
  for (auto& s : steps()) {
    if (s.done || eng::Time::time() < s.at) continue;
    s.done = true;
    if (s.what == "settings") {
      if (!tapUI(eng::GameObject::findByName("SettingsButton"))) eng::log::warning("--service-windows: no settings button in this scene");
    } else if (HiddenInformation* h = HiddenInformation::latest()) {
      for (int i = 0; i < HiddenInformation::kClicksToOpen; ++i) {
        tapUI(h->gameObject());
        eng::inject::idle(2);
      }
    } else {
      eng::log::warning("--service-windows: no hidden button in this scene");
    }
  }
}

FB_ENGINE_MODULE(eng::EngineModule{"ServiceWindowsOption", 71,
                                   [](const eng::EngineConfig& c) {
                                     steps().clear();
                                     auto it = c.options.find("--service-windows");
                                     if (it == c.options.end()) return;
                                     parse(it->second, &steps());
                                     eng::Engine::addSystem(eng::Phase::FrameStart, "service-windows", run, 50);
                                   },
                                   [] { steps().clear(); }});

}  // namespace

}  // namespace Zell::ADS
