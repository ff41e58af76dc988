/*
 * Fits scenes to the shape of the screen in two ways. One component picks a camera zoom and moves
 * or scales its listed entries by aspect ratio; the other pins its object to screen edges. Each
 * does its work once at the beginning and again on a refit signal, which it hears only while
 * enabled. Both can be repeated without drift: the first starts from values recorded in awake, the
 * second works out the edges anew.
 */
#include "game/props/ScreenProps.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "framework/fitting/ScreenFitting.h"

namespace game {

// ---- CameraAspectBehaviour ----

CameraAspectBehaviour::Shape CameraAspectBehaviour::ShapeOf(float aspect) {
  // Cut off, not rounded: 1.777 gives 177 and counts as 16:9, while 1.299 gives 129 and misses the
  // 4:3 range.
  const int a = static_cast<int>(aspect * 100);
  if (a >= 171 && a <= 179) return Shape::About16x9;
  if (a >= 130 && a <= 140) return Shape::About4x3;
  return Shape::Other;
}

void CameraAspectBehaviour::awake() {
  if (!camToResize) {
    eng::log::error("CameraAspectBehaviour: no camera to resize on " + gameObject()->path());
    return;
  }
  Zell::ScreenFit::ClaimCamera(camToResize.get());
  authored_size_ = camToResize->orthographicSize();
  // Fit returns to these values, so they must be recorded before its first call. Empty entries are
  // left out.
  authored_.clear();
  for (auto& entry : toResize)
    if (entry) authored_.push_back({entry, entry->transform().localPosition(), entry->transform().localScale()});
  Fit();
}

// Puts all authored values back before choosing a shape. That keeps offsets from adding up over
// several resizes, and it is all that Shape::Other needs.
void CameraAspectBehaviour::Fit() {
  if (!camToResize || authored_size_ <= 0) return;
  camToResize->setOrthographicSize(authored_size_);
  for (auto& a : authored_) {
    // An entry may have been destroyed since awake.
    if (!a.entry) continue;
    a.entry->transform().setLocalPosition(a.position);
    a.entry->transform().setLocalScale(a.scale);
  }
  switch (ShapeOf(camToResize->aspect())) {
    case Shape::About16x9:
      camToResize->setOrthographicSize(cameraZoom16_9);
      break;
    case Shape::About4x3:
      for (auto& a : authored_) {
        if (!a.entry) continue;
        // Offsets count from the authored place and the depth is set to 0: (1, 2, 3) with offsets
        // 0.5 and -1 becomes (1.5, 1, 0).
        a.entry->transform().setLocalPosition({a.position.x + a.entry->xOffset, a.position.y + a.entry->yOffset, 0});
        // The depth scale stays as authored: a flat object keeps a usable transform.
        if (a.entry->scale != 0) a.entry->transform().setLocalScale({a.entry->scale, a.entry->scale, a.scale.z});
      }
      camToResize->setOrthographicSize(cameraZoom4_3);
      break;
    case Shape::Other:
      break;
  }
}

// Enabling only listens and does not fit, so a resize missed while disabled shows at the next
// refit.
void CameraAspectBehaviour::onEnable() {
  refit_.Listen(Zell::ScreenFit::OnCameraRefit(), [h = eng::Handle<CameraAspectBehaviour>(this)] {
    if (h) h->Fit();
  });
}

void CameraAspectBehaviour::onDisable() { refit_.Stop(); }

// ---- LocingElementOnScrean ----

void LocingElementOnScrean::start() { Pin(); }

void LocingElementOnScrean::Pin() {
  eng::Camera* camera = mainCamera ? mainCamera.get() : Zell::GetScreen::FindCamera();
  if (!camera) {
    eng::log::error("LocingElementOnScrean: no camera for " + gameObject()->path());
    return;
  }
  // The edges are taken at the object's own distance from the camera, which matters when the view
  // widens with depth.
  const float depth = transform().position().z - camera->transform().position().z;
  const eng::Vec3 low = camera->screenToWorldPoint({0, 0, depth});
  const eng::Vec3 high = camera->screenToWorldPoint(
      {static_cast<float>(camera->pixelWidth()), static_cast<float>(eng::Screen::height()), depth});
  eng::Vec3 p = transform().position();
  // Only left and right count for x, and only bot and top for y; another value leaves that axis
  // alone.
  if (locX && (positionX == positionOnScrean::left || positionX == positionOnScrean::right)) {
    p.x = positionX == positionOnScrean::left ? low.x : high.x;
    transform().setPosition(p);
  }
  // Read again so that the y step keeps the x just set.
  p = transform().position();
  if (locY && (positionY == positionOnScrean::bot || positionY == positionOnScrean::top)) {
    p.y = positionY == positionOnScrean::bot ? low.y : high.y;
    transform().setPosition(p);
  }
}

void LocingElementOnScrean::onEnable() {
  refit_.Listen(Zell::ScreenFit::OnLayoutRefit(), [h = eng::Handle<LocingElementOnScrean>(this)] {
    // A refit before start is skipped, since start pins the object itself.
    if (h && h->hasStarted()) h->Pin();
  });
}

void LocingElementOnScrean::onDisable() { refit_.Stop(); }

}  // namespace game

FB_COMPONENT(game::Resize, "Resize") {
  r.field("xOffset", &game::Resize::xOffset).field("yOffset", &game::Resize::yOffset).field("scale", &game::Resize::scale);
}

FB_COMPONENT(game::CameraAspectBehaviour, "CameraAspectBehaviour") {
  r.field("toResize", &game::CameraAspectBehaviour::toResize)
      .field("cameraZoom16_9", &game::CameraAspectBehaviour::cameraZoom16_9)
      .field("cameraZoom4_3", &game::CameraAspectBehaviour::cameraZoom4_3)
      .field("camToResize", &game::CameraAspectBehaviour::camToResize);
}

FB_COMPONENT(game::LocingElementOnScrean, "LocingElementOnScrean") {
  r.field("mainCamera", &game::LocingElementOnScrean::mainCamera)
      .field("range", &game::LocingElementOnScrean::range)
      .field("locX", &game::LocingElementOnScrean::locX)
      .field("locY", &game::LocingElementOnScrean::locY)
      .field("positionX", &game::LocingElementOnScrean::positionX)
      .field("positionY", &game::LocingElementOnScrean::positionY);
}
