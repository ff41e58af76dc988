#include "engine/render/Sprite.h"

#include <SDL_image.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "engine/core/JsonNumber.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Workers.h"
#include "engine/render/Draw.h"
#include "engine/render/PngDecode.h"

namespace eng {

namespace {
// An image file being decoded ahead of its first load: whoever claims it first (a worker, or the
// load that needs it before a worker got to it) decodes it; the others wait.
struct PendingImage {
  std::mutex mutex;
  std::condition_variable cv;
  std::atomic<bool> claimed{false};
  bool done = false;
  std::shared_ptr<SpriteImage> image;
  std::string error;
};

struct SpriteCache {
  std::map<std::string, SpriteRef, std::less<>> loaded;
  std::set<std::string, std::less<>> missing;  // logged once
  std::map<std::string, std::shared_ptr<PendingImage>> pending;  // by file; main thread only
  // The images in use, by file: two paths naming one file (with and without "Sprites/") share it.
  std::map<std::string, std::weak_ptr<SpriteImage>, std::less<>> images;
  // The file each path was found at (a scene's read and its build both look for it, and later
  // scenes name many of the same images): the files of a session stay where they are.
  std::map<std::string, std::filesystem::path, std::less<>> located;
};
SpriteCache& cache() {
  static SpriteCache c;
  return c;
}

SDL_Surface* toArgb(SDL_Surface* s) {
  if (!s) return nullptr;
  if (s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  return c;
}

std::shared_ptr<SpriteImage> decodeImage(const std::string& file, std::string& error) {
  // The game's own files take the quick way; any other kind of image the general one.
  if (file.ends_with(".png")) {
    png::Decoded quick = png::decodeFileArgb(file);
    if (quick.status == png::Status::Ok) return std::make_shared<SpriteImage>(quick.surface, quick.opaque);
  }
  SDL_Surface* surface = toArgb(IMG_Load(file.c_str()));
  if (!surface) {
    error = IMG_GetError();
    return nullptr;
  }
  return std::make_shared<SpriteImage>(surface);
}

void decodeInto(PendingImage& p, const std::string& file) {
  std::string error;
  auto image = decodeImage(file, error);
  // What the first draw would work out (where its rows have something), worked out here instead.
  if (image) image->pyramid().level(0);
  {
    std::lock_guard lock(p.mutex);
    p.image = std::move(image);
    p.error = std::move(error);
    p.done = true;
  }
  p.cv.notify_all();
}

// The decoded image of a file: the one decoded ahead when there is one, else decoded now.
std::shared_ptr<SpriteImage> takeImage(const std::string& file, std::string& error) {
  auto& c = cache();
  std::shared_ptr<PendingImage> p;
  if (auto it = c.pending.find(file); it != c.pending.end()) {
    p = std::move(it->second);
    c.pending.erase(it);
  }
  if (!p) return decodeImage(file, error);
  if (!p->claimed.exchange(true)) decodeInto(*p, file);
  std::unique_lock lock(p->mutex);
  p->cv.wait(lock, [&] { return p->done; });
  error = p->error;
  return std::move(p->image);
}

std::optional<std::filesystem::path> findImage(const std::string& path) {
  auto& located = cache().located;
  if (auto it = located.find(path); it != located.end()) return it->second;
  auto file = Resources::find(path, {".png"});
  if (!file && path.rfind("Sprites/", 0) != 0) file = Resources::find("Sprites/" + path, {".png"});
  if (file) located.emplace(path, *file);
  return file;
}
}  // namespace

SpriteImage::SpriteImage(SDL_Surface* surface) : surface_(surface) {
  if (!surface_ || surface_->format->format != SDL_PIXELFORMAT_ARGB8888) return;
  const auto* px = static_cast<const Uint32*>(surface_->pixels);
  int pitch = surface_->pitch / 4;
  opaque_ = true;
  for (int y = 0; y < surface_->h && opaque_; ++y)
    for (int x = 0; x < surface_->w; ++x)
      if ((px[y * pitch + x] >> 24) != 0xFF) {
        opaque_ = false;
        break;
      }
}

SpriteImage::SpriteImage(SDL_Surface* surface, bool opaque) : surface_(surface), opaque_(opaque) {}

namespace {
// The pixels of images gone, waiting to be freed (main thread only).
struct ParkedPixels {
  SDL_Surface* surface;
  SDL_Texture* texture;
  std::uint64_t texture_generation;
};
bool park_freed_pixels = false;
std::vector<ParkedPixels>& parkedPixels() {
  static std::vector<ParkedPixels> parked;
  return parked;
}
void freePixels(const ParkedPixels& p) {
  if (p.texture && p.texture_generation == draw::rendererGeneration()) SDL_DestroyTexture(p.texture);
  if (!p.surface) return;
  // While parking is on, a surface's own pixel block (the costly part: its pages go back to the
  // system) is freed by a worker; the surface itself here.
  if (park_freed_pixels && p.surface->pixels && p.surface->refcount == 1 &&
      !(p.surface->flags & (SDL_PREALLOC | SDL_RLEACCEL))) {
    void* pixels = p.surface->pixels;
    const bool aligned = (p.surface->flags & SDL_SIMD_ALIGNED) != 0;
    p.surface->pixels = nullptr;
    p.surface->flags |= SDL_PREALLOC;  // the surface no longer owns them
    Workers::submit([pixels, aligned] {
      if (aligned) SDL_SIMDFree(pixels);
      else SDL_free(pixels);
    });
  }
  SDL_FreeSurface(p.surface);
}
}  // namespace

SpriteImage::~SpriteImage() {
  const ParkedPixels pixels{surface_, texture_, texture_generation_};
  if (park_freed_pixels) parkedPixels().push_back(pixels);
  else freePixels(pixels);
}

SDL_Texture* SpriteImage::texture(SDL_Renderer* renderer) const {
  if (!surface_ || !renderer) return nullptr;
  if (texture_ && texture_owner_ == renderer && texture_generation_ == draw::rendererGeneration()) {
    if (texture_rows_ < surface_->h) makeTextureRows(renderer, surface_->h);
    return texture_;
  }
  if (texture_ && texture_generation_ == draw::rendererGeneration()) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTextureFromSurface(renderer, surface_);
  texture_owner_ = renderer;
  texture_generation_ = draw::rendererGeneration();
  texture_rows_ = surface_->h;
  if (texture_) SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
  else log::error(std::string("Sprite: cannot make a texture: ") + SDL_GetError());
  return texture_;
}

bool SpriteImage::hasTexture(SDL_Renderer* renderer) const {
  return texture_ && texture_owner_ == renderer && texture_generation_ == draw::rendererGeneration() && surface_ &&
         texture_rows_ >= surface_->h;
}

bool SpriteImage::makeTextureRows(SDL_Renderer* renderer, int rows) const {
  if (!surface_ || !renderer) return true;
  if (hasTexture(renderer)) return true;
  const bool ours = texture_ && texture_owner_ == renderer && texture_generation_ == draw::rendererGeneration();
  if (!ours) {
    // Only our own pixel format is copied in bands; any other is converted whole.
    if (surface_->format->format != SDL_PIXELFORMAT_ARGB8888) {
      texture(renderer);
      return true;
    }
    if (texture_ && texture_generation_ == draw::rendererGeneration()) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, surface_->w, surface_->h);
    texture_owner_ = renderer;
    texture_generation_ = draw::rendererGeneration();
    texture_rows_ = 0;
    if (!texture_) {
      log::error(std::string("Sprite: cannot make a texture: ") + SDL_GetError());
      texture_rows_ = surface_->h;
      return true;
    }
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
  }
  const int n = std::clamp(rows, 1, surface_->h - texture_rows_);
  const SDL_Rect band{0, texture_rows_, surface_->w, n};
  const auto* first = static_cast<const unsigned char*>(surface_->pixels) +
                      static_cast<std::ptrdiff_t>(texture_rows_) * surface_->pitch;
  if (SDL_UpdateTexture(texture_, &band, first, surface_->pitch) != 0)
    log::error(std::string("Sprite: cannot fill a texture: ") + SDL_GetError());
  texture_rows_ += n;
  return texture_rows_ >= surface_->h;
}

const raster::Pyramid& SpriteImage::pyramid() const {
  if (!pyramid_) pyramid_ = std::make_unique<raster::Pyramid>(surface_, opaque_);
  return *pyramid_;
}

Sprite::Sprite(std::string name, std::shared_ptr<SpriteImage> image, SDL_Rect region, Vec2 pivot, float ppu)
    : name_(std::move(name)), image_(std::move(image)), region_(region), pivot_(pivot), ppu_(ppu > 0 ? ppu : 100) {}

namespace {
// Resampled copies of sprites, shared by every renderer that shows a sprite the same way.
struct ResampleKey {
  const Sprite* sprite;
  std::array<int, 4> shape;
  bool operator<(const ResampleKey& o) const {
    if (sprite != o.sprite) return sprite < o.sprite;
    return shape < o.shape;
  }
};
struct Resampled {
  int w = 0, h = 0;
  float ox = 0, oy = 0;  // the bounding box's corner relative to the upper-left image corner
  bool opaque = false;
  // Kept as our own pixels when the frame goes into a surface, else as a texture of the renderer.
  std::shared_ptr<const raster::Stamp> stamp;
  SDL_Texture* texture = nullptr;
  SDL_Renderer* owner = nullptr;
  std::uint64_t generation = 0;
  std::uint64_t last_frame = 0;
  int frames_drawn = 0;
};
// A shape without a copy yet: the frame it was last asked for, and in how many frames in a row.
struct Asked {
  std::uint64_t last_frame = 0;
  int streak = 0;
};
// How long a sprite's shape must be held before it gets a copy: two frames, longer for a sprite
// whose copies went unused (one that moves by small steps, holding a shape now and then).
struct Habit {
  ResampleKey last_copy{nullptr, {0, 0, 0, 0}};
  int patience = 2;
};
constexpr int kMaxPatience = 64;
struct ResampleCache {
  std::map<ResampleKey, Resampled> entries;
  std::map<ResampleKey, Asked> asked;
  std::map<const Sprite*, Habit> habits;
  std::size_t bytes = 0;
};
ResampleCache& resampleCache() {
  static ResampleCache c;
  return c;
}
constexpr std::size_t kResampleBudget = 96u << 20;  // bytes of resampled pixels kept

void dropEntry(ResampleCache& c, std::map<ResampleKey, Resampled>::iterator it) {
  if (it->second.texture && it->second.generation == draw::rendererGeneration()) SDL_DestroyTexture(it->second.texture);
  c.bytes -= static_cast<std::size_t>(it->second.w) * static_cast<std::size_t>(it->second.h) * 4;
  c.entries.erase(it);
}
}  // namespace

Sprite::~Sprite() {
  auto& c = resampleCache();
  auto lo = c.entries.lower_bound({this, {INT_MIN, INT_MIN, INT_MIN, INT_MIN}});
  while (lo != c.entries.end() && lo->first.sprite == this) dropEntry(c, lo++);
  auto a = c.asked.lower_bound({this, {INT_MIN, INT_MIN, INT_MIN, INT_MIN}});
  while (a != c.asked.end() && a->first.sprite == this) a = c.asked.erase(a);
  c.habits.erase(this);
}

std::size_t Sprite::resampledCopies() { return resampleCache().entries.size(); }

bool Sprite::drawResampled(SDL_Renderer* renderer, const SDL_FPoint corners[4], SDL_Color color) const {
  if (!renderer || !image_->surface() || region_.w <= 0 || region_.h <= 0 || draw::caching() == draw::Caching::Off)
    return false;
  // The image's upper-left corner is snapped to a whole pixel, so the copy only depends on the shape.
  SDL_FPoint p1{std::round(corners[1].x), std::round(corners[1].y)};
  SDL_FPoint ex{(corners[2].x - corners[1].x) / static_cast<float>(region_.w),
                (corners[2].y - corners[1].y) / static_cast<float>(region_.w)};
  SDL_FPoint ey{(corners[0].x - corners[1].x) / static_cast<float>(region_.h),
                (corners[0].y - corners[1].y) / static_cast<float>(region_.h)};
  auto q = [](float v) { return static_cast<int>(std::lround(v * 4096.0f)); };
  std::array<int, 4> key{q(ex.x), q(ex.y), q(ey.x), q(ey.y)};
  // Corners relative to the upper-left one, and their bounding box.
  float xs[4], ys[4];
  for (int i = 0; i < 4; ++i) {
    xs[i] = corners[i].x - corners[1].x;
    ys[i] = corners[i].y - corners[1].y;
  }
  float minx = std::floor(*std::min_element(xs, xs + 4) + 1e-3f), maxx = std::ceil(*std::max_element(xs, xs + 4) - 1e-3f);
  float miny = std::floor(*std::min_element(ys, ys + 4) + 1e-3f), maxy = std::ceil(*std::max_element(ys, ys + 4) - 1e-3f);
  int w = static_cast<int>(maxx - minx), h = static_cast<int>(maxy - miny);
  if (w <= 0 || h <= 0 || static_cast<long>(w) * h > 4096L * 4096L) return false;
  std::uint64_t gen = draw::rendererGeneration(), frame = draw::frameNumber();
  auto& cache = resampleCache();
  ResampleKey rk{this, key};
  auto it = cache.entries.find(rk);
  if (it != cache.entries.end() && (it->second.owner != renderer || it->second.generation != gen ||
                                  (it->second.stamp && !draw::hasPixelTarget(renderer)))) {
    dropEntry(cache, it);
    it = cache.entries.end();
  }
  if (it == cache.entries.end()) {
    // Made once the same shape has been asked for in as many frames in a row as the sprite's
    // patience asks.
    Habit& habit = cache.habits[this];
    if (draw::caching() != draw::Caching::Eager) {
      Asked& a = cache.asked[rk];
      if (a.last_frame != frame) {
        a.streak = a.last_frame + 1 == frame ? a.streak + 1 : 1;
        a.last_frame = frame;
      }
      if (a.streak < habit.patience) {
        if (cache.asked.size() > 4096) cache.asked.clear();
        return false;
      }
      cache.asked.erase(rk);
      // The sprite's copy before this one: drawn for a while, or wasted?
      if (auto last = cache.entries.find(habit.last_copy); habit.last_copy.sprite == this) {
        bool used = last != cache.entries.end() && last->second.frames_drawn >= 3;
        habit.patience = used ? std::max(2, habit.patience / 2) : std::min(kMaxPatience, habit.patience * 2);
      }
    }
    std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    // Keep within the budget: the copies not drawn for the longest time go first.
    while (cache.bytes + bytes > kResampleBudget && !cache.entries.empty()) {
      auto oldest = cache.entries.begin();
      for (auto e = cache.entries.begin(); e != cache.entries.end(); ++e)
        if (e->second.last_frame < oldest->second.last_frame) oldest = e;
      if (oldest->second.last_frame >= frame) break;  // everything is on screen now
      dropEntry(cache, oldest);
    }
    if (cache.bytes + bytes > kResampleBudget) return false;
    bool upright = key[1] == 0 && key[2] == 0;
    // Drawn by the same loops as a direct draw (so a sprite looks the same before and after it has
    // a copy), with the upper-left corner on a whole pixel.
    SDL_FPoint rel[4];
    for (int i = 0; i < 4; ++i) rel[i] = {xs[i] - minx, ys[i] - miny};
    auto stamp = std::make_shared<raster::Stamp>(w, h);
    Resampled r;
    if (draw::hasPixelTarget(renderer)) {
      // Made with the frame's other pixel draws, before they are drawn.
      draw::makeStamp(renderer, stamp, image_->pyramid(), region_, rel);
      r.stamp = std::move(stamp);
    } else {
      raster::drawQuad(stamp->target(), image_->pyramid(), region_, rel, SDL_Color{255, 255, 255, 255},
                       raster::Mode::Replace);
      SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Uint32*>(stamp->pixels()), w, h, 32, w * 4,
                                                             SDL_PIXELFORMAT_ARGB8888);
      if (!surf) return false;
      r.texture = SDL_CreateTextureFromSurface(renderer, surf);
      SDL_FreeSurface(surf);
      if (!r.texture) return false;
      SDL_SetTextureBlendMode(r.texture, SDL_BLENDMODE_BLEND);
    }
    r.w = w;
    r.h = h;
    r.ox = minx;
    r.oy = miny;
    // Upright whole-pixel copies of an opaque image are opaque too.
    r.opaque = upright && image_->opaque() && std::fabs(xs[3] - std::round(xs[3])) < 1e-3f &&
               std::fabs(ys[0] - std::round(ys[0])) < 1e-3f;
    r.owner = renderer;
    r.generation = gen;
    cache.bytes += bytes;
    it = cache.entries.emplace(rk, std::move(r)).first;
    habit.last_copy = rk;
  }
  Resampled* hit = &it->second;
  if (hit->last_frame != frame) ++hit->frames_drawn;
  hit->last_frame = frame;
  int dx = static_cast<int>(p1.x + hit->ox), dy = static_cast<int>(p1.y + hit->oy);
  if (hit->stamp) {
    draw::drawStamp(renderer, hit->stamp, dx, dy, color);
    return true;
  }
  SDL_Rect dst{dx, dy, hit->w, hit->h};
  SDL_SetTextureColorMod(hit->texture, color.r, color.g, color.b);
  SDL_SetTextureAlphaMod(hit->texture, color.a);
  bool plain = hit->opaque && color.a == 255;
  if (plain) SDL_SetTextureBlendMode(hit->texture, SDL_BLENDMODE_NONE);
  draw::rendererDraws(renderer);
  SDL_RenderCopy(renderer, hit->texture, nullptr, &dst);
  if (plain) SDL_SetTextureBlendMode(hit->texture, SDL_BLENDMODE_BLEND);
  return true;
}

