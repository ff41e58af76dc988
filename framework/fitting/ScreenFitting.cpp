/*
 * Fits orthographic cameras to the screen's aspect, then places background strips and pinned
 * objects by the area those cameras show. A system at frame start compares the screen's size with
 * the stored one and, on a change, raises the camera event before the layout event, since layout
 * reads the size the camera fits have just set. When a scene loads, its backgrounds get covers and
 * an unclaimed camera gets the default fit, so a component that sizes a camera itself must have
 * claimed it by then. Covers use neither event: they measure the view again in every lateUpdate().
 */
#include "framework/fitting/ScreenFitting.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace Zell {

namespace {

// The width and height are those last acted on. A handle in `claimed` can outlive its camera, so
// it is tested before use.
struct FitState {
  int width = 0, height = 0;
  eng::Event<> camera_refit, layout_refit;
  eng::EventToken loaded_token = 0;
  std::vector<eng::Handle<eng::Camera>> claimed;
};

FitState& F() {
  static FitState s;
  return s;
}

void watchScreen() {
  auto& f = F();
  // Either dimension counts: going from 1920x1080 to 1280x720 keeps the aspect but still refits.
  if (eng::Screen::width() == f.width && eng::Screen::height() == f.height) return;
  f.width = eng::Screen::width();
  f.height = eng::Screen::height();
  ScreenFit::RefitNow();
}

// A scene whose camera no fitting component sizes gets the default fit on its main camera; its
// backgrounds get their covers.
void fitLoadedScene(eng::Scene& scene) {
  // Covers come before the camera checks, whose early return would otherwise leave a scene with
  // its own camera fit without them.
  for (std::size_t i = 0; i < scene.rootCount(); ++i)
    if (eng::GameObject* root = scene.root(i)) BackgroundCover::CoverAll(*root);
  eng::Camera* camera = GetScreen::FindCamera();
  if (!camera || ScreenFit::IsClaimed(camera)) return;
  // The new component claims the camera in awake(), so a later load that finds the same camera
  // adds no second fit.
  camera->gameObject()->addComponent<SmartAspectRatio>();
}

FB_ENGINE_MODULE(eng::EngineModule{"ScreenFit", 90,
                                   [](const eng::EngineConfig&) {
                                     // Starting from the current size keeps the first
                                     // watchScreen() from refitting when nothing has changed.
                                     F().width = eng::Screen::width();
                                     F().height = eng::Screen::height();
                                     eng::Engine::addSystem(eng::Phase::FrameStart, "ScreenFit", &watchScreen);
                                     F().loaded_token = eng::SceneManager::sceneLoaded().add(
                                         [](eng::Scene& scene, const std::string&) { fitLoadedScene(scene); });
                                   },
                                   [] {
                                     if (F().loaded_token) eng::SceneManager::sceneLoaded().remove(F().loaded_token);
                                     F().loaded_token = 0;
                                     // The state is static and outlives the module's shutdown, so
                                     // handlers and claims are dropped here and not carried into
                                     // another start.
                                     F().camera_refit.clear();
                                     F().claimed.clear();
                                     F().layout_refit.clear();
                                   }});

}  // namespace

// ---- GetScreen ----

eng::Camera* GetScreen::FindCamera() {
  if (eng::Camera* main = eng::Camera::main()) return main;
  auto all = eng::Camera::allCameras();
  for (eng::Camera* c : all)
    if (c->gameObject()->name() == "Main Camera") return c;
  return all.empty() ? nullptr : all.front();
}

// The orthographic size is half the visible height. Size 5.4 at 16:9 with the camera at the origin
// gives 5.4 * 16 / 9 = 9.6, so the corner is (-9.6, -5.4). The z is the camera's own, and its
// rotation is not considered.
eng::Vec3 GetScreen::MinWorld(const eng::Camera& camera) {
  const float s = camera.orthographicSize();
  const eng::Vec3 p = camera.transform().position();
  return {p.x - s * camera.aspect(), p.y - s, p.z};
}

eng::Vec3 GetScreen::MaxWorld(const eng::Camera& camera) {
  const float s = camera.orthographicSize();
  const eng::Vec3 p = camera.transform().position();
  return {p.x + s * camera.aspect(), p.y + s, p.z};
}

