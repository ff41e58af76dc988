#pragma once
// Fitting the picture to the screen's shape. Scenes are drawn by one orthographic camera and
// authored for 16:9 (19.2 x 10.8 world units):
//   SmartAspectRatio  on the camera: a new orthographic size for known screen shapes
//   Alignment         pins an object to an edge or the centre of the visible area
//   EndlessRotation   spins an object by a fixed angle every frame
//   GetScreen         finds the camera and the corners of its visible area
//   BackgroundCover   mirrors a background's edges beyond its sides, so no screen shape shows
//                     the camera's clear colour beside or above it
// A scene whose main camera carries no fitting component of its own (SmartAspectRatio, or the
// scene props' CameraAspectBehaviour) gets a SmartAspectRatio with the default entries when it is
// loaded, and every background sprite of the scene gets a BackgroundCover. When the screen changes
// size (a window resized or made full screen) every camera fit runs again from the authored size,
// and then everything pinned to the visible area places itself again, at the start of that frame.

#include <array>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"

namespace Zell {

class GetScreen {
 public:
  // The main camera; else the first camera named "Main Camera"; else the first camera; else none.
  static eng::Camera* FindCamera();
  // The lower-left and upper-right corners of the camera's visible area.
  static eng::Vec3 MinWorld(const eng::Camera& camera);
  static eng::Vec3 MaxWorld(const eng::Camera& camera);
};

// Screen-size changes. Handlers run at the start of the frame that first sees the new size.
class ScreenFit {
 public:
  // Camera fits (they re-run from their authored values).
  static eng::Event<>& OnCameraRefit();
  // Then everything placed by the visible area.
  static eng::Event<>& OnLayoutRefit();
  // Runs both at once (a test that changed eng::Screen's size itself).
  static void RefitNow();
  // A fitting component that sizes this camera (the default fit then leaves the scene alone).
  static void ClaimCamera(eng::Camera* camera);
  static bool IsClaimed(const eng::Camera* camera);
};

// A handler kept on one of the refit events while a component is enabled: Listen() in onEnable,
// Stop() in onDisable. A copy listens to nothing.
class RefitHook {
 public:
  RefitHook() = default;
  RefitHook(const RefitHook&) {}
  RefitHook& operator=(const RefitHook&) { return *this; }
  ~RefitHook() { Stop(); }
  void Listen(eng::Event<>& event, std::function<void()> handler);
  void Stop();

 private:
  eng::Event<>* event_ = nullptr;
  eng::EventToken token_ = 0;
};

class SmartAspectRatio : public eng::Component {
 public:
  enum class IncreaseType { Width = 0, Half = 1, Height = 2 };
  struct Aspect {
    int x = 16, y = 9;
    IncreaseType type = IncreaseType::Width;
  };
  static constexpr float defaultAspect = 16.0f / 9.0f;
  static std::vector<Aspect> DefaultAspects();

  std::vector<Aspect> aspects = DefaultAspects();

  SmartAspectRatio() = default;
  SmartAspectRatio(const SmartAspectRatio& o) : Component(o), aspects(o.aspects) {}

  // The type chosen for a screen of aspect `a`: the last entry whose x / y is `a` (within 1 %),
  // Width when none is.
  IncreaseType TypeFor(float a) const;
  // The orthographic size for an authored size `s` at aspect `a`.
  static float SizeFor(float s, float a, IncreaseType type);
  // Sets the camera's size for the current screen from the authored size.
  void Fit();
  // The size that frames what `authored` (a 16:9 size) frames, on this camera's screen by its fit:
  // what a scripted zoom tweens to. `authored` itself when the camera carries no fit.
  static float Fitted(const eng::Camera& camera, float authored);
  float authoredSize() const { return authored_size_; }

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  eng::Handle<eng::Camera> camera_;
  float authored_size_ = -1;
  RefitHook refit_;
};

// Keeps a background covering the camera's visible area: where the area reaches past one of the
// background's edges, a strip taken from that edge of the same image is drawn beyond it, behind
// everything else of the layer. The strips share the background's pixels, follow its tint and
// visibility, and only ever grow: a zoom or a pan that once needed them keeps them.
//   Mirror   the band along the edge, mirrored across it (walls, fences and patterns go on); it
//            reaches at most one image width (height) past the edge
//   Stretch  the outermost line of pixels, stretched as far as needed (ceilings, floors, skies
//            and planks go on plainly, and nothing near the edge appears twice)
// The left and right sides mirror and the top and bottom stretch unless the scene file says
// otherwise (a background with a sun or a tool near its side stretches its sides too).
class BackgroundCover : public eng::Component {
 public:
  enum class Mode { Mirror = 0, Stretch = 1 };
  Mode sides = Mode::Mirror;
  Mode ends = Mode::Stretch;