SpriteRef Sprite::load(std::string_view path_in) {
  std::string path(path_in);
  if (path.empty()) return nullptr;
  auto& c = cache();
  if (auto it = c.loaded.find(path); it != c.loaded.end()) return it->second;
  if (c.missing.count(path)) return nullptr;

  auto file = findImage(path);
  if (!file) {
    log::error("Sprite: no image for \"" + path + "\"");
    c.missing.insert(path);
    return nullptr;
  }
  std::string error;
  std::shared_ptr<SpriteImage> image = c.images[file->string()].lock();
  if (!image) image = takeImage(file->string(), error);
  if (!image) {
    log::error("Sprite: cannot read " + file->string() + ": " + error);
    c.missing.insert(path);
    return nullptr;
  }
  Vec2 pivot{0.5f, 0.5f};
  float ppu = 100;
  float border[4] = {0, 0, 0, 0};
  auto sidecar = file->parent_path() / (file->stem().string() + ".json");
  std::error_code ec;
  if (std::filesystem::is_regular_file(sidecar, ec)) {
    std::ifstream in(sidecar);
    auto j = nlohmann::json::parse(in, nullptr, false);
    {
      if (j.is_object()) {
        // Numbers that do not fit a float, or are not finite, keep the defaults.
        Vec2 read_pivot;
        if (auto p = j.find("pivot"); p != j.end() && p->is_array() && p->size() == 2 &&
                                      readNumber((*p)[0], read_pivot.x) && readNumber((*p)[1], read_pivot.y))
          pivot = read_pivot;
        if (float v = 0; j.contains("ppu") && readNumber(j["ppu"], v) && v > 0) ppu = v;
        if (auto p = j.find("border"); p != j.end() && p->is_array() && p->size() == 4)
          for (int i = 0; i < 4; ++i)
            if (float v = 0; readNumber((*p)[i], v)) border[i] = std::max(0.0f, v);
      } else {
        log::warning("Sprite: " + sidecar.string() + " is not an object; using the defaults");
      }
    }
  }
  std::string name = file->stem().string();
  auto sprite = std::make_shared<Sprite>(name, image, SDL_Rect{0, 0, image->width(), image->height()}, pivot, ppu);
  sprite->path_ = path;
  for (int i = 0; i < 4; ++i) sprite->border_[i] = border[i];
  c.loaded[path] = sprite;
  c.images[file->string()] = image;
  return sprite;
}