// ---- ScreenFit ----

eng::Event<>& ScreenFit::OnCameraRefit() { return F().camera_refit; }
eng::Event<>& ScreenFit::OnLayoutRefit() { return F().layout_refit; }

void ScreenFit::ClaimCamera(eng::Camera* camera) {
  if (!camera || IsClaimed(camera)) return;
  // Dropping dead handles at each new claim keeps the list from growing as scenes come and go.
  std::erase_if(F().claimed, [](const eng::Handle<eng::Camera>& h) { return !h; });
  F().claimed.emplace_back(camera);
}

bool ScreenFit::IsClaimed(const eng::Camera* camera) {
  for (auto& h : F().claimed)
    if (h && h.get() == camera) return true;
  return false;
}

void ScreenFit::RefitNow() {
  // Storing the size first means a direct call is not followed by a second refit from
  // watchScreen() for the same change.
  F().width = eng::Screen::width();
  F().height = eng::Screen::height();
  F().camera_refit.invoke();
  F().layout_refit.invoke();
}

// Stopping first means a hook holds at most one registration. The event is kept by pointer, so it
// must outlive that registration.
void RefitHook::Listen(eng::Event<>& event, std::function<void()> handler) {
  Stop();
  event_ = &event;
  token_ = event.add(std::move(handler));
}

// Clearing both fields makes a repeated call do nothing, such as the destructor's after
// onDisable().
void RefitHook::Stop() {
  if (event_ && token_) event_->remove(token_);
  event_ = nullptr;
  token_ = 0;
}

// ---- SmartAspectRatio ----

std::vector<SmartAspectRatio::Aspect> SmartAspectRatio::DefaultAspects() {
  // The ratios lie further apart than the 1 % tolerance, so no screen matches two of these entries
  // and their order does not matter.
  return {{18, 9, IncreaseType::Half},  {16, 9, IncreaseType::Width},  {17, 10, IncreaseType::Height},
          {16, 10, IncreaseType::Height}, {3, 2, IncreaseType::Half},  {4, 3, IncreaseType::Half}};
}

// The loop does not stop at a match, which is why the last one wins. 1366x768 is 1.779, within
// 0.018 of 16:9; a 19.5:9 screen is 2.167, too far from 18:9, and falls back to Width.
SmartAspectRatio::IncreaseType SmartAspectRatio::TypeFor(float a) const {
  IncreaseType type = IncreaseType::Width;
  for (const Aspect& e : aspects) {
    // A positive x over zero would be infinity, and the tolerance too, so the entry would match
    // every screen.
    if (e.y == 0) continue;
    const float r = static_cast<float>(e.x) / static_cast<float>(e.y);
    if (std::fabs(r - a) <= 0.01f * r) type = e.type;
  }
  return type;
}

float SmartAspectRatio::SizeFor(float s, float a, IncreaseType type) {
  if (a <= 0) return s;
  switch (type) {
    case IncreaseType::Half: return s * defaultAspect / (a + (defaultAspect - a) * 0.5f);
    case IncreaseType::Height: return s * defaultAspect / a;
    case IncreaseType::Width: break;
  }
  return s;
}

void SmartAspectRatio::awake() {
  camera_ = getComponent<eng::Camera>();
  if (!camera_) {
    eng::log::error("SmartAspectRatio: no camera on " + gameObject()->path());
    return;
  }
  ScreenFit::ClaimCamera(camera_.get());
  // Must be read before Fit() overwrites the camera's size. Refits start from this value, so they
  // do not compound: fitting 6.17 again at 4:3 with Half would give 7.05.
  authored_size_ = camera_->orthographicSize();
  Fit();
}

void SmartAspectRatio::Fit() {
  // The authored size stays -1 until awake() has found a camera, so a refit before that changes
  // nothing.
  if (!camera_ || authored_size_ <= 0) return;
  const float a = camera_->aspect();
  camera_->setOrthographicSize(SizeFor(authored_size_, a, TypeFor(a)));
}