  // Drawn this many places behind the background in its sorting layer.
  static constexpr int kBehind = 100;
  // The strips grow in steps of this many image pixels.
  static constexpr int kStep = 32;
  // The strips start this many screen pixels under the background's edges, at least one image
  // pixel: a smoothly drawn sprite is placed to the whole pixel and its edge is soft over one, so
  // the background's edge and a strip's can fall up to about two pixels apart.
  static constexpr float kUnderScreenPixels = 3;
  // A sprite from the background art, drawn in the "Background" layer.
  static bool IsBackground(const eng::SpriteRenderer& renderer);
  // Gives every background sprite under `root` (inactive ones too) a cover.
  static void CoverAll(eng::GameObject& root);

  BackgroundCover() = default;
  BackgroundCover(const BackgroundCover& o) : Component(o), sides(o.sides), ends(o.ends) {}

  // Image pixels the strips reach from where they start (under the left, bottom, right and top
  // edges), and how far under the edges they start.
  const std::array<int, 4>& reach() const { return reach_; }
  int under() const { return under_; }
  // Grows the strips as far as the camera's visible area now needs.
  void Cover();

 protected:
  void start() override;
  void lateUpdate() override;
  void onDestroy() override;

 private:
  void build();
  void follow();
  eng::Handle<eng::SpriteRenderer> source_;
  eng::SpriteRef built_for_;
  std::array<int, 4> reach_{};
  int under_ = 0;
  std::array<eng::Handle<eng::SpriteRenderer>, 8> strips_;
};

class Alignment : public eng::Component {
 public:
  enum class vAlignment { none = 0, top = 1, center = 2, bottom = 3 };
  enum class hAlignment { none = 0, left = 1, center = 2, right = 3 };

  bool relative = false;
  vAlignment vAlign = vAlignment::none;
  hAlignment hAlign = hAlignment::none;
  float xOffset = 0, yOffset = 0;

  Alignment() = default;
  Alignment(const Alignment& o)
      : Component(o), relative(o.relative), vAlign(o.vAlign), hAlign(o.hAlign), xOffset(o.xOffset), yOffset(o.yOffset) {}

  void SetAlignment();
  // Authoring: makes the current position relative to the centre of the visible area.
  void GetRelativePosition();

 protected:
  void start() override;
  void onEnable() override;
  void onDisable() override;

 private:
  RefitHook refit_;
};

class EndlessRotation : public eng::Component {
 public:
  eng::Vec3 current_speed{0, 0, 1};  // degrees per frame about x, y, z
  eng::Quat rotate_per_frame;

  EndlessRotation() = default;
  EndlessRotation(const EndlessRotation& o) : Component(o), current_speed(o.current_speed) {}

  eng::Vec3 speed() const { return current_speed; }
  void setSpeed(eng::Vec3 s);

 protected:
  void awake() override;
  void update() override;
};

}  // namespace Zell

FB_ENUM_NAMES(Zell::SmartAspectRatio::IncreaseType, {Zell::SmartAspectRatio::IncreaseType::Width, "Width"},
              {Zell::SmartAspectRatio::IncreaseType::Half, "Half"}, {Zell::SmartAspectRatio::IncreaseType::Height, "Height"});
FB_ENUM_NAMES(Zell::BackgroundCover::Mode, {Zell::BackgroundCover::Mode::Mirror, "Mirror"},
              {Zell::BackgroundCover::Mode::Stretch, "Stretch"});
FB_ENUM_NAMES(Zell::Alignment::vAlignment, {Zell::Alignment::vAlignment::none, "none"}, {Zell::Alignment::vAlignment::top, "top"},
              {Zell::Alignment::vAlignment::center, "center"}, {Zell::Alignment::vAlignment::bottom, "bottom"});
FB_ENUM_NAMES(Zell::Alignment::hAlignment, {Zell::Alignment::hAlignment::none, "none"}, {Zell::Alignment::hAlignment::left, "left"},
              {Zell::Alignment::hAlignment::center, "center"}, {Zell::Alignment::hAlignment::right, "right"});

// An aspect entry in a scene file: {"x": 4, "y": 3, "type": "Half"} or [4, 3, "Half"].
template <>
struct eng::FieldCodec<Zell::SmartAspectRatio::Aspect> {
  static bool read(const nlohmann::json& j, Zell::SmartAspectRatio::Aspect& out, LoadContext& ctx);
};