SpriteRef Sprite::fromSurface(std::string name, SDL_Surface* surface, Vec2 pivot, float ppu) {
  surface = toArgb(surface);
  if (!surface) return nullptr;
  auto image = std::make_shared<SpriteImage>(surface);
  return std::make_shared<Sprite>(std::move(name), image, SDL_Rect{0, 0, surface->w, surface->h}, pivot, ppu);
}

namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::string_view kJpegSignature("\xff\xd8\xff", 3);

// A PNG whose chunk lengths run past the end of the bytes is refused before it reaches the decoder:
// from memory, the decoder can warn about such a chunk for ever instead of failing.
bool pngChunksFit(std::string_view bytes, std::string* error) {
  std::size_t at = kPngSignature.size();
  while (at < bytes.size()) {
    if (bytes.size() - at < 12) {
      if (error) *error = "broken PNG: a chunk header runs past the end";
      return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    const std::uint32_t length = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                 (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
    const std::string_view type = bytes.substr(at + 4, 4);
    if (length > bytes.size() - at - 12) {
      if (error) *error = "broken PNG: chunk " + std::string(type) + " runs past the end";
      return false;
    }
    at += 12 + std::size_t{length};
    if (type == "IEND") return true;
  }
  if (error) *error = "broken PNG: no end chunk";
  return false;
}

}  // namespace

SpriteRef Sprite::decode(std::string name, std::string_view bytes, std::string* error, Vec2 pivot, float ppu) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    if (error) *error = bytes.empty() ? "no bytes" : "too many bytes";
    return nullptr;
  }
  // Bytes from outside are decoded only as PNG or JPEG, by their signature: the decoders of other
  // formats trust sizes in their headers and can ask for gigabytes.
  const char* type = nullptr;
  if (bytes.starts_with(kPngSignature)) {
    if (!pngChunksFit(bytes, error)) return nullptr;
    type = "PNG";
  } else if (bytes.starts_with(kJpegSignature)) {
    type = "JPG";
  } else {
    if (error) *error = "not a PNG or JPEG image";
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_Surface* surface = rw ? IMG_LoadTyped_RW(rw, 1, type) : nullptr;
  if (!surface) {
    if (error) *error = IMG_GetError();
    return nullptr;
  }
  return fromSurface(std::move(name), surface, pivot, ppu);
}

