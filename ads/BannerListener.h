#pragma once
// Scene layout that follows the banner. A BannerListener is told the banner's size in screen pixels
// ((0, 0) while no banner is on screen) and its anchor in viewport fractions whenever it is enabled
// and whenever the banner is shown, hidden or moved, or ads are switched on or off.
//
// BannerPannelCollider keeps an invisible touch blocker over the banner: the 2D box collider on its
// object is sized to the banner (plus a margin, a fraction of the banner's height) and placed at the
// banner's anchor, so taps on the banner never reach the scene's props.
//
//   {"name": "BannerBlocker", "components": [{"type": "BoxCollider2D"}, {"type": "BannerPannelCollider", "margin": 0.2}]}

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/physics/Physics2D.h"

namespace Zell::ADS {

class BannerListener : public eng::Component {
 public:
  virtual void BannerUpdated(eng::Vec2 sz, eng::Vec2 anchor) {
    (void)sz;
    (void)anchor;
  }
  // Reads the facade and calls BannerUpdated.
  void UpdateBanner();

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  eng::EventToken enabled_token_ = 0, hide_token_ = 0, show_token_ = 0, refresh_token_ = 0;
};

class BannerPannelCollider : public BannerListener {
 public:
  float margin = 0.2f;
  eng::Handle<eng::BoxCollider2D> collider2d;

  void BannerUpdated(eng::Vec2 sz, eng::Vec2 anchor) override;

 protected:
  void awake() override;
};

}  // namespace Zell::ADS
