#pragma once
// Sprites: a region of an image with a pivot and a pixel density. Loaded by resource path
// "Sprites/<Family>/<name>" (a PNG, with an optional "<name>.json" beside it:
// {"pivot": [x, y] from the lower-left corner in 0..1, "ppu": 100, "border": [l, b, r, t]}).
// Images stay in memory as surfaces; textures are made per SDL renderer on first draw.

#include <SDL.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/render/Raster.h"

namespace eng {

// Pixels of one loaded image, shared by the sprites cut from it.
class SpriteImage {
 public:
  explicit SpriteImage(SDL_Surface* surface);
  // An ARGB8888 surface whose opacity is already known.
  SpriteImage(SDL_Surface* surface, bool opaque);
  ~SpriteImage();
  SpriteImage(const SpriteImage&) = delete;
  SpriteImage& operator=(const SpriteImage&) = delete;
  SDL_Surface* surface() const { return surface_; }
  int width() const { return surface_ ? surface_->w : 0; }
  int height() const { return surface_ ? surface_->h : 0; }
  // Every pixel fully opaque (drawn without blending when untinted).
  bool opaque() const { return opaque_; }
  // The texture for this renderer (made on first use, dropped with the renderer).
  SDL_Texture* texture(SDL_Renderer* renderer) const;
  // Whether `texture(renderer)` is made already (and whole).
  bool hasTexture(SDL_Renderer* renderer) const;
  // Makes the texture for this renderer a band of at most `rows` rows at a time, so that a big
  // image's copy can be spread over frames; true once it is whole. `texture()` finishes one made
  // in part.
  bool makeTextureRows(SDL_Renderer* renderer, int rows) const;
  // The pixels for our own drawing loops, with their reduced copies (made when first needed).
  const raster::Pyramid& pyramid() const;

 private:
  SDL_Surface* surface_;
  bool opaque_ = false;
  mutable SDL_Renderer* texture_owner_ = nullptr;
  mutable SDL_Texture* texture_ = nullptr;
  mutable std::uint64_t texture_generation_ = 0;
  mutable int texture_rows_ = 0;  // rows of the surface copied into the texture so far
  mutable std::unique_ptr<raster::Pyramid> pyramid_;
};

class Sprite {
 public:
  Sprite(std::string name, std::shared_ptr<SpriteImage> image, SDL_Rect region, Vec2 pivot, float ppu);

  const std::string& name() const { return name_; }
  // The resource path it was loaded from ("" for sprites made in code).
  const std::string& path() const { return path_; }
  const std::shared_ptr<SpriteImage>& image() const { return image_; }
  SDL_Rect region() const { return region_; }  // in image pixels, top-left origin
  Vec2 pivot() const { return pivot_; }         // 0..1 from the lower-left corner
  float pixelsPerUnit() const { return ppu_; }
  // Size in world units.
  Vec2 size() const { return {region_.w / ppu_, region_.h / ppu_}; }
  // Nine-slice borders in pixels (left, bottom, right, top); zero when the sprite has none.
  const float* border() const { return border_; }
  bool hasBorder() const { return border_[0] > 0 || border_[1] > 0 || border_[2] > 0 || border_[3] > 0; }

  // Draws the sprite onto the quad with these corners (output pixels, top-left origin; the image's
  // lower-left, upper-left, upper-right and lower-right corners) from a copy resampled for exactly
  // that scale, turn and mirroring, made once the same placement shape has been asked for twice in a
  // row (a sprite that keeps its look on screen while it moves). False when there is no such copy
  // yet: the caller draws the quad itself.
  bool drawResampled(SDL_Renderer* renderer, const SDL_FPoint corners[4], SDL_Color color) const;