bool Sprite::writePng(const std::string& file, std::string* error) const {
  SDL_Surface* surface = image_ ? image_->surface() : nullptr;
  if (!surface) {
    if (error) *error = "no image";
    return false;
  }
  if (IMG_SavePNG(surface, file.c_str()) != 0) {
    if (error) *error = IMG_GetError();
    return false;
  }
  return true;
}

const SpriteRef& Sprite::white() {
  static SpriteRef s = [] {
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(surf, nullptr, 0xFFFFFFFF);
    return fromSurface("White", surf, {0.5f, 0.5f}, 4);
  }();
  return s;
}

const SpriteRef& Sprite::dot() {
  static SpriteRef s = [] {
    const int n = 32;
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_ARGB8888);
    auto* px = static_cast<Uint32*>(surf->pixels);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
        float d = std::sqrt(dx * dx + dy * dy);
        float a = std::clamp((1.0f - d) * 3.0f, 0.0f, 1.0f);
        px[y * (surf->pitch / 4) + x] = (static_cast<Uint32>(a * 255) << 24) | 0xFFFFFF;
      }
    return fromSurface("Dot", surf, {0.5f, 0.5f}, static_cast<float>(n));
  }();
  return s;
}

void Sprite::clearCache() {
  dropPrefetched();
  cache().loaded.clear();
  cache().missing.clear();
  cache().images.clear();
  cache().located.clear();
}