// Only computes; the camera's size is left for the caller to set. A disabled fit counts as no fit.
float SmartAspectRatio::Fitted(const eng::Camera& camera, float authored) {
  const auto* fit = camera.gameObject()->getComponent<SmartAspectRatio>();
  if (!fit || !fit->isActiveAndEnabled()) return authored;
  const float a = camera.aspect();
  return SizeFor(authored, a, fit->TypeFor(a));
}

void SmartAspectRatio::onEnable() {
  // The handler holds a handle and not `this`, so a call that comes after the component is gone
  // does nothing.
  refit_.Listen(ScreenFit::OnCameraRefit(), [h = eng::Handle<SmartAspectRatio>(this)] {
    if (h) h->Fit();
  });
}

// Only later refits stop; the camera keeps the size it was last given.
void SmartAspectRatio::onDisable() { refit_.Stop(); }

// ---- BackgroundCover ----

namespace {
constexpr std::string_view kBackgroundArt = "Sprites/Backgrounds/";
// Every strip gets this name, by which CoverAll() recognises strips and does not walk into them.
constexpr const char* kStripName = "BackgroundCover";
}  // namespace

bool BackgroundCover::IsBackground(const eng::SpriteRenderer& renderer) {
  const eng::SpriteRef& sprite = renderer.sprite();
  // The sprite is tested first, so a renderer without one is simply not a background.
  return sprite && sprite->path().starts_with(kBackgroundArt) && renderer.sortingLayerName() == "Background";
}

// Walks the tree depth first. An object that already has a cover keeps it with its own modes, so a
// second walk adds nothing.
void BackgroundCover::CoverAll(eng::GameObject& root) {
  if (auto* renderer = root.getComponent<eng::SpriteRenderer>();
      renderer && IsBackground(*renderer) && !root.getComponent<BackgroundCover>())
    root.addComponent<BackgroundCover>();
  for (std::size_t i = 0; i < root.childCount(); ++i)
    if (eng::GameObject* child = root.child(i); child && child->name() != kStripName) CoverAll(*child);
}

void BackgroundCover::start() {
  source_ = getComponent<eng::SpriteRenderer>();
  Cover();
}

// Checked every frame because a pan or zoom of the camera does not raise the refit events.
void BackgroundCover::lateUpdate() { Cover(); }

// The strips are separate child objects, so removing only this component would otherwise leave
// them behind.
void BackgroundCover::onDestroy() {
  for (auto& strip : strips_)
    if (strip) eng::GameObject::destroy(strip->gameObject());
}

