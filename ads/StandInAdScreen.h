#pragma once
// What the desktop's stand-in networks show, drawn by the game on one persistent object
// ("AdsStandIn", from the template "Ads/StandInScreen"):
//   - a banner strip (or the taller native banner) of the requested size in screen pixels, at the
//     requested anchor, over the game; it takes no touches;
//   - a full-screen interstitial whose close button appears after a few seconds;
//   - a full-screen rewarded video with a countdown: watched to the end it earns the reward and then
//     offers its close button; the back key closes it early, without the reward.
// While a full-screen ad is on screen it covers the game (eng::CoveringView): the game is paused under
// it, and its touches and the back key go to the ad.
// One full-screen ad at a time; one banner strip of each kind.

#include <string>

#include "ads/AdTypes.h"
#include "engine/core/Component.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Zell::ADS {

class DesktopAdProvider;

class StandInAdScreen : public eng::Component {
 public:
  static constexpr const char* kObjectName = "AdsStandIn";
  static constexpr const char* kTemplate = "Ads/StandInScreen";

  enum class Strip { Banner, Native };
  enum class Fullscreen { None, Interstitial, Rewarded };

  // The screen of this session, made (persistent) on first use.
  static StandInAdScreen* instance();
  static StandInAdScreen* current();  // nullptr when none was made
  // A provider that goes away takes its strips and its full-screen ad with it.
  static void forget(const DesktopAdProvider* provider);

  void showStrip(DesktopAdProvider* owner, Strip strip, AdPosition pos, AdSize size);
  void hideStrip(DesktopAdProvider* owner, Strip strip);
  bool stripVisible(Strip strip) const;
  // The strip's rectangle in screen pixels (x, y of the lower-left corner, from the bottom; w, h).
  eng::Rect stripScreenRect(Strip strip) const;

  // False while another full-screen ad is on screen.
  bool showFullscreen(DesktopAdProvider* owner, Fullscreen kind, float seconds);
  Fullscreen fullscreen() const { return fullscreen_; }
  bool closeOffered() const { return close_offered_; }
  bool rewardEarned() const { return reward_earned_; }
  double remainingSeconds() const { return remaining_; }
  // The close button (once offered) or the back key.
  void close();
  void backKey();

  // Parts of the drawing (set in the template).
  eng::Handle<eng::ui::RectTransform> banner_strip, native_strip;
  eng::Handle<eng::ui::Text> banner_label, native_label;
  eng::Handle<eng::GameObject> fullscreen_panel, reward_icon, interstitial_art;
  eng::Handle<eng::ui::Text> title, caption, countdown;
  eng::Handle<eng::ui::Button> close_button;

 protected:
  void awake() override;
  void update() override;
  void onDestroy() override;

 private:
  struct StripState {
    DesktopAdProvider* owner = nullptr;
    AdPosition pos = AdPosition::Bottom_Centered;
    AdSize size;
  };
  StripState& state(Strip s) { return s == Strip::Banner ? banner_ : native_; }
  const StripState& state(Strip s) const { return s == Strip::Banner ? banner_ : native_; }
  void layoutStrip(Strip s);
  void end(bool early);
  void refresh();
  void hold(bool on);

  StripState banner_, native_;
  DesktopAdProvider* fullscreen_owner_ = nullptr;
  Fullscreen fullscreen_ = Fullscreen::None;
  double remaining_ = 0;
  bool close_offered_ = false;
  bool reward_earned_ = false;
  int shown_seconds_ = -1;
  int covering_view_ = 0;
};

}  // namespace Zell::ADS