namespace {
// A decode ahead registered and not started yet.
struct QueuedDecode {
  std::string file;
  std::uintmax_t bytes;
  std::shared_ptr<PendingImage> pending;
};

// Registers a decode ahead of the image a path names; nothing when there is nothing to do (loaded,
// missing, not an image, on its way or in use).
std::optional<QueuedDecode> queueDecode(const std::string& path) {
  auto& c = cache();
  if (path.empty() || c.loaded.contains(path) || c.missing.contains(path)) return std::nullopt;
  auto file = findImage(path);
  if (!file) return std::nullopt;
  std::string key = file->string();
  if (c.pending.contains(key)) return std::nullopt;
  if (auto it = c.images.find(key); it != c.images.end() && !it->second.expired()) return std::nullopt;  // in use
  static const bool png_ready = (IMG_Init(IMG_INIT_PNG), true);  // the loader's set-up stays on this thread
  (void)png_ready;
  auto p = std::make_shared<PendingImage>();
  c.pending.emplace(key, p);
  std::error_code ec;
  std::uintmax_t bytes = std::filesystem::file_size(*file, ec);
  return QueuedDecode{std::move(key), ec ? 0 : bytes, std::move(p)};
}

// Hands the decodes to the workers, the biggest files first: a scene's images are all decoded
// soonest when the longest decodes do not start last.
void startDecodes(std::vector<QueuedDecode>& queued) {
  std::stable_sort(queued.begin(), queued.end(),
                   [](const QueuedDecode& a, const QueuedDecode& b) { return a.bytes > b.bytes; });
  std::vector<std::function<void()>> jobs;
  jobs.reserve(queued.size());
  for (auto& q : queued)
    jobs.emplace_back([p = std::move(q.pending), file = std::move(q.file)] {
      if (!p->claimed.exchange(true)) decodeInto(*p, file);
    });
  Workers::submitAll(std::move(jobs));
}
}  // namespace

