#include "engine/render/Sprite.h"

#include <SDL_image.h>

#include <fstream>
#include <map>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/Draw.h"

namespace eng {

namespace {
struct SpriteCache {
  std::map<std::string, SpriteRef, std::less<>> loaded;
  std::set<std::string, std::less<>> missing;  // logged once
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

SpriteImage::~SpriteImage() {
  if (texture_ && texture_generation_ == draw::rendererGeneration()) SDL_DestroyTexture(texture_);
  if (surface_) SDL_FreeSurface(surface_);
}

SDL_Texture* SpriteImage::texture(SDL_Renderer* renderer) const {
  if (!surface_ || !renderer) return nullptr;
  if (texture_ && texture_owner_ == renderer && texture_generation_ == draw::rendererGeneration()) return texture_;
  if (texture_ && texture_generation_ == draw::rendererGeneration()) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTextureFromSurface(renderer, surface_);
  texture_owner_ = renderer;
  texture_generation_ = draw::rendererGeneration();
  if (texture_) SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
  else log::error(std::string("Sprite: cannot make a texture: ") + SDL_GetError());
  return texture_;
}

Sprite::Sprite(std::string name, std::shared_ptr<SpriteImage> image, SDL_Rect region, Vec2 pivot, float ppu)
    : name_(std::move(name)), image_(std::move(image)), region_(region), pivot_(pivot), ppu_(ppu > 0 ? ppu : 100) {}

Sprite::~Sprite() {
  for (auto& sc : scaled_)
    if (sc.texture && sc.generation == draw::rendererGeneration()) SDL_DestroyTexture(sc.texture);
}

namespace {
// Resamples a region of an ARGB surface to w x h with premultiplied averaging (no dark fringes).
SDL_Surface* resample(SDL_Surface* src, SDL_Rect reg, int w, int h) {
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!dst) return nullptr;
  const auto* sp = static_cast<const Uint32*>(src->pixels);
  int spitch = src->pitch / 4;
  auto* dp = static_cast<Uint32*>(dst->pixels);
  int dpitch = dst->pitch / 4;
  float sx = static_cast<float>(reg.w) / w, sy = static_cast<float>(reg.h) / h;
  int kx = std::clamp(static_cast<int>(std::ceil(sx)), 1, 4), ky = std::clamp(static_cast<int>(std::ceil(sy)), 1, 4);
  auto texel = [&](int x, int y, float acc[4], float wgt) {
    x = std::clamp(x, 0, reg.w - 1);
    y = std::clamp(y, 0, reg.h - 1);
    Uint32 p = sp[(reg.y + y) * spitch + reg.x + x];
    float a = static_cast<float>(p >> 24) / 255.0f * wgt;
    acc[0] += a;
    acc[1] += static_cast<float>((p >> 16) & 0xFF) * a;
    acc[2] += static_cast<float>((p >> 8) & 0xFF) * a;
    acc[3] += static_cast<float>(p & 0xFF) * a;
  };
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      float acc[4] = {0, 0, 0, 0};
      for (int b = 0; b < ky; ++b)
        for (int a = 0; a < kx; ++a) {
          // Bilinear sample at evenly spread points of the pixel's footprint.
          float fx = (i + (a + 0.5f) / kx) * sx - 0.5f, fy = (j + (b + 0.5f) / ky) * sy - 0.5f;
          int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
          float tx = fx - x0, ty = fy - y0;
          texel(x0, y0, acc, (1 - tx) * (1 - ty));
          texel(x0 + 1, y0, acc, tx * (1 - ty));
          texel(x0, y0 + 1, acc, (1 - tx) * ty);
          texel(x0 + 1, y0 + 1, acc, tx * ty);
        }
      float n = static_cast<float>(kx * ky);
      float a = acc[0] / n;
      Uint32 out = 0;
      if (a > 0) {
        auto ch = [&](float v) { return static_cast<Uint32>(std::clamp(v / acc[0], 0.0f, 255.0f) + 0.5f); };
        out = (static_cast<Uint32>(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f) << 24) | (ch(acc[1]) << 16) |
              (ch(acc[2]) << 8) | ch(acc[3]);
      }
      dp[j * dpitch + i] = out;
    }
  return dst;
}
}  // namespace

SDL_Texture* Sprite::textureForSize(SDL_Renderer* renderer, int w, int h, SDL_Rect& source) const {
  source = region_;
  SDL_Texture* full = image_->texture(renderer);
  if (!full || w <= 0 || h <= 0 || (w == region_.w && h == region_.h) || w > 4096 || h > 4096) return full;
  std::uint64_t gen = draw::rendererGeneration();
  for (auto& sc : scaled_) {
    if (sc.texture && sc.w == w && sc.h == h && sc.owner == renderer && sc.generation == gen) {
      sc.used = ++use_counter_;
      source = {0, 0, w, h};
      return sc.texture;
    }
  }
  if (miss_w_ != w || miss_h_ != h) {
    miss_w_ = w;
    miss_h_ = h;
    return full;
  }
  // Second request in a row for this size: make the copy, in the least recently used slot.
  Scaled* slot = &scaled_[0];
  for (auto& sc : scaled_)
    if (sc.used < slot->used) slot = &sc;
  if (slot->texture && slot->generation == gen) SDL_DestroyTexture(slot->texture);
  slot->texture = nullptr;
  SDL_Surface* surf = resample(image_->surface(), region_, w, h);
  if (!surf) return full;
  slot->texture = SDL_CreateTextureFromSurface(renderer, surf);
  SDL_FreeSurface(surf);
  if (!slot->texture) return full;
  SDL_SetTextureBlendMode(slot->texture, SDL_BLENDMODE_BLEND);
  slot->w = w;
  slot->h = h;
  slot->owner = renderer;
  slot->generation = gen;
  slot->used = ++use_counter_;
  source = {0, 0, w, h};
  return slot->texture;
}

SpriteRef Sprite::load(std::string_view path_in) {
  std::string path(path_in);
  if (path.empty()) return nullptr;
  auto& c = cache();
  if (auto it = c.loaded.find(path); it != c.loaded.end()) return it->second;
  if (c.missing.count(path)) return nullptr;

  std::string full = path;
  auto file = Resources::find(full, {".png"});
  if (!file && path.rfind("Sprites/", 0) != 0) {
    full = "Sprites/" + path;
    file = Resources::find(full, {".png"});
  }
  if (!file) {
    log::error("Sprite: no image for \"" + path + "\"");
    c.missing.insert(path);
    return nullptr;
  }
  SDL_Surface* surface = toArgb(IMG_Load(file->c_str()));
  if (!surface) {
    log::error("Sprite: cannot read " + file->string() + ": " + IMG_GetError());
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
        if (auto p = j.find("pivot"); p != j.end() && p->is_array() && p->size() == 2 && (*p)[0].is_number() &&
                                      (*p)[1].is_number())
          pivot = {(*p)[0].get<float>(), (*p)[1].get<float>()};
        if (auto p = j.find("ppu"); p != j.end() && p->is_number() && p->get<float>() > 0) ppu = p->get<float>();
        if (auto p = j.find("border"); p != j.end() && p->is_array() && p->size() == 4)
          for (int i = 0; i < 4; ++i)
            if ((*p)[i].is_number()) border[i] = std::max(0.0f, (*p)[i].get<float>());
      } else {
        log::warning("Sprite: " + sidecar.string() + " is not an object; using the defaults");
      }
    }
  }
  std::string name = file->stem().string();
  auto image = std::make_shared<SpriteImage>(surface);
  auto sprite = std::make_shared<Sprite>(name, image, SDL_Rect{0, 0, surface->w, surface->h}, pivot, ppu);
  sprite->path_ = path;
  for (int i = 0; i < 4; ++i) sprite->border_[i] = border[i];
  c.loaded[path] = sprite;
  return sprite;
}

SpriteRef Sprite::fromSurface(std::string name, SDL_Surface* surface, Vec2 pivot, float ppu) {
  surface = toArgb(surface);
  if (!surface) return nullptr;
  auto image = std::make_shared<SpriteImage>(surface);
  return std::make_shared<Sprite>(std::move(name), image, SDL_Rect{0, 0, surface->w, surface->h}, pivot, ppu);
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
  cache().loaded.clear();
  cache().missing.clear();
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

}  // namespace eng
