/*
 * Passes the banner's current size and anchor to scene components, and fits a box collider to
 * them. Four subscriptions made on enable all lead to UpdateBanner, which ignores what the event
 * carried and reads the state from ManagerGoogle again.
 */
#include "ads/BannerListener.h"

#include "ads/AdsInterop.h"
#include "ads/ManagerGoogle.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/render/Camera.h"

namespace Zell::ADS {

FB_COMPONENT(Zell::ADS::BannerListener, "BannerListener") {}
FB_COMPONENT(Zell::ADS::BannerPannelCollider, "BannerPannelCollider") {
  r.field("margin", &Zell::ADS::BannerPannelCollider::margin);
}

void BannerListener::UpdateBanner() { BannerUpdated(ManagerGoogle::GetBannerSizeInPX(), AnchorOf(ManagerGoogle::banner_pos)); }

void BannerListener::onEnable() {
  UpdateBanner();
  // The handle is looked up on each call, so a callback that outlives the component gets null and
  // does nothing.
  eng::Handle<BannerListener> self(this);
  auto update = [self] {
    if (BannerListener* l = self.get()) l->UpdateBanner();
  };
  enabled_token_ = ManagerGoogle::OnAdsEnabled.add([update](bool) { update(); });
  hide_token_ = AdsInterop::OnHideBannerAd.add(update);
  show_token_ = AdsInterop::OnShowBannerAd.add([update](bool) { update(); });
  refresh_token_ = AdsInterop::OnRefreshBannerAd.add([update](AdPosition, AdSize) { update(); });
}

void BannerListener::onDisable() {
  ManagerGoogle::OnAdsEnabled.remove(enabled_token_);
  AdsInterop::OnHideBannerAd.remove(hide_token_);
  AdsInterop::OnShowBannerAd.remove(show_token_);
  AdsInterop::OnRefreshBannerAd.remove(refresh_token_);
  enabled_token_ = hide_token_ = show_token_ = refresh_token_ = 0;
}

void BannerPannelCollider::awake() { collider2d = gameObject()->getComponent<eng::BoxCollider2D>(); }

void BannerPannelCollider::BannerUpdated(eng::Vec2 sz, eng::Vec2 anchor) {
  eng::BoxCollider2D* box = collider2d.get();
  if (!box) return;
  eng::Camera* camera = eng::Camera::main();
  if (!camera) {
    auto all = eng::Camera::allCameras();
    if (!all.empty()) camera = all.front();
  }
  float W = 0, H = 0;
  eng::Vec3 P{0, 0, 0};
  // Without any camera the size and position stay zero, which collapses the box.
  if (camera) {
    const eng::Vec3 origin = camera->screenToWorldPoint({0, 0, 0});
    // Subtracting the world point of the screen's origin leaves the banner's extent in world
    // units.
    const eng::Vec3 corner = camera->screenToWorldPoint({sz.x, sz.y, 0});
    W = corner.x - origin.x;
    H = corner.y - origin.y;
    P = camera->screenToWorldPoint(
        {anchor.x * static_cast<float>(eng::Screen::width()), anchor.y * static_cast<float>(eng::Screen::height()), 0});
  }
  // Both axes grow by the same length: W = 10, H = 2 and margin 0.2 give 10.4 by 2.4. A hidden
  // banner has H = 0, so its margin vanishes too.
  box->size = {W + margin * H, H + margin * H};
  // Shifts the box from the anchor towards the screen's inside: anchor (0.5, 0) with H = 2 gives
  // offset (0, 1), anchor y = 1 gives -1.
  box->offset = {W / 2 * (1 - 2 * anchor.x), H / 2 * (1 - 2 * anchor.y)};
  const eng::Vec3 pos = transform().position();
  transform().setPosition({P.x, P.y, pos.z});
}

}  // namespace Zell::ADS
