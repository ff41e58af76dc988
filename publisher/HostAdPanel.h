#pragma once
// The desktop stand-in's ad: a full-screen panel over the game, clearly marked as the host's,
// shown for a few seconds of real time with a close button. Like the host's own activity it covers
// the game (eng::CoveringView): the game is paused under it, the back key closes it, taps reach only it.
// In headless runs nothing is drawn, but the panel goes through the same states.

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphic.h"

namespace publisher {

class HostAdPanel : public eng::Component {
 public:
  static constexpr const char* kTitle = "Publisher ad (desktop stand-in)";
  static constexpr const char* kObjectName = "PublisherHostAd";

  enum class Kind { Interstitial, Video, Page };
  // How the panel went away: its time ran out, or the close button was pressed first.
  enum class Ending { Finished, Closed };

  bool visible() const { return visible_; }
  Kind kind() const { return kind_; }
  // The host method that asked for it ("ShowStartAD", "ShowVideoAD", "MoreGame", ...).
  const std::string& placement() const { return placement_; }
  // A line under the title: what the host would be showing.
  const std::string& caption() const { return caption_; }
  double remainingSeconds() const { return remaining_; }
  int shownCount() const { return shown_count_; }

  // Shows the panel for `seconds` of real time. False (nothing changes) while one is on screen.
  bool show(std::string placement, Kind kind, std::string caption, double seconds, std::function<void(Ending)> on_gone);
  // The close button.
  void close();

  // The panel of this session, created (persistent, on its own object) if missing. It is drawn in
  // a window; headless sessions get the same panel without its drawing unless tests ask for it.
  static HostAdPanel* instance();
  static void drawInHeadless(bool on);

  // The drawn panel: a canvas over everything, nullptr when the panel is not drawn.
  eng::GameObject* canvasObject() const { return canvas_.get(); }
  eng::ui::Button* closeButton() const { return close_button_.get(); }
  eng::ui::Text* titleText() const { return title_.get(); }
  eng::ui::Text* captionText() const { return caption_text_.get(); }
  eng::ui::Text* countdownText() const { return countdown_.get(); }

  // Above the service canvas (32767), so the host's ad covers the fade and every service window.
  static constexpr int kSortingOrder = 32768;

 protected:
  void update() override;
  void onDestroy() override;

 private:
  void hide(Ending ending);
  void buildVisuals();
  void refreshVisuals();

  bool visible_ = false;
  Kind kind_ = Kind::Interstitial;
  std::string placement_, caption_;
  double remaining_ = 0;
  int shown_count_ = 0;
  std::function<void(Ending)> on_gone_;
  eng::Handle<eng::GameObject> canvas_;
  eng::Handle<eng::ui::Button> close_button_;
  eng::Handle<eng::ui::Text> title_, caption_text_, countdown_;
  int shown_countdown_ = -1;
  int covering_view_ = 0;  // the open eng::CoveringView while the panel is shown
};

}  // namespace publisher