  // Loads (and caches) a sprite by path. Accepts "Sprites/Family/name" or "Family/name".
  // nullptr, with an error logged once, when the image is missing or broken.
  static std::shared_ptr<const Sprite> load(std::string_view path);
  // A sprite over a surface made in code (takes ownership of the surface).
  static std::shared_ptr<const Sprite> fromSurface(std::string name, SDL_Surface* surface, Vec2 pivot = {0.5f, 0.5f},
                                                   float ppu = 100);
  // Decodes a PNG or JPEG image held in memory, e.g. a download. nullptr for bytes that are neither
  // or broken (the reason in `error` when given); nothing is cached.
  static std::shared_ptr<const Sprite> decode(std::string name, std::string_view bytes, std::string* error = nullptr,
                                              Vec2 pivot = {0.5f, 0.5f}, float ppu = 100);
  // Writes the sprite's whole image as a PNG file. False (reason in `error`) when it cannot.
  bool writePng(const std::string& file, std::string* error = nullptr) const;
  // A plain white square of 4x4 pixels (used by particles and images without a sprite).
  static const std::shared_ptr<const Sprite>& white();
  // A soft round white dot (default particle).
  static const std::shared_ptr<const Sprite>& dot();
  static void clearCache();
  // How many resampled copies are kept now (for all sprites).
  static std::size_t resampledCopies();
  // The resource paths of the sprites loaded so far, sorted.
  static std::vector<std::string> cachedPaths();
  // Starts decoding the image of a sprite path on a worker thread, so that its load finds it
  // decoded; false when there is nothing to do (loaded, missing, not an image, on its way).
  static bool prefetch(std::string_view path);
  // Prefetches every image a scene file (or any object tree) names, through its templates, except
  // the sprites it names on demand.
  static void prefetchNamedIn(const nlohmann::json& tree);
  // Every image prefetched and not loaded yet has been decoded.
  static bool prefetchesDone();
  // Makes the textures of the prefetched images decoded so far, until `budget_ms` have been spent
  // (at least one), so that the first frame of their scene finds them made; true when every one of
  // them has its texture. Nothing to make where the renderer's frames are drawn by our own pixel
  // loops (they read the images' pixels).
  static bool makePrefetchedTextures(SDL_Renderer* renderer, double budget_ms);
  // Forgets the sprites nobody holds any more (the scene that used them is gone) and any decode
  // ahead that no load took; the number of sprites let go.
  static std::size_t releaseUnused();
  // While parking is on (where loads are spread over frames: a real clock), the pixels and texture
  // of an image nothing holds any more are not freed at once but parked, and freed a few at a time
  // by freeParkedPixels (the pixel blocks themselves by a worker), so the frame that replaces a
  // scene does not free all of the old scene's images. Turning it off frees every parked one.
  static void setParkFreedPixels(bool on);
  // Frees parked pixels until `budget_ms` have been spent (at least one; all with a negative
  // budget); the number still parked.
  static std::size_t freeParkedPixels(double budget_ms);

 private:
  static void dropPrefetched();
  friend struct SpriteAccess;
  std::string name_, path_;
  std::shared_ptr<SpriteImage> image_;
  SDL_Rect region_;
  Vec2 pivot_;
  float ppu_;
  float border_[4] = {0, 0, 0, 0};
 public:
  ~Sprite();
  Sprite(const Sprite&) = delete;
  Sprite& operator=(const Sprite&) = delete;
};

using SpriteRef = std::shared_ptr<const Sprite>;

// A sprite a component shows only some of the time (one of several backgrounds, say). A scene file
// names it as {"onDemand": "Sprites/Family/name"}: it is not decoded while the scene loads (the
// scene's read does not decode it ahead either); `get()` loads it when it is needed, `prefetch()`
// starts decoding it on a worker.
struct SpriteOnDemand {
  std::string path;
  SpriteRef get() const { return path.empty() ? nullptr : Sprite::load(path); }
  bool prefetch() const { return Sprite::prefetch(path); }
  // The path a scene file's {"onDemand": ...} value names ("" for anything else).
  static std::string pathIn(const nlohmann::json& j);
};

// Textures made for a renderer are released when it goes away (engine shut-down).
void releaseSpriteTextures();

// A sprite field in a scene file is its resource path, or null.
template <>
struct FieldCodec<SpriteRef> {
  static bool read(const nlohmann::json& j, SpriteRef& out, LoadContext& ctx);
};
template <>
struct FieldCodec<SpriteOnDemand> {
  static bool read(const nlohmann::json& j, SpriteOnDemand& out, LoadContext& ctx);
};

}  // namespace eng