// Measures how far the view passes each edge, turns that into image pixels and rebuilds only when
// a strip must grow or the sprite has changed. Without a source, sprite or camera, the strips stay
// as they are.
void BackgroundCover::Cover() {
  eng::SpriteRenderer* source = source_.get();
  eng::Camera* camera = GetScreen::FindCamera();
  if (!source || !camera) return;
  const eng::SpriteRef& sprite = source->sprite();
  if (!sprite) return;
  // The reaches count pixels of the old image, so a new sprite starts again from zero.
  if (sprite != built_for_) {
    reach_ = {};
    under_ = 0;
  }
  // The visible area in the background's own units.
  const eng::Vec3 lo = GetScreen::MinWorld(*camera), hi = GetScreen::MaxWorld(*camera);
  // The limits start inverted so that the first corner replaces them all. All four corners are
  // needed because a rotated or mirrored background can make any of them the outermost.
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (eng::Vec3 corner : {eng::Vec3{lo.x, lo.y, 0}, eng::Vec3{lo.x, hi.y, 0}, eng::Vec3{hi.x, lo.y, 0}, eng::Vec3{hi.x, hi.y, 0}}) {
    const eng::Vec3 p = transform().inverseTransformPoint(corner);
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  const eng::Vec2 size = sprite->size(), pivot = sprite->pivot();
  // The pivot is a fraction of the size: a width of 19.2 with pivot 0.5 runs from -9.6 to 9.6.
  const float left = -pivot.x * size.x, bottom = -pivot.y * size.y;
  const float right = left + size.x, top = bottom + size.y;
  // A background wholly out of view needs nothing (a camera passing from one to the next).
  if (x1 <= left || x0 >= right || y1 <= bottom || y0 >= top) {
    // With the reaches just reset, building for a new sprite switches all strips off, so none
    // keeps showing the old image.
    if (sprite != built_for_) build();
    follow();
    return;
  }
  const SDL_Rect region = sprite->region();
  const float ppu = sprite->pixelsPerUnit();
  // The strips begin under the background, this many screen pixels inside its edges: where the
  // background's edge and a strip's meet within one screen pixel, the screen shows no seam.
  const float screen_pixel = std::max((x1 - x0) / static_cast<float>(std::max(1, eng::Screen::width())),
                                      (y1 - y0) / static_cast<float>(std::max(1, eng::Screen::height())));
  // If 1280x720 pixels show 19.2 x 10.8 units, a screen pixel is 0.015 units; at 100 image pixels
  // per unit, 3 * 0.015 * 100 = 4.5, rounded up to 5.
  const int under = std::max(1, static_cast<int>(std::ceil(kUnderScreenPixels * screen_pixel * ppu)));
  bool grow = sprite != built_for_;
  if (under > under_) {
    under_ = under;
    grow = true;
  }
  // A stretched line reaches any distance; a mirror no further than the image. Both ends reach
  // the same few screen pixels further than needed (the outer one past the screen's edge), and an
  // edge that the screen's edge comes within those pixels of needs its strip as well.
  auto pixels = [&](float beyond, int limit, Mode how) {
    const float beyond_px = beyond * ppu;
    // A negative value means the screen's edge lies inside the background; at `under_` pixels or
    // deeper no strip is needed.
    if (beyond_px <= -static_cast<float>(under_)) return 0;
    // One `under_` makes up for the part hidden beneath the background, the other reaches past the
    // screen's edge. With under_ 5, a gap of 240 pixels needs 250.
    const int px = std::max(0, static_cast<int>(std::ceil(beyond_px))) + 2 * under_;
    // Rounds up to whole steps (250 becomes 256), so a slow pan rebuilds once per step and not
    // every frame.
    const int stepped = (px + kStep - 1) / kStep * kStep;
    return how == Mode::Stretch ? stepped : std::min(limit, stepped);
  };
  // The order is left, bottom, right, top, and build() reads reach_ by the same indices.
  const std::array<int, 4> need{pixels(left - x0, region.w, sides), pixels(bottom - y0, region.h, ends),
                                pixels(x1 - right, region.w, sides), pixels(y1 - top, region.h, ends)};
  for (std::size_t i = 0; i < 4; ++i)
    if (need[i] > reach_[i]) {
      reach_[i] = need[i];
      grow = true;
    }
  if (grow) build();
  // Runs even without growth, since the background's tint, order or visibility may have changed.
  follow();
}

// Fills the eight places around the background, reusing existing strip objects. Cover() must have
// set reach_ and under_ first.
void BackgroundCover::build() {
  eng::SpriteRenderer* source = source_.get();
  if (!source || !source->sprite()) return;
  const eng::SpriteRef sprite = source->sprite();
  built_for_ = sprite;
  const SDL_Rect r = sprite->region();
  const eng::Vec2 size = sprite->size(), pivot = sprite->pivot();
  const float ppu = sprite->pixelsPerUnit();
  std::size_t k = 0;
  for (int iy = -1; iy <= 1; ++iy)
    for (int ix = -1; ix <= 1; ++ix) {
      if (ix == 0 && iy == 0) continue;
      // The slot is taken before any skip, so each one belongs to the same direction in every
      // build.
      auto& strip = strips_[k++];
      // The image side beside this local side: a flipped background shows its left edge on the right.
      const int sx = source->flipX() ? -ix : ix, sy = source->flipY() ? -iy : iy;
      // How far it reaches (image pixels), and that edge's part of the image (top-left origin): the
      // mirrored band, or the outermost line stretched over the whole reach.
      const int reach_x = ix < 0 ? reach_[0] : ix > 0 ? reach_[2] : r.w;
      const int reach_y = iy < 0 ? reach_[1] : iy > 0 ? reach_[3] : r.h;
      // A corner needs reach on both axes: with 256 on the left and 0 on top, the upper left strip
      // is switched off.
      if (reach_x <= 0 || reach_y <= 0) {
        if (strip) strip->gameObject()->setActive(false);
        continue;
      }
      // A stretched side takes a single line of pixels, and the scale set below spreads it over
      // the reach.
      const int w = sides == Mode::Stretch && ix != 0 ? 1 : reach_x, h = ends == Mode::Stretch && iy != 0 ? 1 : reach_y;
      // Image rows count downwards, so the bottom band starts at r.y + r.h - h. For a 1920 wide
      // region at x 0, a right band of 256 starts at 1664.
      const SDL_Rect part{sx > 0 ? r.x + r.w - w : r.x, sy < 0 ? r.y + r.h - h : r.y, w, h};
      // Hung from the edge it continues (a little under the background), reaching outwards.
      const eng::Vec2 hang{ix < 0 ? 1.0f : ix > 0 ? 0.0f : pivot.x, iy < 0 ? 1.0f : iy > 0 ? 0.0f : pivot.y};
      const float under = static_cast<float>(under_) / ppu;
      // With width 19.2, pivot 0.5 and 0.05 units under the edge, the left strip hangs at -9.55
      // and the right one at 9.55. Middle strips stay at 0 and share the background's pivot, so
      // they line up with it.
      const float px = ix < 0 ? -pivot.x * size.x + under : ix > 0 ? (1 - pivot.x) * size.x - under : 0;
      const float py = iy < 0 ? -pivot.y * size.y + under : iy > 0 ? (1 - pivot.y) * size.y - under : 0;
      if (!strip) {
        eng::GameObject* go = eng::GameObject::create(kStripName);
        go->setParent(gameObject(), false);
        strip = go->addComponent<eng::SpriteRenderer>();
      }
      eng::GameObject* go = strip->gameObject();
      // An earlier build may have switched this strip off.
      go->setActive(true);
      go->transform().setLocalPosition({px, py, 0});
      // A mirrored band has w equal to its reach and scale 1; a stretched line of one pixel with
      // reach 256 has scale 256.
      go->transform().setLocalScale({static_cast<float>(reach_x) / static_cast<float>(w), static_cast<float>(reach_y) / static_cast<float>(h), 1});
      strip->setSprite(std::make_shared<eng::Sprite>(sprite->name() + " edge", sprite->image(), part, hang, ppu));
      strip->setSortingLayerName(source->sortingLayerName());
      // Mirrored across the edge: the flip of a side strip is the opposite of the background's.
      strip->setFlipX(ix != 0 ? !source->flipX() : source->flipX());
      // The axes are handled separately, so a corner strip is flipped against the background on
      // both.
      strip->setFlipY(iy != 0 ? !source->flipY() : source->flipY());
    }
}

void BackgroundCover::follow() {
  eng::SpriteRenderer* source = source_.get();
  if (!source) return;
  for (auto& strip : strips_) {
    if (!strip) continue;
    strip->setEnabled(source->enabled());
    strip->setColor(source->color());
    // A background at order 5 puts its strips at -95.
    strip->setSortingOrder(source->sortingOrder() - kBehind);
  }
}

// ---- Alignment ----

void Alignment::start() { SetAlignment(); }

void Alignment::onEnable() {
  refit_.Listen(ScreenFit::OnLayoutRefit(), [h = eng::Handle<Alignment>(this)] {
    // Before start() has run, a refit is ignored, because start() does the first placement itself.
    if (h && h->hasStarted()) h->SetAlignment();
  });
}

void Alignment::onDisable() { refit_.Stop(); }

void Alignment::SetAlignment() {
  eng::Camera* camera = GetScreen::FindCamera();
  if (!camera) {
    eng::log::error("Alignment: no camera for " + gameObject()->path());
    return;
  }
  const eng::Vec3 p = transform().position();
  const eng::Vec3 c = camera->transform().position();
  const eng::Vec3 min = GetScreen::MinWorld(*camera), max = GetScreen::MaxWorld(*camera);
  float x = hAlign == hAlignment::left ? min.x : hAlign == hAlignment::center ? c.x : hAlign == hAlignment::right ? max.x : p.x;
  float y = vAlign == vAlignment::top ? max.y : vAlign == vAlignment::center ? c.y : vAlign == vAlignment::bottom ? min.y : p.y;
  // Relative offsets are factors. With the camera at the origin and a half width of 9.6, centre
  // with 0.5 gives 4.8 and left with 0.9 gives -8.64. Otherwise offsets are world units: left with
  // 1 gives -8.6.
  if (relative) {
    if (hAlign == hAlignment::center) x += std::fabs(max.x - c.x) * xOffset;
    else x *= xOffset;
    if (vAlign == vAlignment::center) y += std::fabs(max.y - c.y) * yOffset;
    else y *= yOffset;
  } else {
    x += xOffset;
    y += yOffset;
  }
  transform().setPosition({x, y, p.z});
}

// Inverts the relative centre case of SetAlignment(): x 4.8 in a half width of 9.6 becomes 0.5.
// SetAlignment() reads these offsets as fractions only when `relative` is true.
void Alignment::GetRelativePosition() {
  eng::Camera* camera = GetScreen::FindCamera();
  if (!camera) return;
  const eng::Vec3 p = transform().position();
  const eng::Vec3 c = camera->transform().position();
  const eng::Vec3 max = GetScreen::MaxWorld(*camera);
  hAlign = hAlignment::center;
  vAlign = vAlignment::center;
  // A view without extent would divide by zero, so the old offset stays.
  if (const float dx = std::fabs(max.x - c.x); dx != 0) xOffset = (p.x - c.x) / dx;
  if (const float dy = std::fabs(max.y - c.y); dy != 0) yOffset = (p.y - c.y) / dy;
}

// ---- EndlessRotation ----

void EndlessRotation::awake() { rotate_per_frame = eng::Quat::fromEuler(current_speed); }

// update() applies only the stored quaternion, so after awake() writing current_speed alone does
// not change the spin.
void EndlessRotation::setSpeed(eng::Vec3 s) {
  current_speed = s;
  rotate_per_frame = eng::Quat::fromEuler(current_speed);
}

// The step is not scaled by frame time: one degree per frame is 60 degrees a second at 60 frames a
// second.
void EndlessRotation::update() { transform().setLocalRotation(transform().localRotation() * rotate_per_frame); }

}  // namespace Zell

