#pragma once
// The testers' window behind a button: 8 taps within 8 s of game time open a full-screen window on
// the service canvas with the build's identity, the popularity position and the notifications the
// plug-in keeps, and a few test actions (music on/off, a test notification, a forced interstitial,
// a rewarded video). The back key or "Close" closes it; so does the end of the button's scene.
// While it is open, more taps build no second window.
//
// Scene files: on an object with a Button: {"type": "HiddenInformation"}.

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "framework/windows/CanvasWindow.h"

namespace Zell::ADS {

class HiddenInformation : public eng::Component {
 public:
  static constexpr int kClicksToOpen = 8;
  static constexpr double kBurstSeconds = 8;
  static constexpr const char* kPrototypeVersion = "4.4.1";

  class HiddenWindow : public CanvasWindow {
   public:
    explicit HiddenWindow(HiddenInformation& owner);
    ~HiddenWindow() override;

    eng::Handle<eng::ui::Toggle> homeOrCommercial, bannerOrNative, music;
    eng::Handle<eng::ui::RectTransform> mainContentViewRect;
    eng::Handle<eng::ui::Text> infoText, adEventsText;

   private:
    void AddAdEvent(const std::string& line);
    std::vector<std::pair<int, eng::EventToken>> ad_tokens_;
  };

  std::unique_ptr<HiddenWindow> openWindow;
  std::int32_t countClicks = 0;

  // The button's click.
  virtual void OnClick();
  void ClearCountClicks() { countClicks = 0; }
  void CloseWindow();

  // The text at the top of the window.
  static std::string InfoText();
  // "\nRating:" and the position with a line break, or "Not popular" and a line break.
  static std::string RatingLabel(std::int32_t position);

  // The button that woke last (the desktop's --service-windows option taps it).
  static HiddenInformation* latest() { return latest_.get(); }

  HiddenInformation() = default;
  HiddenInformation(const HiddenInformation& o) : Component(o) {}

 protected:
  void awake() override;
  void onDestroy() override;

 private:
  eng::EventToken click_token_ = 0, key_token_ = 0;
  static inline eng::Handle<HiddenInformation> latest_;
};

}  // namespace Zell::ADS
