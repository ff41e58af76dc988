#pragma once
// Scene props that fit the picture to the screen:
//   CameraAspectBehaviour  zoom values for about 16:9 and about 4:3 screens, and Resize entries
//                          (objects moved, and scaled, on about 4:3 screens)
//   LocingElementOnScrean  pins an object's x and/or y to an edge of the screen
// Both run again when the screen changes size (framework/fitting/ScreenFitting.h), from the
// values the scene was authored with.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/render/Camera.h"
#include "framework/fitting/ScreenFitting.h"

namespace game {

class Resize : public eng::Component {
 public:
  float xOffset = 0, yOffset = 0;
  float scale = 0;  // uniform scale on about 4:3 screens; 0 leaves the scale alone

  Resize() = default;
  Resize(const Resize& o) : Component(o), xOffset(o.xOffset), yOffset(o.yOffset), scale(o.scale) {}
};

class CameraAspectBehaviour : public eng::Component {
 public:
  std::vector<eng::Handle<Resize>> toResize;
  float cameraZoom16_9 = 5.4f, cameraZoom4_3 = 5.4f;
  eng::Handle<eng::Camera> camToResize;

  CameraAspectBehaviour() = default;
  CameraAspectBehaviour(const CameraAspectBehaviour& o)
      : Component(o), toResize(o.toResize), cameraZoom16_9(o.cameraZoom16_9), cameraZoom4_3(o.cameraZoom4_3),
        camToResize(o.camToResize) {}

  enum class Shape { About16x9, About4x3, Other };
  // a = the aspect ratio × 100, truncated: 171 ... 179 is about 16:9, 130 ... 140 about 4:3.
  static Shape ShapeOf(float aspect);
  // Puts the authored values back, then applies the entries for the camera's current shape.
  void Fit();

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  struct Authored {
    eng::Handle<Resize> entry;
    eng::Vec3 position, scale;
  };
  std::vector<Authored> authored_;
  float authored_size_ = -1;
  Zell::RefitHook refit_;
};

class LocingElementOnScrean : public eng::Component {
 public:
  enum class positionOnScrean { left = 0, right = 1, top = 2, bot = 3 };

  eng::Handle<eng::Camera> mainCamera;
  float range = 1;  // not used
  bool locX = false, locY = false;
  positionOnScrean positionX = positionOnScrean::left, positionY = positionOnScrean::bot;

  LocingElementOnScrean() = default;
  LocingElementOnScrean(const LocingElementOnScrean& o)
      : Component(o), mainCamera(o.mainCamera), range(o.range), locX(o.locX), locY(o.locY), positionX(o.positionX),
        positionY(o.positionY) {}

  void Pin();

 protected:
  void start() override;
  void onEnable() override;
  void onDisable() override;

 private:
  Zell::RefitHook refit_;
};

}  // namespace game

FB_ENUM_NAMES(game::LocingElementOnScrean::positionOnScrean, {game::LocingElementOnScrean::positionOnScrean::left, "left"},
              {game::LocingElementOnScrean::positionOnScrean::right, "right"},
              {game::LocingElementOnScrean::positionOnScrean::top, "top"},
              {game::LocingElementOnScrean::positionOnScrean::bot, "bot"});