bool eng::FieldCodec<Zell::SmartAspectRatio::Aspect>::read(const nlohmann::json& j, Zell::SmartAspectRatio::Aspect& out,
                                                            LoadContext& ctx) {
  using Type = Zell::SmartAspectRatio::IncreaseType;
  // An array must have exactly three elements; any other length fails the object test below and
  // returns false.
  if (j.is_array() && j.size() == 3)
    return readNumber(j[0], out.x) && readNumber(j[1], out.y) && FieldCodec<Type>::read(j[2], out.type, ctx);
  if (!j.is_object()) return false;
  // A missing key leaves that member of `out` as it was. Each read stands before `&& ok`, so a
  // failed key does not keep the later ones from being read.
  bool ok = true;
  if (j.contains("x")) ok = readNumber(j["x"], out.x) && ok;
  if (j.contains("y")) ok = readNumber(j["y"], out.y) && ok;
  if (j.contains("type")) ok = FieldCodec<Type>::read(j["type"], out.type, ctx) && ok;
  return ok;
}

FB_COMPONENT(Zell::SmartAspectRatio, "SmartAspectRatio") { r.field("aspects", &Zell::SmartAspectRatio::aspects); }

FB_COMPONENT(Zell::Alignment, "Alignment") {
  r.field("relative", &Zell::Alignment::relative)
      .field("vAlign", &Zell::Alignment::vAlign)
      .field("hAlign", &Zell::Alignment::hAlign)
      .field("xOffset", &Zell::Alignment::xOffset)
      .field("yOffset", &Zell::Alignment::yOffset)
      .method("SetAlignment", &Zell::Alignment::SetAlignment)
      .method("GetRelativePosition", &Zell::Alignment::GetRelativePosition);
}

// Only the modes are fields; reaches and strips are worked out at run time.
FB_COMPONENT(Zell::BackgroundCover, "BackgroundCover") {
  r.field("sides", &Zell::BackgroundCover::sides).field("ends", &Zell::BackgroundCover::ends);
}

FB_COMPONENT(Zell::EndlessRotation, "EndlessRotation") { r.field("current_speed", &Zell::EndlessRotation::current_speed); }