bool Sprite::prefetch(std::string_view path) {
  auto q = queueDecode(std::string(path));
  if (!q) return false;
  std::vector<QueuedDecode> one;
  one.push_back(std::move(*q));
  startDecodes(one);
  return true;
}

void Sprite::prefetchNamedIn(const nlohmann::json& tree) {
  std::set<std::string> templates_seen;
  std::vector<QueuedDecode> queued;
  std::function<void(const nlohmann::json&, int)> walk = [&](const nlohmann::json& j, int depth) {
    if (j.is_object()) {
      for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key == "template" && it->is_string() && depth < 8) {
          if (templates_seen.insert(it->get<std::string>()).second)
            if (auto t = Resources::loadTemplate(it->get<std::string>())) walk(t->tree(), depth + 1);
          continue;
        }
        // Object names and paths, references and types never name images; sprites named on
        // demand are decoded when they are needed.
        if (key == "ref" || key == "path" || key == "name" || key == "type" || key == "onDemand") continue;
        walk(*it, depth);
      }
    } else if (j.is_array()) {
      for (const auto& v : j) walk(v, depth);
    } else if (j.is_string()) {
      const std::string& s = j.get_ref<const std::string&>();
      if (s.find('/') != std::string::npos && s.size() < 200)
        if (auto q = queueDecode(s)) queued.push_back(std::move(*q));
    }
  };
  walk(tree, 0);
  startDecodes(queued);
}

bool Sprite::prefetchesDone() {
  for (auto& [file, p] : cache().pending) {
    std::lock_guard lock(p->mutex);
    if (!p->done) return false;
  }
  return true;
}

bool Sprite::makePrefetchedTextures(SDL_Renderer* renderer, double budget_ms) {
  // Frames drawn by our own pixel loops read the images' pixels: their sprites need no textures
  // (one drawn another way still makes its own when it comes to it).
  if (!renderer || draw::hasPixelTarget(renderer)) return true;
  const auto start = std::chrono::steady_clock::now();
  bool all = true;
  int made = 0;
  for (auto& [file, p] : cache().pending) {
    std::shared_ptr<SpriteImage> image;
    {
      std::lock_guard lock(p->mutex);
      if (p->done) image = p->image;
    }
    if (!image) {
      all = false;
      continue;
    }
    // A band of rows at a time, so that one big image does not take a frame's whole time.
    constexpr int kRowsPerBand = 64;
    bool whole = image->hasTexture(renderer);
    while (!whole) {
      if (made > 0 &&
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() >= budget_ms)
        return false;
      whole = image->makeTextureRows(renderer, kRowsPerBand);
      ++made;
    }
  }
  return all;
}

void Sprite::setParkFreedPixels(bool on) {
  park_freed_pixels = on;
  if (!on) freeParkedPixels(-1);
}

std::size_t Sprite::freeParkedPixels(double budget_ms) {
  auto& parked = parkedPixels();
  const auto start = std::chrono::steady_clock::now();
  std::size_t freed = 0;
  while (freed < parked.size()) {
    if (freed > 0 && budget_ms >= 0 &&
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() >= budget_ms)
      break;
    freePixels(parked[freed++]);
  }
  parked.erase(parked.begin(), parked.begin() + static_cast<std::ptrdiff_t>(freed));
  return parked.size();
}

std::size_t Sprite::releaseUnused() {
  auto& c = cache();
  std::size_t released = 0;
  for (auto it = c.loaded.begin(); it != c.loaded.end();) {
    if (it->second.use_count() == 1) {
      it = c.loaded.erase(it);
      ++released;
    } else {
      ++it;
    }
  }
  std::erase_if(c.images, [](const auto& entry) { return entry.second.expired(); });
  dropPrefetched();
  return released;
}

void Sprite::dropPrefetched() {
  auto pending = std::move(cache().pending);
  cache().pending.clear();
  for (auto& entry : pending) {
    auto& p = entry.second;  // not a structured binding: clang 14 cannot capture those
    if (!p->claimed.exchange(true)) continue;  // not started: the worker will find it claimed
    std::unique_lock lock(p->mutex);
    p->cv.wait(lock, [&] { return p->done; });
  }
}

std::vector<std::string> Sprite::cachedPaths() {
  std::vector<std::string> out;
  for (auto& [path, sprite] : cache().loaded) out.push_back(path);
  return out;
}

void releaseSpriteTextures() { draw::bumpRendererGeneration(); }

bool FieldCodec<SpriteRef>::read(const nlohmann::json& j, SpriteRef& out, LoadContext& ctx) {
  if (j.is_null()) {
    out = nullptr;
    return true;
  }
  if (!j.is_string()) return false;
  std::string path = j.get<std::string>();
  out = Sprite::load(path);
  if (!out) ctx.problem("sprite \"" + path + "\" is missing");
  return true;
}

std::string SpriteOnDemand::pathIn(const nlohmann::json& j) {
  if (!j.is_object()) return "";
  auto it = j.find("onDemand");
  return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

bool FieldCodec<SpriteOnDemand>::read(const nlohmann::json& j, SpriteOnDemand& out, LoadContext& ctx) {
  if (j.is_null()) {
    out.path.clear();
    return true;
  }
  out.path = SpriteOnDemand::pathIn(j);
  if (out.path.empty()) return false;
  // Not decoded now, but a missing image is a fault of the file now.
  if (!cache().loaded.contains(out.path) && !findImage(out.path)) ctx.problem("sprite \"" + out.path + "\" is missing");
  return true;
}

}  // namespace eng
